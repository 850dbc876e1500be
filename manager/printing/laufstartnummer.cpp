#include "manager/printing/laufstartnummer.h"

#include "database/laufdatamodul.h"
#include "manager/printing/blattfenster.h"
#include "manager/printing/schriftdialog.h"
#include "platform/ini/inifile.h"
#include "platform/report/report.h"
#include "platform/text/fehler.h"
#include "platform/ui/befehl.h"
#include "platform/ui/messagebox.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

TFrmLaufStartnummer* FrmLaufStartnummer = nullptr;

namespace {

const QString schriftHinweis = QStringLiteral("Schrift ändern: anklicken");

// The captions of the lines 0 to 8 (line 5's is hidden behind lbStartnummer, line 6's is the
// picture path once one is set).
const char* const beschriftung[StartnummernLayout::Zeilen] = {
    "Veranstalter", "Wettkampftitel", "Wettkampfdatum", "Vorname, Name", "Kategorie Bezeichnung",
    "Startnummer",  "Grafik / Logo",  "*169*",          "Kategorie Code"};

// The order of the rows on the window.
constexpr int zeilenFolge[StartnummernLayout::Zeilen] = {6, 5, 7, 0, 1, 2, 3, 4, 8};

} // namespace

void KlickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT angeklickt();
}

TFrmLaufStartnummer::TFrmLaufStartnummer(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    if (!FrmLaufStartnummer) FrmLaufStartnummer = this;
    setObjectName(QStringLiteral("FrmLaufStartnummer"));
    setWindowTitle(QStringLiteral("Startnummern drucken"));
    aufbauen();
    DruckerWaehlen = [this]() -> QPrinter* {
        return rpt::printDialog(this) ? &rpt::currentPrinter() : nullptr;
    };
}

TFrmLaufStartnummer::~TFrmLaufStartnummer() {
    if (FrmLaufStartnummer == this) FrmLaufStartnummer = nullptr;
}

startnummern::Modus TFrmLaufStartnummer::Modus() const {
    if (EinzelDruck) return startnummern::Modus::Einzel;
    if (ReserveDruck) return startnummern::Modus::Reserve;
    if (AlleDruck) return startnummern::Modus::Alle;
    return startnummern::Modus::Kategorie;
}

// --- building ------------------------------------------------------------------------------------

