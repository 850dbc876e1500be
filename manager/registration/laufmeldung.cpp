#include "manager/registration/laufmeldung.h"

#include "database/laufdatamodul.h"
#include "manager/registration/personensuche.h"
#include "platform/table/editguard.h"
#include "platform/text/buchstaben.h"
#include "platform/text/cp1252.h"
#include "platform/text/datei.h"
#include "platform/text/fehler.h"
#include "platform/ui/befehl.h"
#include "platform/ui/dialograhmen.h"
#include "platform/ui/messagebox.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace anmeldung;

TFrmLaufMeldung* FrmLaufMeldung = nullptr;

namespace {

const QStringList HinweisZwischenablage = {
    QStringLiteral("Bitte speichern Sie zuerst"), QStringLiteral("die gewünschten Meldungen"),
    QStringLiteral("im Clipboard"), QString(), QStringLiteral("Text markieren + Ctrl-C")};
const QStringList HinweisCsv = {QStringLiteral("Das gewählte File hat"),
                                QStringLiteral("keine gültigen Meldungen"), QStringLiteral("enthalten"),
                                QString(), QStringLiteral("Bitte anderes File wählen")};

// The participant field of each column 1 to 8 (column 9 gives KATEGORIE by its code).
tbl::Field& feldVon(int spalte) {
    switch (spalte) {
    case Name:
        return DM->TableTeilnehmerNAME;
    case Vorname:
        return DM->TableTeilnehmerVORNAME;
    case Jahrgang:
        return DM->TableTeilnehmerJAHRGANG;
    case Geschlecht:
        return DM->TableTeilnehmerSEX;
    case Strasse:
        return DM->TableTeilnehmerSTRASSE;
    case PlzOrt:
        return DM->TableTeilnehmerPLZ_ORT;
    case Email:
        return DM->TableTeilnehmerEMAIL;
    default:
        return DM->TableTeilnehmerVEREIN;
    }
}

// The category fee goes with the category code, when a category has that code.
void startgeldUebernehmen() {
    const tbl::Bookmark kat = DM->KategorieVon(DM->TableTeilnehmerKATEGORIE.asString());
    if (kat != 0)
        DM->TableTeilnehmerSTARTGELD.setAsInteger(
            DM->KategorieWert(kat, QStringLiteral("STARTGELD")).toLongLong());
}

// A post that fails leaves no half-written record behind: the registration stays pending and
// the participant as it was.
template <typename F> void speichern(tbl::EditGuard::Mode art, F&& setzen) {
    tbl::EditGuard satz(*DM->TableTeilnehmer, art);
    setzen();
    satz.commit();
}

} // namespace

