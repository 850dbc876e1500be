#include "manager/printing/laufdiplom.h"

#include "database/laufdatamodul.h"
#include "manager/printing/blattfenster.h"
#include "manager/printing/laufstartnummer.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

TFrmLaufDiplom* FrmLaufDiplom = nullptr;

using diplom::DiplomLayout;

namespace {

const QString schriftHinweis = QStringLiteral("Schrift ändern: anklicken");

// The captions of the text lines 0 to 6; line 7 shows the picture path.
const char* const beschriftung[DiplomLayout::TextZeilen] = {
    "Veranstalter", "Wettkampftitel", "Wettkampfdatum", "Vorname, Name", "Kategorie", "Rang", "Laufzeit"};

// The order of the rows on the window: the picture first.
constexpr int zeilenFolge[DiplomLayout::Zeilen] = {7, 0, 1, 2, 3, 4, 5, 6};

} // namespace

TFrmLaufDiplom::TFrmLaufDiplom(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    if (!FrmLaufDiplom) FrmLaufDiplom = this;
    setObjectName(QStringLiteral("FrmLaufDiplom"));
    setWindowTitle(QStringLiteral("Diplome drucken"));
    aufbauen();
    DruckerWaehlen = [this]() -> QPrinter* {
        return rpt::printDialog(this) ? &rpt::currentPrinter() : nullptr;
    };
}

TFrmLaufDiplom::~TFrmLaufDiplom() {
    if (FrmLaufDiplom == this) FrmLaufDiplom = nullptr;
}

// --- building ------------------------------------------------------------------------------------

void TFrmLaufDiplom::aufbauen() {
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
        const bool bild = k == DiplomLayout::BildZeile;
        lbZeile[k] = new KlickLabel(bild ? QString() : QString::fromUtf8(beschriftung[k]), this);
        lbZeile[k]->setObjectName(QStringLiteral("lbZeile") + n);
        lbZeile[k]->setCursor(Qt::PointingHandCursor);
        lbZeile[k]->setToolTip(schriftHinweis);
        if (bild) {
            // The picture's row: the size edits below the positions, the path in a fixed box as
            // tall as both rows.
            edGraph7X = edit(QStringLiteral("edGraph7X"), QStringLiteral("Grafikbreite in Pixels"));
            edGraph7Y = edit(QStringLiteral("edGraph7Y"), QStringLiteral("Grafikhöhe in Pixels"));
            raster->addWidget(edGraph7X, reihe + 1, 1);
            raster->addWidget(edGraph7Y, reihe + 1, 2);
            lbZeile[k]->setWordWrap(true);
            lbZeile[k]->setFrameShape(QFrame::StyledPanel);
            lbZeile[k]->setFixedSize(420, 56);
            lbZeile[k]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            raster->addWidget(lbZeile[k], reihe, 3, 2, 2);
            connect(lbZeile[k], &KlickLabel::angeklickt, this, [this] { lbZeile7Click(); });
            reihe += 2;
            continue;
        }
        raster->addWidget(lbZeile[k], reihe, 3, 1, 2);
        connect(lbZeile[k], &KlickLabel::angeklickt, this, [this, k] { LabelClick(lbZeile[k]); });
        ++reihe;
    }
    aussen->addLayout(raster);
    aussen->addSpacing(8);

    auto* gruppe = new QGroupBox(QStringLiteral("Diplome für folgende Platzierungen drucken"), this);
    gruppe->setObjectName(QStringLiteral("GroupBox1"));
    auto* bereich = new QHBoxLayout(gruppe);
    edStart = edit(QStringLiteral("edStart"), QStringLiteral("Diplome ausdrucken ab diesem Rang"));
    edStop = edit(QStringLiteral("edStop"), QStringLiteral("Diplome ausdrucken bis zu diesem Rang"));
    bereich->addWidget(new QLabel(QStringLiteral("von"), gruppe));
    bereich->addWidget(edStart);
    bereich->addSpacing(12);
    bereich->addWidget(new QLabel(QStringLiteral("bis"), gruppe));
    bereich->addWidget(edStop);
    bereich->addStretch(1);
    btDiplome = new QPushButton(QStringLiteral("Diplome drucken"), gruppe);
    btDiplome->setObjectName(QStringLiteral("btDiplome"));
    btDiplome->setMinimumWidth(200);
    btDiplome->setAutoDefault(false);
    bereich->addWidget(btDiplome);
    aussen->addWidget(gruppe);
    connect(btDiplome, &QPushButton::clicked, this, [this] { btDiplomeClick(); });

    // Until the first showing loads the INI file the controls hold the defaults.
    LayoutZeigen(DiplomLayout());
}

// --- the layout in the controls ------------------------------------------------------------------

DiplomLayout TFrmLaufDiplom::Layout() const {
    DiplomLayout l;
    l.zentriert = rbTextZentriert->isChecked();
    l.start = edStart->text();
    l.stop = edStop->text();
    for (int k = 0; k < DiplomLayout::Zeilen; ++k) {
        blatt::Zeile& z = l.zeilen[k];
        z.sichtbar = cbZeile[k]->isChecked();
        z.posX = edPosX[k]->text();
        z.posY = edPosY[k]->text();
        if (k != DiplomLayout::BildZeile)
            z.schrift = blatt::ausFont(lbZeile[k]->font(), TFrmLaufStartnummer::LabelFarbe(lbZeile[k]));
    }
    l.caption7 = lbZeile[DiplomLayout::BildZeile]->text();
    l.wide7 = edGraph7X->text();
    l.high7 = edGraph7Y->text();
    return l;
}