void TFrmLaufStartnummer::aufbauen() {
    const blatt::EditorRahmen rahmen = blatt::editorRahmen(this);
    QVBoxLayout* aussen = rahmen.aussen;
    QGridLayout* raster = rahmen.raster;
    MainMenu = rahmen.menue;
    Fensterschliessen = rahmen.fensterschliessen;
    rbTextLinks = rahmen.links;
    rbTextZentriert = rahmen.zentriert;
    connect(Fensterschliessen, &QAction::triggered, this, [this] { FensterschliessenClick(); });
    auto edit = [this](const QString& name, const QString& hinweis) {
        return blatt::zahlenFeld(this, name, hinweis);
    };

    int reihe = 1;
    for (int k : zeilenFolge) {
        const QString n = QString::number(k);
        const blatt::ZeilenReihe zeile = blatt::zeilenReihe(this, raster, reihe, k);
        cbZeile[k] = zeile.sichtbar;
        edPosX[k] = zeile.posX;
        edPosY[k] = zeile.posY;
        lbZeile[k] = new KlickLabel(QString::fromUtf8(beschriftung[k]), this);
        lbZeile[k]->setObjectName(QStringLiteral("lbZeile") + n);
        lbZeile[k]->setCursor(Qt::PointingHandCursor);
        if (k != StartnummernLayout::BildZeile) lbZeile[k]->setToolTip(schriftHinweis);

        if (k == StartnummernLayout::BildZeile) {
            // The picture's row: the size edits below the positions, the path box as tall as both.
            edGraph6X = edit(QStringLiteral("edGraph6X"), QStringLiteral("Grafikbreite in Pixels"));
            edGraph6Y = edit(QStringLiteral("edGraph6Y"), QStringLiteral("Grafikhöhe in Pixels"));
            raster->addWidget(edGraph6X, reihe + 1, 1);
            raster->addWidget(edGraph6Y, reihe + 1, 2);
            lbZeile[k]->setWordWrap(true);
            lbZeile[k]->setFrameShape(QFrame::StyledPanel);
            lbZeile[k]->setMinimumSize(420, 56);
            lbZeile[k]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            lbZeile[k]->setToolTip(QStringLiteral("Grafik wählen: anklicken"));
            raster->addWidget(lbZeile[k], reihe, 3, 2, 2);
            connect(lbZeile[k], &KlickLabel::angeklickt, this, [this] { lbZeile6Click(); });
            reihe += 2;
            continue;
        }
        if (k == 5) {
            // The number line shows a sample number in the line's font name; the label that holds
            // the font stays hidden.
            lbStartnummer = new KlickLabel(QStringLiteral("Startnummer 169"), this);
            lbStartnummer->setObjectName(QStringLiteral("lbStartnummer"));
            lbStartnummer->setToolTip(schriftHinweis);
            lbStartnummer->setCursor(Qt::PointingHandCursor);
            lbZeile[k]->hide();
            raster->addWidget(lbStartnummer, reihe, 3, 1, 2);
            connect(lbStartnummer, &KlickLabel::angeklickt, this, [this] { lbStartnummerClick(); });
        } else if (k == StartnummernLayout::BarcodeZeile) {
            auto* zelle = new QHBoxLayout();
            lbBarcode = new KlickLabel(QStringLiteral("Barcode"), this);
            lbBarcode->setObjectName(QStringLiteral("lbBarcode"));
            lbBarcode->setToolTip(schriftHinweis);
            lbBarcode->setCursor(Qt::PointingHandCursor);
            zelle->addWidget(lbZeile[k]);
            zelle->addSpacing(16);
            zelle->addWidget(lbBarcode);
            zelle->addStretch(1);
            raster->addLayout(zelle, reihe, 3, 1, 2);
            connect(lbBarcode, &KlickLabel::angeklickt, this, [this] { lbBarcodeClick(); });
            connect(lbZeile[k], &KlickLabel::angeklickt, this, [this, k] { LabelClick(lbZeile[k]); });
        } else {
            raster->addWidget(lbZeile[k], reihe, 3, 1, 2);
            connect(lbZeile[k], &KlickLabel::angeklickt, this, [this, k] { LabelClick(lbZeile[k]); });
        }
        ++reihe;
    }
    aussen->addLayout(raster);
    aussen->addSpacing(8);

    cbStartnummerMitKategorie =
        new QCheckBox(QStringLiteral("Kategorie direkt vor Startnummer drucken"), this);
    cbStartnummerMitKategorie->setObjectName(QStringLiteral("cbStartnummerMitKategorie"));
    aussen->addWidget(cbStartnummerMitKategorie);
    aussen->addSpacing(8);

    auto* gruppe = new QGroupBox(QStringLiteral("Startnummern für folgenden Bereich drucken"), this);
    gruppe->setObjectName(QStringLiteral("GroupBox1"));
    auto* bereich = new QHBoxLayout(gruppe);
    edStart = edit(QStringLiteral("edStart"), {});
    edStop = edit(QStringLiteral("edStop"), {});
    edStart->setFixedWidth(80);
    edStop->setFixedWidth(80);
    bereich->addWidget(new QLabel(QStringLiteral("von"), gruppe));
    bereich->addWidget(edStart);
    bereich->addSpacing(12);
    bereich->addWidget(new QLabel(QStringLiteral("bis"), gruppe));
    bereich->addWidget(edStop);
    bereich->addStretch(1);
    btStartnummern = new QPushButton(QStringLiteral("Startnummern drucken"), gruppe);
    btStartnummern->setObjectName(QStringLiteral("btStartnummern"));
    btStartnummern->setMinimumWidth(200);
    btStartnummern->setAutoDefault(false);
    bereich->addWidget(btStartnummern);
    aussen->addWidget(gruppe);
    connect(btStartnummern, &QPushButton::clicked, this, [this] { btStartnummernClick(); });

    // Until the first showing loads the INI file the controls hold the defaults.
    LayoutZeigen(StartnummernLayout());
    rbTextLinks->setChecked(true);
}

// --- the layout in the controls ------------------------------------------------------------------

QColor TFrmLaufStartnummer::LabelFarbe(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

void TFrmLaufStartnummer::LabelSchrift(QLabel* label, const QFont& font, const QColor& farbe) {
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, farbe);
    label->setPalette(p);
}

StartnummernLayout TFrmLaufStartnummer::Layout() const {
    StartnummernLayout l;
    l.zentriert = rbTextZentriert->isChecked();
    l.start = edStart->text();
    l.stop = edStop->text();
    for (int k = 0; k < StartnummernLayout::Zeilen; ++k) {
        blatt::Zeile& z = l.zeilen[k];
        z.sichtbar = cbZeile[k]->isChecked();
        z.posX = edPosX[k]->text();
        z.posY = edPosY[k]->text();
        if (k != StartnummernLayout::BildZeile)
            z.schrift = blatt::ausFont(lbZeile[k]->font(), LabelFarbe(lbZeile[k]));
    }
    l.caption6 = lbZeile[StartnummernLayout::BildZeile]->text();
    l.wide6 = edGraph6X->text();
    l.high6 = edGraph6Y->text();
    l.startnumKat = cbStartnummerMitKategorie->isChecked();
    return l;
}