TFrmLaufMeldung::TFrmLaufMeldung(QWidget* parent) : QDialog(parent) {
    ui::fensterKopf(this, QStringLiteral("FrmLaufMeldung"), QStringLiteral("Meldung automatisch erfassen"));

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    FensterSchliessen = ui::schliessenMenue(this, lay, [this] { FensterSchliessenClick(); }).schliessen;
    auto* flaeche = new QWidget(this);
    flaeche->setFixedSize(370, 490);
    lay->addWidget(flaeche);

    auto knopf = [&](const char* name, const QString& text, int oben, void (TFrmLaufMeldung::*befehl)()) {
        auto* b = new QPushButton(text, flaeche);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(40, oben, 289, 25);
        b->setAutoDefault(false); // Enter always means the default button, never a focused one
        connect(b, &QPushButton::clicked, this,
                [this, befehl] { ui::befehl([&] { (this->*befehl)(); }, this); });
        return b;
    };
    btReadClipboard = knopf("btReadClipboard", QStringLiteral("Daten aus dem Clipboard einlesen"), 16,
                            &TFrmLaufMeldung::btReadClipboardClick);
    btReadCSV = knopf("btReadCSV", QStringLiteral("Daten aus einem CSV File einlesen"), 48,
                      &TFrmLaufMeldung::btReadCSVClick);

    Memo = new QPlainTextEdit(flaeche);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setGeometry(40, 88, 289, 225);
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont f = Memo->font();
    f.setPixelSize(17);
    Memo->setFont(f);

    btNextMeldung = knopf("btNextMeldung", QStringLiteral("nächste Meldung anzeigen  (F1)"), 328,
                          &TFrmLaufMeldung::btNextMeldungClick);
    btNextMeldung->setDefault(true);

    lbPersonGefunden = new QLabel(QStringLiteral("Person in Datenbank bereits vorhanden"), flaeche);
    lbPersonGefunden->setObjectName(QStringLiteral("lbPersonGefunden"));
    lbPersonGefunden->move(40, 360);
    QPalette p = lbPersonGefunden->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    lbPersonGefunden->setPalette(p);
    QFont fett = lbPersonGefunden->font();
    fett.setBold(true);
    lbPersonGefunden->setFont(fett);
    lbPersonGefunden->adjustSize();
    lbPersonGefunden->hide();

    btNew =
        knopf("btNew", QStringLiteral("neuen Datensatz erzeugen  (F2)"), 384, &TFrmLaufMeldung::btNewClick);
    btUpdate = knopf("btUpdate", QStringLiteral("bestehenden Datensatz überschreiben  (F3)"), 416,
                     &TFrmLaufMeldung::btUpdateClick);
    btCancel = knopf("btCancel", QStringLiteral("Meldung nicht speichern, löschen  (F4)"), 448,
                     &TFrmLaufMeldung::btCancelClick);
    btNew->setEnabled(false);
    btUpdate->setEnabled(false);
    btCancel->setEnabled(false);

    OpenDialog = new QFileDialog(this, QStringLiteral("Teilnehmeranmeldungen einlesen"));
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    OpenDialog->setNameFilter(QStringLiteral("Teilnehmeranmeldung *.CSV (*.CSV *.csv)"));
    OpenDialog->setDefaultSuffix(QStringLiteral("CSV"));

    DateiLesen = &TFrmLaufMeldung::DateiEinlesen;
    m_suche = new Personensuche(DM->TableTeilnehmer, this);

    // FormCreate: empty memo, nothing pending, the tags in row 0.
    Meldungen.assign(1, Tags());
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The size comes from the layout only once it is asked for; centred before that, a child
    // window's first size of 100 x 30 put its corner, not its middle, at the screen's centre.
    adjustSize();
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), size());
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

TFrmLaufMeldung::~TFrmLaufMeldung() = default;

void TFrmLaufMeldung::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormActivate: the participant current now may differ from the one the mark was set for.
    ui::befehl([this] { PersonVergleichen(); }, this);
}

// The search's copy of every participant's name is for the review only: kept after the window
// closed, it would hold that memory for the rest of the session and follow every save of the
// bulk commands.
void TFrmLaufMeldung::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    m_suche->verwerfen();
}

void TFrmLaufMeldung::FensterSchliessenClick() {
    close();
}

bool TFrmLaufMeldung::MeldungAngezeigt() const {
    return Aktuell >= 1 && size_t(Aktuell) < Meldungen.size() && !Meldungen[size_t(Aktuell)][Name].isEmpty();
}

void TFrmLaufMeldung::knopfBeschriften() {
    btNextMeldung->setText(QStringLiteral("nächste Meldung anzeigen [%1]  (F1)").arg(Anzahl));
}

// Replaces the import table by what a reader gave; the memo keeps the reader's hint only when
// nothing was read, otherwise the first registration is shown.
void TFrmLaufMeldung::uebernehmen(std::vector<Meldung> meldungen, const QStringList& hinweis) {
    Meldungen.clear();
    Meldungen.reserve(meldungen.size() + 1);
    Meldungen.push_back(Tags());
    for (Meldung& m : meldungen)
        Meldungen.push_back(std::move(m));
    Anzahl = int(Meldungen.size()) - 1; // the readers give registrations only, each with a name
    Aktuell = 0;
    Memo->setPlainText(hinweis.join(QLatin1Char('\n')));
    knopfBeschriften();
    btNextMeldungClick();
}

void TFrmLaufMeldung::ZwischenablageLesen(const QString& text) {
    uebernehmen(ausZwischenablage(text), HinweisZwischenablage);
}

void TFrmLaufMeldung::btReadClipboardClick() {
    const QClipboard* c = QGuiApplication::clipboard();
    ZwischenablageLesen(c ? c->text() : QString());
}

QByteArray TFrmLaufMeldung::DateiEinlesen(const QString& datei) {
    try {
        return text::dateiLesen(datei);
    } catch (const plat::Fehler& f) {
        throw plat::Fehler(f.message() +
                           QStringLiteral("\rDie Meldungen bleiben, wie sie vor dem Einlesen waren."));
    }
}

