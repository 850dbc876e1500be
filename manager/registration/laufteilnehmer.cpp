#include "manager/registration/laufteilnehmer.h"

#include "database/laufdatamodul.h"
#include "manager/printing/laufdiplom.h"
#include "manager/printing/laufstartnummer.h"
#include "manager/registration/laufdoppeltestartnummer.h"
#include "manager/registration/laufmeldung.h"
#include "manager/registration/laufmemo.h"
#include "manager/registration/laufsuchememotext.h"
#include "manager/registration/laufsuchename.h"
#include "manager/registration/laufsuchestartnummer.h"
#include "manager/registration/listenbefehle.h"
#include "manager/registration/nachmeldungen.h"
#include "manager/registration/namenslisten.h"
#include "manager/registration/ruecksetzen.h"
#include "manager/registration/startnummernzuteilung.h"
#include "manager/registration/teilnehmerlogik.h"
#include "platform/dbui/dbui.h"
#include "platform/table/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/fehler.h"
#include "platform/text/systemfehler.h"
#include "platform/ui/befehl.h"
#include "platform/ui/dialograhmen.h"
#include "platform/ui/fensterkuerzel.h"
#include "platform/ui/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <vector>

TFrmLaufTeilnehmer* FrmLaufTeilnehmer = nullptr;