void TFrmLaufStartnummer::LayoutZeigen(const StartnummernLayout& l) {
    // Only rbTextZentriert is kept: anything else is left alignment.
    (l.zentriert ? rbTextZentriert : rbTextLinks)->setChecked(true);
    edStart->setText(l.start);
    edStop->setText(l.stop);
    for (int k = 0; k < StartnummernLayout::Zeilen; ++k) {
        const blatt::Zeile& z = l.zeilen[k];
        cbZeile[k]->setChecked(z.sichtbar);
        edPosX[k]->setText(z.posX);
        edPosY[k]->setText(z.posY);
        if (k != StartnummernLayout::BildZeile)
            LabelSchrift(lbZeile[k], blatt::alsFont(z.schrift), blatt::farbeAusIni(z.schrift.farbe));
    }
    lbZeile[StartnummernLayout::BildZeile]->setText(l.caption6);
    edGraph6X->setText(l.wide6);
    edGraph6Y->setText(l.high6);
    cbStartnummerMitKategorie->setChecked(l.startnumKat);
    // "Startnummer 169" takes the number line's font name only; its size and style stay.
    QFont f = lbStartnummer->font();
    f.setFamily(lbZeile[5]->font().family());
    lbStartnummer->setFont(f);
}

// --- loading and saving --------------------------------------------------------------------------

void TFrmLaufStartnummer::EinstellungenLaden() {
    LayoutZeigen(layoutLaden(ini::IniFile(DM->IniDatei)));
    const QString pfad = lbZeile[StartnummernLayout::BildZeile]->text();
    // A path that names no file loads nothing, without a word; the picture already held stays.
    if (QFileInfo(pfad).isFile()) BildLaden(pfad);
}

void TFrmLaufStartnummer::EinstellungenSpeichern() {
    ini::IniFile datei(DM->IniDatei);
    layoutSpeichern(Layout(), datei);
}

void TFrmLaufStartnummer::BildLaden(const QString& pfad) {
    Image1 = blatt::bildLesen(pfad);
}

void TFrmLaufStartnummer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    FormActivate();
}

void TFrmLaufStartnummer::FormActivate() {
    // A picture that cannot be read is reported; the range and the mode are set all the same.
    ui::befehl([this] { EinstellungenLaden(); }, this);
    edStart->setText(QStringLiteral("1"));
    edStop->setText(QStringLiteral("9999"));
    const bool bereichFrei = ReserveDruck || AlleDruck;
    edStart->setEnabled(bereichFrei);
    edStop->setEnabled(bereichFrei);
    if (EinzelDruck) {
        ui::befehl(
            [this] {
                const QString n = DM->TableTeilnehmerSTARTNUM.asString();
                edStart->setText(n);
                edStop->setText(n);
            },
            this);
        edStart->setEnabled(false);
        edStop->setEnabled(false);
    }
}

bool TFrmLaufStartnummer::FormClose() {
    return ui::befehl([this] { EinstellungenSpeichern(); }, this);
}

void TFrmLaufStartnummer::done(int result) {
    // Every way of closing comes here (the menu, the close box, Esc, the print command); a second
    // call for a window already closed saves nothing again.
    if (isVisible() && !FormClose()) return;
    QDialog::done(result);
}

void TFrmLaufStartnummer::FensterschliessenClick() {
    close();
}

// --- fonts and the picture -----------------------------------------------------------------------

void TFrmLaufStartnummer::LabelClick(QLabel* label) {
    QFont font = label->font();
    QColor farbe = LabelFarbe(label);
    if (schriftWaehlen(this, font, farbe)) LabelSchrift(label, font, farbe);
}

void TFrmLaufStartnummer::lbStartnummerClick() {
    LabelClick(lbZeile[5]);
    QFont f = lbStartnummer->font();
    f.setFamily(lbZeile[5]->font().family());
    lbStartnummer->setFont(f);
}

void TFrmLaufStartnummer::lbBarcodeClick() {
    LabelClick(lbZeile[StartnummernLayout::BarcodeZeile]);
}

void TFrmLaufStartnummer::lbZeile6Click() {
    QLabel* label = lbZeile[StartnummernLayout::BildZeile];
    const QString pfad = blatt::bildWaehlen(this, label->text());
    if (pfad.isEmpty()) return;
    label->setText(pfad);
    ui::befehl([this, pfad] { BildLaden(pfad); }, this);
}

// --- printing ------------------------------------------------------------------------------------

void TFrmLaufStartnummer::btStartnummernClick() {
    bool schliessen = false;
    ui::befehl(
        [this, &schliessen] {
            using namespace startnummern;
            const startnummern::Modus modus = Modus();
            // Every text the command converts is checked before anything is printed.
            const DruckLayout layout = druckLayout(Layout(), Image1);
            const Bereich b =
                modus == Modus::Einzel ? Bereich{} : bereich(edStart->text(), edStop->text(), modus);
            QPrinter* drucker = DruckerWaehlen ? DruckerWaehlen() : nullptr;
            if (!drucker) {
                schliessen = true; // a cancelled print dialog closes the window too
                return;
            }
            const std::vector<BlattDaten> liste = blaetter(*DM, modus, b);
            if (liste.empty()) {
                // Nothing to print: said, so that an empty printer or a missing PDF is explained.
                ui::information(nichtsZuDrucken(modus, b), this);
            } else {
                ui::WaitCursor warten;
                drucken(*drucker, layout, {DM->Veranstalter, DM->Titel, DM->Datum}, liste);
            }
            schliessen = true;
        },
        this);
    // A failed job reports itself and leaves the window open with the layout.
    if (schliessen) close();
}