void TFrmLaufMeldung::CsvLesen(const QString& datei) {
    QByteArray bytes;
    {
        ui::WaitCursor warten;
        bytes = DateiLesen(datei); // throws before anything pending has changed
    }
    uebernehmen(ausCsvDatei(bytes), HinweisCsv);
}

void TFrmLaufMeldung::btReadCSVClick() {
    if (OpenDialog->exec() != QDialog::Accepted || OpenDialog->selectedFiles().isEmpty()) {
        // Cancelling the file choice ends the read with nothing pending.
        Memo->clear();
        uebernehmen({}, {});
        return;
    }
    CsvLesen(OpenDialog->selectedFiles().constFirst());
}

QString TFrmLaufMeldung::gespeichert(int spalte, const QString& wert) const {
    return text::fuerCp1252(wert).left(feldVon(spalte).def().length);
}

void TFrmLaufMeldung::btNextMeldungClick() {
    if (Anzahl == 0) {
        PersonVergleichen();
        return;
    }
    const int zeilen = int(Meldungen.size()) - 1;
    int r = 0;
    for (int k = 1; k <= zeilen; ++k) {
        const int kandidat = (Aktuell + k - 1) % zeilen + 1;
        if (!Meldungen[size_t(kandidat)][Name].isEmpty()) {
            r = kandidat;
            break;
        }
    }
    if (r == 0) { // cannot happen while Anzahl counts the rows; never loop or show an empty row
        Anzahl = 0;
        knopfBeschriften();
        PersonVergleichen();
        return;
    }
    Aktuell = r;
    Meldung& m = Meldungen[size_t(r)];

    // The registration as written, then what will be stored otherwise.
    QStringList zeilenText;
    for (int s = Name; s < Spalten; ++s)
        zeilenText << m[size_t(s)];
    m[Geschlecht] = geschlechtLesen(m[Geschlecht]);
    m[Jahrgang] = jahrgangLesen(m[Jahrgang]);
    QStringList anders;
    QString verloren;
    for (int s = Name; s < Spalten; ++s) {
        if (s == Jahrgang || s == Geschlecht) continue; // read as people write them; unclear sex below
        const QString& w = m[size_t(s)];
        const QString g = s == Kategorie ? text::fuerCp1252(w, &verloren) : gespeichert(s, w);
        if (s != Kategorie) text::fuerCp1252(w, &verloren);
        if (g != w) anders << g;
    }
    if (!anders.isEmpty()) zeilenText << QString() << QStringLiteral("Gespeichert als:") << anders;
    if (!verloren.isEmpty()) zeilenText << QStringLiteral("Nicht speicherbar: ") + verloren;
    if (text::liestSichLeer(gespeichert(Name, m[Name])))
        zeilenText << QStringLiteral("Ohne speicherbaren Namen: kein neuer Teilnehmer (F4 löscht)");
    if (m[Geschlecht].isEmpty())
        zeilenText << QString() << QStringLiteral("Geschlecht fehlt");
    else if (m[Geschlecht] != QLatin1String("m") && m[Geschlecht] != QLatin1String("w"))
        zeilenText << QString() << QStringLiteral("Geschlecht unklar: \"%1\"").arg(m[Geschlecht]);
    Memo->setPlainText(zeilenText.join(QLatin1Char('\n')));

    suchen(m);
    PersonVergleichen();
}

// The person found becomes the current participant; without one the current participant stays.
void TFrmLaufMeldung::suchen(const Meldung& m) {
    const tbl::Bookmark b = m_suche->meldungSuchen(
        gespeichert(Name, m[Name]), gespeichert(Vorname, m[Vorname]), gespeichert(Jahrgang, m[Jahrgang]));
    if (b != 0) DM->TableTeilnehmer->gotoBookmark(b);
}