namespace {

// A caption shows "&" as an accelerator mark; a club name is shown as it is written.
QString alsText(QString s) {
    return s.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

void TFrmLaufTeilnehmer::ansichtZeigen() {
    Ansichten->setCurrentWidget(Tabellenansicht ? static_cast<QWidget*>(DBGridTeilnehmer) : PanelTeilnehmer);
}

// --- opening and closing ------------------------------------------------------------------------

void TFrmLaufTeilnehmer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Once per showing. Activation also comes back whenever a box over the window closes; running
    // these steps then would make the first participant current under the user's hands.
    if (!event->spontaneous()) FormActivate();
}

void TFrmLaufTeilnehmer::FormActivate() {
    PanelWarten->hide();
    ansichtZeigen();
    ui::befehl([this] { teilnehmer::Oeffnen(*DM, cbNichtteilnehmerAusblenden->isChecked()); }, this);
    if (Tabellenansicht)
        DBGridTeilnehmer->setFocus();
    else
        DBEdit1->setFocus();
}

bool TFrmLaufTeilnehmer::eingabeUebernehmen() {
    QWidget* fokus = QApplication::focusWidget();
    if (!fokus || !isAncestorOf(fokus)) return true;
    for (QWidget* w = fokus; w && w != this; w = w->parentWidget()) {
        if (auto* feld = dynamic_cast<dbui::DatenFeld*>(w)) return feld->uebernehmen();
    }
    // A cell of the grid being edited hands its text over when its editor loses the focus.
    if (fokus != DBGridTeilnehmer && DBGridTeilnehmer->isAncestorOf(fokus)) DBGridTeilnehmer->setFocus();
    return true;
}

bool TFrmLaufTeilnehmer::FormClose() {
    bool bleiben = false;
    const bool ok = ui::befehl(
        [this, &bleiben] {
            if (!eingabeUebernehmen()) {
                bleiben = true;
                return;
            }
            tbl::Table& t = *DM->TableTeilnehmer;
            switch (teilnehmer::SchliessenRegel(*DM)) {
            case teilnehmer::Schliessen::NichtsOffen:
                break;
            case teilnehmer::Schliessen::Speichern:
                t.post();
                break;
            case teilnehmer::Schliessen::Verwerfen:
                t.cancel();
                break;
            case teilnehmer::Schliessen::Fragen:
                // Typed data is never dropped without a word.
                if (!ui::confirmDiscard(
                        QStringLiteral("Der Teilnehmer hat keinen Namen oder keinen Vornamen und kann "
                                       "so nicht gespeichert werden.\rWollen Sie die Eingaben verwerfen "
                                       "und das Fenster schliessen?"),
                        this)) {
                    bleiben = true;
                    return;
                }
                t.cancel();
                break;
            }
            teilnehmer::NachSchliessen(*DM);
        },
        this);
    return ok && !bleiben;
}

void TFrmLaufTeilnehmer::done(int result) {
    // Every way of closing passes here: the menu item, Esc through the key routing, the close box.
    if (!FormClose()) return;
    QDialog::done(result);
}

void TFrmLaufTeilnehmer::keyPressEvent(QKeyEvent* event) {
    // Esc is the key routing's: it closes this window once through FensterschliessenClick.
    if (ui::escUebergehen(event)) return;
    QDialog::keyPressEvent(event);
}

void TFrmLaufTeilnehmer::FensterschliessenClick() {
    close();
}

// --- filters and views -------------------------------------------------------------------------------

void TFrmLaufTeilnehmer::KategorienFiltern() {
    if (!isVisible()) return;
    teilnehmer::KategorienFiltern(*DM);
}

void TFrmLaufTeilnehmer::TeilnehmerFiltern() {
    teilnehmer::TeilnehmerFiltern(*DM, cbNichtteilnehmerAusblenden->isChecked());
}

void TFrmLaufTeilnehmer::btTabellenansichtClick() {
    Tabellenansicht = !Tabellenansicht;
    ansichtZeigen();
    if (Tabellenansicht) {
        DM->TableKategorie->setFiltered(false);
        DBGridTeilnehmer->setFocus();
    } else {
        KategorienFiltern();
    }
}

// --- records -------------------------------------------------------------------------------------

void TFrmLaufTeilnehmer::DatensatzHinzufuegenClick(bool mitAdresse) {
    teilnehmer::NeuerTeilnehmer(*DM, mitAdresse);
    if (!Tabellenansicht) (mitAdresse ? DBEdit2 : DBEdit1)->setFocus();
    KategorienFiltern();
}

void TFrmLaufTeilnehmer::DBLookupCBKategorieClick(const QString& code) {
    teilnehmer::StartgeldUebernehmen(*DM, code);
}

// --- searches ------------------------------------------------------------------------------------

void TFrmLaufTeilnehmer::SuchenClick() {
    SuchenVerein->setText(alsText(teilnehmer::VereinSuchenText(*DM)));
}

void TFrmLaufTeilnehmer::SuchenNameClick() {
    ui::befehl(
        [this] {
            DM->TableKategorie->setFiltered(false);
            // Only a confirmed text is searched: Esc and the close box leave the participant alone.
            if (FrmSucheName->exec() == QDialog::Accepted)
                teilnehmer::SucheName(*DM, FrmSucheName->edName->text());
        },
        this);
    ui::befehl([this] { KategorienFiltern(); }, this);
}

void TFrmLaufTeilnehmer::SuchenStartnummerClick() {
    ui::befehl(
        [this] {
            FrmSucheStartnummer->exec();
            if (FrmSucheStartnummer->Abgebrochen) return;
            const QString text = FrmSucheStartnummer->edStartnummer->text();
            const std::optional<qint32> nummer = teilnehmer::GanzeZahl(text);
            if (!nummer) return; // the dialog does not close on such a text
            DM->TableKategorie->setFiltered(false);
            if (!teilnehmer::SucheStartnummer(*DM, *nummer))
                ui::information(QStringLiteral("Die Startnummer ") + text +
                                    QStringLiteral(" kann nicht gefunden werden."),
                                this);
        },
        this);
    ui::befehl([this] { KategorienFiltern(); }, this);
}

void TFrmLaufTeilnehmer::DruckenStartnummerClick() {
    ui::befehl(
        [this] {
            if (!FrmLaufStartnummer) return;
            // What was typed is saved first (no name check), so the sheet shows it.
            if (!eingabeUebernehmen()) return;
            DM->TableTeilnehmer->checkBrowseMode();
            if (std::llround(DM->TableTeilnehmerSTARTNUM.asFloat()) <= 0) {
                ui::information(QStringLiteral("Die Startnummer muss >0 sein"), this);
                return;
            }
            FrmLaufStartnummer->EinzelDruck = true;
            FrmLaufStartnummer->ReserveDruck = false;
            FrmLaufStartnummer->exec();
            FrmLaufStartnummer->EinzelDruck = false;
        },
        this);
    ui::befehl([this] { KategorienFiltern(); }, this);
}

void TFrmLaufTeilnehmer::DruckenDiplomClick() {
    ui::befehl(
        [this] {
            if (!FrmLaufDiplom) return;
            // What was typed is saved first (no name check), so the diploma shows it.
            if (!eingabeUebernehmen()) return;
            DM->TableTeilnehmer->checkBrowseMode();
            const double nummer = DM->TableTeilnehmerSTARTNUM.asFloat();
            // Below 1 (or beyond any start number) there is no diploma to print.
            if (!(nummer >= 1 && nummer <= double(std::numeric_limits<qint32>::max()))) {
                ui::information(QStringLiteral("Die Startnummer muss >0 sein"), this);
                return;
            }
            FrmLaufDiplom->EinzelDiplom = true;
            FrmLaufDiplom->DiplomStartnummer = qint32(std::llround(nummer));
            FrmLaufDiplom->exec();
            FrmLaufDiplom->EinzelDiplom = false;
        },
        this);
    ui::befehl([this] { KategorienFiltern(); }, this);
}

void TFrmLaufTeilnehmer::SuchenVereinClick() {
    ui::befehl(
        [] {
            DM->TableKategorie->setFiltered(false);
            teilnehmer::SucheVerein(*DM, DM->TableTeilnehmerVEREIN.asString());
        },
        this);
    ui::befehl([this] { KategorienFiltern(); }, this);
}

// --- commands that borrow from this window -------------------------------------------------------

TeilnehmerFensterBezug TFrmLaufTeilnehmer::Bezug() {
    TeilnehmerFensterBezug b;
    b.fenster = this;
    b.teilnehmerFiltern = [this] { TeilnehmerFiltern(); };
    b.kategorienFiltern = [this] { KategorienFiltern(); };
    // The window's own panel: the main window's lies under this window. Drawing it lets no input
    // through, so no key acts on the table in the middle of the work.
    b.warten = [this] {
        PanelWarten->show();
        PanelWarten->raise();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return std::shared_ptr<void>(nullptr, [this](void*) { PanelWarten->hide(); });
    };
    return b;
}

void TFrmLaufTeilnehmer::AnmeldungEinlesenClick() {
    // The import window works on all participants and all categories.
    DM->TableKategorie->setFiltered(false);
    DM->TableTeilnehmer->setFiltered(false);
    FrmLaufMeldung->exec();
    const tbl::Bookmark zuletzt = DM->TableTeilnehmer->bookmark();
    TeilnehmerFiltern();
    // A participant the box hides now cannot be current: the first one stays.
    if (zuletzt && DM->TableTeilnehmer->rowOf(zuletzt) >= 0) DM->TableTeilnehmer->gotoBookmark(zuletzt);
    KategorienFiltern();
}

// --- memo tool -----------------------------------------------------------------------------------

void TFrmLaufTeilnehmer::DienstMemoClick() {
    if (!FrmLaufMemo) return;
    // The tool works on all participants; the window's own view comes back afterwards.
    Bezug().undFiltern([] {
        DM->TableKategorie->setFiltered(false);
        DM->TableTeilnehmer->setFiltered(false);
        FrmLaufMemo->exec();
    });
}

// --- clipboard -----------------------------------------------------------------------------------

void TFrmLaufTeilnehmer::ZwischenablageEmailadresseClick() {
    // An address just typed counts as the participant's.
    if (!eingabeUebernehmen()) return;
    QGuiApplication::clipboard()->setText(DM->TableTeilnehmerEMAIL.asString());
}

void TFrmLaufTeilnehmer::ZwischenablageAlleEmailadressenClick() {
    // An address or memo just typed counts as the participant's (the walk reads the record buffer).
    if (!eingabeUebernehmen()) return;
    // The filter has no cancel: whatever the user leaves in it is applied.
    FrmSucheMemoText->exec();
    const QString text1 = FrmSucheMemoText->edMemo1->text();
    const QString text2 = FrmSucheMemoText->edMemo2->text();
    const bool und = FrmSucheMemoText->rbUnd->isChecked();
    QString adressen;
    {
        const ui::WaitCursor sanduhr;
        adressen = listenbefehle::alleEmailadressen(*DM, [&](const QString& memo) {
            return TFrmSucheMemoText::MemoPasstText(memo, text1, text2, und);
        });
    }
    QGuiApplication::clipboard()->setText(adressen);
}

// --- place and club lists ------------------------------------------------------------------------

void TFrmLaufTeilnehmer::listenLaden() {
    // First the places, then the clubs; a list that fails stops the rest, and the start goes on.
    ui::befehl(
        [this] {
            for (const bool orte : {true, false}) {
                const QString pfad =
                    listenbefehle::dateiPfad(*DM, orte ? listenbefehle::Ortsnamen : listenbefehle::Clubnamen);
                if (const std::optional<QStringList> liste = listenbefehle::laden(pfad)) {
                    (orte ? m_ortsliste : m_clubliste) = *liste;
                    (orte ? Ort : Club)->setItems(*liste);
                } else if (DM->TableTeilnehmer->isOpen()) {
                    // Without a table the start has said why; the program ends at its first activation.
                    listeAktualisieren(orte);
                }
            }
        },
        this);
}

void TFrmLaufTeilnehmer::listeAktualisieren(bool orte) {
    const ui::WaitCursor sanduhr;
    QStringList& liste = orte ? m_ortsliste : m_clubliste;
    const tbl::Field& feld = orte ? DM->TableTeilnehmerPLZ_ORT : DM->TableTeilnehmerVEREIN;
    liste = namenslisten::ergaenzen(liste, listenbefehle::alleWerte(*DM->TableTeilnehmer, feld));
    (orte ? Ort : Club)->setItems(liste);
    listenbefehle::speichern(
        listenbefehle::dateiPfad(*DM, orte ? listenbefehle::Ortsnamen : listenbefehle::Clubnamen), liste);
}

void TFrmLaufTeilnehmer::DienstUpdateOrtschaftenClick() {
    // A place just typed is the participant's and belongs in the list.
    if (eingabeUebernehmen()) listeAktualisieren(true);
}

void TFrmLaufTeilnehmer::DienstUpdateClubsClick() {
    if (eingabeUebernehmen()) listeAktualisieren(false);
}

// --- late-registration exchange file -------------------------------------------------------------

void TFrmLaufTeilnehmer::DatensatzExportClick() {
    Bezug().undFiltern([this] {
        DM->TableKategorie->setFiltered(false);
        DM->TableTeilnehmer->setFiltered(false);
        // Checked before anything is asked or written: the file has no escaping.
        const std::vector<nachmeldung::Zeile> zeilen = nachmeldung::ausTabelle(*DM);
        const QString fehler = nachmeldung::exportFehler(zeilen);
        if (!fehler.isEmpty()) throw plat::Fehler(fehler);

        if (SaveDialog->exec() != QDialog::Accepted || SaveDialog->selectedFiles().isEmpty()) return;
        const QString datei = SaveDialog->selectedFiles().constFirst();
        QString grund;
        bool ok;
        {
            const std::shared_ptr<void> panel = Bezug().warten();
            // The whole file replaces its target in one step: no half file is ever left behind.
            ok = text::writeFileAtomically(datei, nachmeldung::schreiben(zeilen), &grund);
        }
        if (!ok)
            throw plat::Fehler(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.\r%2")
                                   .arg(QDir::toNativeSeparators(datei), grund));
    });
}

void TFrmLaufTeilnehmer::DatensatzImportClick() {
    Bezug().undFiltern([this] {
        nachmeldung::Importergebnis ergebnis;
        std::exception_ptr fehler;
        try {
            DM->TableKategorie->setFiltered(false);
            DM->TableTeilnehmer->setFiltered(false);
            DM->TableTeilnehmer->setIndexName(QStringLiteral("LISTNAME"));
            if (OpenDialog->exec() == QDialog::Accepted && !OpenDialog->selectedFiles().isEmpty()) {
                const QString datei = OpenDialog->selectedFiles().constFirst();
                const std::shared_ptr<void> panel = Bezug().warten();
                ergebnis = nachmeldung::importieren(*DM, nachmeldung::lesen(text::dateiLesen(datei)));
            }
        } catch (...) {
            fehler = std::current_exception();
        }
        // Whatever happened above: numbers now held twice are shown, then every line not taken.
        if (FrmDoppelteStartnummer)
            FrmDoppelteStartnummer->StartnummernPruefen(TFrmDoppelteStartnummer::Anlass::Nachmeldungen);
        else
            startnummern::doppelteSuchen(*DM);
        const QString bericht = ergebnis.bericht();
        if (!bericht.isEmpty()) {
            if (ergebnis.verloren())
                ui::warning(bericht, this);
            else
                ui::information(bericht, this);
        }
        if (fehler) std::rethrow_exception(fehler);
    });
}