void TFrmLaufDiplom::LayoutZeigen(const DiplomLayout& l) {
    // Only rbTextZentriert is kept: anything else is left alignment.
    (l.zentriert ? rbTextZentriert : rbTextLinks)->setChecked(true);
    edStart->setText(l.start);
    edStop->setText(l.stop);
    for (int k = 0; k < DiplomLayout::Zeilen; ++k) {
        const blatt::Zeile& z = l.zeilen[k];
        cbZeile[k]->setChecked(z.sichtbar);
        edPosX[k]->setText(z.posX);
        edPosY[k]->setText(z.posY);
        if (k != DiplomLayout::BildZeile)
            TFrmLaufStartnummer::LabelSchrift(lbZeile[k], blatt::alsFont(z.schrift),
                                              blatt::farbeAusIni(z.schrift.farbe));
    }
    lbZeile[DiplomLayout::BildZeile]->setText(l.caption7);
    edGraph7X->setText(l.wide7);
    edGraph7Y->setText(l.high7);
}

// --- loading and saving --------------------------------------------------------------------------

void TFrmLaufDiplom::EinstellungenLaden() {
    LayoutZeigen(diplom::layoutLaden(ini::IniFile(DM->IniDatei)));
    const QString pfad = lbZeile[DiplomLayout::BildZeile]->text();
    // A path that names no file loads nothing, without a word; the picture already held stays.
    if (QFileInfo(pfad).isFile()) BildLaden(pfad);
}

void TFrmLaufDiplom::EinstellungenSpeichern() {
    DiplomLayout l = Layout();
    if (m_rangBereich) {
        // The single diploma's number is no range the user chose.
        l.start = m_rangBereich->first;
        l.stop = m_rangBereich->second;
    }
    ini::IniFile datei(DM->IniDatei);
    diplom::layoutSpeichern(l, datei);
}

void TFrmLaufDiplom::BildLaden(const QString& pfad) {
    Image1 = blatt::bildLesen(pfad);
}

void TFrmLaufDiplom::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    FormActivate();
}

void TFrmLaufDiplom::FormActivate() {
    // A picture that cannot be read is reported; the range is set all the same.
    m_rangBereich.reset();
    ui::befehl([this] { EinstellungenLaden(); }, this);
    edStart->setEnabled(!EinzelDiplom);
    edStop->setEnabled(!EinzelDiplom);
    if (EinzelDiplom) {
        m_rangBereich = std::make_pair(edStart->text(), edStop->text());
        const QString n = QString::number(DiplomStartnummer);
        edStart->setText(n);
        edStop->setText(n);
    }
}

bool TFrmLaufDiplom::FormClose() {
    if (!ui::befehl([this] { EinstellungenSpeichern(); }, this)) return false;
    if (m_rangBereich) {
        // The next showing by rank offers the range the user left.
        edStart->setText(m_rangBereich->first);
        edStop->setText(m_rangBereich->second);
        m_rangBereich.reset();
    }
    return true;
}

void TFrmLaufDiplom::done(int result) {
    // Every way of closing comes here (the menu, the close box, Esc, a single diploma's print); a
    // second call for a window already closed saves nothing again.
    if (isVisible() && !FormClose()) return;
    QDialog::done(result);
}

void TFrmLaufDiplom::FensterschliessenClick() {
    close();
}

// --- fonts and the picture -----------------------------------------------------------------------

void TFrmLaufDiplom::LabelClick(QLabel* label) {
    QFont font = label->font();
    QColor farbe = TFrmLaufStartnummer::LabelFarbe(label);
    if (schriftWaehlen(this, font, farbe)) TFrmLaufStartnummer::LabelSchrift(label, font, farbe);
}

void TFrmLaufDiplom::lbZeile7Click() {
    QLabel* label = lbZeile[DiplomLayout::BildZeile];
    const QString pfad = blatt::bildWaehlen(this, label->text());
    if (pfad.isEmpty()) return;
    // The path stands even when the file is no picture: the next showing names it again.
    label->setText(pfad);
    ui::befehl([this, pfad] { BildLaden(pfad); }, this);
}

// --- printing ------------------------------------------------------------------------------------

void TFrmLaufDiplom::btDiplomeClick() {
    const bool einzel = EinzelDiplom;
    bool fertig = false; // the command ran to its end: a single diploma then closes the window
    ui::befehl(
        [this, einzel, &fertig] {
            using namespace diplom;
            // Every text the command converts is checked before anything is printed.
            const DruckLayout layout = druckLayout(Layout(), Image1);
            Auswahl auswahl;
            auswahl.einzel = einzel;
            auswahl.startnummer = DiplomStartnummer;
            if (!einzel) auswahl.bereich = bereich(edStart->text(), edStop->text());
            const std::vector<DiplomDaten> liste = diplome(*DM, auswahl);
            if (liste.empty()) {
                ui::information(nichtsZuDrucken(*DM, auswahl), this);
                fertig = true;
                return;
            }
            QPrinter* drucker = DruckerWaehlen ? DruckerWaehlen() : nullptr;
            if (drucker) {
                ui::WaitCursor warten;
                drucken(*drucker, layout, {DM->Veranstalter, DM->Titel, DM->Datum}, liste);
            }
            fertig = true; // printed, or the print dialog cancelled
        },
        this);
    if (einzel && fertig) {
        EinzelDiplom = false;
        close();
    }
}