void TFrmLaufMeldung::PersonVergleichen() {
    bool gefunden = false;
    if (MeldungAngezeigt() && DM->TableTeilnehmer->bookmark() != 0) {
        const Meldung& m = Meldungen[size_t(Aktuell)];
        // Only a to z count as equal to their capitals: MÜLLER is not Müller.
        gefunden =
            text::grossAZ(DM->TableTeilnehmerNAME.asString()) == text::grossAZ(gespeichert(Name, m[Name])) &&
            text::grossAZ(DM->TableTeilnehmerVORNAME.asString()) ==
                text::grossAZ(gespeichert(Vorname, m[Vorname])) &&
            DM->TableTeilnehmerJAHRGANG.asString() == gespeichert(Jahrgang, m[Jahrgang]) &&
            DM->TableTeilnehmerSEX.asString() == text::fuerCp1252(m[Geschlecht]);
    }
    lbPersonGefunden->setVisible(gefunden);
    btUpdate->setEnabled(gefunden);
    // F2 and F4 act on the shown registration; with none shown there is nothing to act on.
    btNew->setEnabled(Anzahl > 0 && MeldungAngezeigt());
    btCancel->setEnabled(Anzahl > 0 && MeldungAngezeigt());
}

void TFrmLaufMeldung::btNewClick() {
    if (Anzahl == 0 || !MeldungAngezeigt()) return;
    const Meldung& m = Meldungen[size_t(Aktuell)];
    // A name made only of characters the table cannot hold would be stored empty: a participant
    // nobody can find or print. The registration stays pending, so F4 can still discard it.
    if (text::liestSichLeer(gespeichert(Name, m[Name])))
        throw plat::Fehler(QStringLiteral("Der Name \"") + m[Name] +
                           QStringLiteral("\" enthält kein Zeichen, das die Tabelle speichern kann "
                                          "(Windows-1252).\rEs wird kein Teilnehmer erzeugt; die Meldung "
                                          "bleibt offen und kann mit F4 gelöscht werden."));
    // The new-record rules give number 0, no fee, no run time.
    speichern(tbl::EditGuard::Mode::Append, [&] {
        for (int s = Name; s <= Verein; ++s)
            feldVon(s).setAsString(gespeichert(s, m[size_t(s)]));
        DM->TableTeilnehmerKATEGORIE.setAsString(kategorieCode(text::fuerCp1252(m[Kategorie])));
        startgeldUebernehmen();
        DM->TableTeilnehmerSTARTNUM.setAsInteger(0);
        DM->TableTeilnehmerRANGLISTE.setAsBoolean(false);
        DM->TableTeilnehmerBEZAHLT.setAsBoolean(false);
    });
    MeldungEntfernen(Aktuell);
}

void TFrmLaufMeldung::btUpdateClick() {
    if (Anzahl == 0 || !MeldungAngezeigt() || lbPersonGefunden->isHidden()) return;
    const Meldung& m = Meldungen[size_t(Aktuell)];
    speichern(tbl::EditGuard::Mode::Edit, [&] {
        // Address, e-mail and club only when the registration has them; name, first name, year and
        // sex match already and keep the stored letter case.
        for (int s = Strasse; s <= Verein; ++s) {
            const QString w = gespeichert(s, m[size_t(s)]);
            if (w > QLatin1String("   ")) feldVon(s).setAsString(w);
        }
        const QString kategorie = text::fuerCp1252(m[Kategorie]);
        if (kategorie > QLatin1String(" "))
            DM->TableTeilnehmerKATEGORIE.setAsString(kategorieCode(kategorie));
        startgeldUebernehmen();
        // A registered participant: no number yet (also one deactivated with -1), fee not paid.
        DM->TableTeilnehmerSTARTNUM.setAsInteger(0);
        DM->TableTeilnehmerRANGLISTE.setAsBoolean(false);
        DM->TableTeilnehmerBEZAHLT.setAsBoolean(false);
    });
    MeldungEntfernen(Aktuell);
}

void TFrmLaufMeldung::btCancelClick() {
    if (!MeldungAngezeigt()) return;
    MeldungEntfernen(Aktuell);
    btNextMeldungClick();
}

void TFrmLaufMeldung::MeldungEntfernen(int zeile) {
    // Only a row that still holds a registration: Anzahl keeps counting exactly those rows.
    if (Anzahl == 0 || zeile < 1 || size_t(zeile) >= Meldungen.size() ||
        Meldungen[size_t(zeile)][Name].isEmpty())
        return;
    for (int s = Name; s < Spalten; ++s)
        Meldungen[size_t(zeile)][size_t(s)].clear();
    --Anzahl;
    Memo->clear();
    lbPersonGefunden->hide();
    btNew->setEnabled(false);
    btUpdate->setEnabled(false);
    btCancel->setEnabled(false);
    knopfBeschriften();
}
