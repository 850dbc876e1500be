#include "manager/printing/laufdiplom.h"

#include "database/laufdatamodul.h"
#include "platform/ui/befehl.h"
#include "platform/ui/messagebox.h"

#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

TFrmLaufDiplom* FrmLaufDiplom = nullptr;

using diplom::DiplomLayout;

namespace {

// The captions of the text lines 0 to 6; line 7 shows the picture path.
const char* const beschriftung[DiplomLayout::Zeilen] = {
    "Veranstalter", "Wettkampftitel", "Wettkampfdatum", "Vorname, Name", "Kategorie", "Rang", "Laufzeit", ""};

} // namespace

TFrmLaufDiplom::TFrmLaufDiplom(QWidget* parent)
    : EditorFenster(parent, QStringLiteral("FrmLaufDiplom"), QStringLiteral("Diplome drucken"),
                    DiplomLayout::Zeilen) {
    if (!FrmLaufDiplom) FrmLaufDiplom = this;
    aufbauen();
}

TFrmLaufDiplom::~TFrmLaufDiplom() {
    if (FrmLaufDiplom == this) FrmLaufDiplom = nullptr;
}

void TFrmLaufDiplom::aufbauen() {
    // The rows in the order 7, 0, 1, ..., 6: the picture first, its path in a fixed box.
    const BildReihe bild{DiplomLayout::BildZeile, QStringLiteral("Schrift ändern: anklicken"), true};
    QVBoxLayout* aussen = zeilenAufbauen({7, 0, 1, 2, 3, 4, 5, 6}, beschriftung, bild, {});
    edGraph7X = bildBreite();
    edGraph7Y = bildHoehe();
    btDiplome = bereichAufbauen(aussen,
                                {QStringLiteral("Diplome für folgende Platzierungen drucken"),
                                 QStringLiteral("Diplome ausdrucken ab diesem Rang"),
                                 QStringLiteral("Diplome ausdrucken bis zu diesem Rang"), 0,
                                 QStringLiteral("Diplome drucken"), QStringLiteral("btDiplome")},
                                [this] { btDiplomeClick(); });

    // Until the first showing loads the INI file the controls hold the defaults.
    LayoutZeigen(DiplomLayout());
}

// --- the layout in the controls ------------------------------------------------------------------

DiplomLayout TFrmLaufDiplom::Layout() const {
    DiplomLayout l;
    teileLesen(l.teile());
    return l;
}

void TFrmLaufDiplom::LayoutZeigen(const DiplomLayout& layout) {
    DiplomLayout l = layout; // teile() points into non-const fields
    teileZeigen(l.teile());
}

// --- loading and saving --------------------------------------------------------------------------

void TFrmLaufDiplom::layoutLaden(const ini::IniFile& datei) {
    LayoutZeigen(diplom::layoutLaden(datei));
}

void TFrmLaufDiplom::layoutSpeichern(ini::IniFile& datei) {
    DiplomLayout l = Layout();
    if (m_rangBereich) {
        // The single diploma's number is no range the user chose.
        l.start = m_rangBereich->first;
        l.stop = m_rangBereich->second;
    }
    diplom::layoutSpeichern(l, datei);
}

void TFrmLaufDiplom::FormActivate() {
    // A picture that cannot be read is reported; the range is set all the same.
    m_rangBereich.reset();
    EditorFenster::FormActivate();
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
    if (!EditorFenster::FormClose()) return false;
    if (m_rangBereich) {
        // The next showing by rank offers the range the user left.
        edStart->setText(m_rangBereich->first);
        edStop->setText(m_rangBereich->second);
        m_rangBereich.reset();
    }
    return true;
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
            mitDrucker([&](QPrinter& drucker) {
                const std::vector<DiplomDaten> liste = diplome(*DM, auswahl);
                if (liste.empty()) {
                    ui::information(nichtsZuDrucken(*DM, auswahl), this);
                    return;
                }
                ui::WaitCursor warten;
                drucken(drucker, layout, kopf(), liste);
            });
            fertig = true; // printed, nothing to print, or the print dialog cancelled
        },
        this);
    if (einzel && fertig) {
        EinzelDiplom = false;
        close();
    }
}
