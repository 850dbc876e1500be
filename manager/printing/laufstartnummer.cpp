#include "manager/printing/laufstartnummer.h"

#include "database/laufdatamodul.h"
#include "platform/ui/befehl.h"
#include "platform/ui/messagebox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFrmLaufStartnummer* FrmLaufStartnummer = nullptr;

namespace {

const QString schriftHinweis = QStringLiteral("Schrift ändern: anklicken");

// The captions of the lines 0 to 8 (line 5's is hidden behind lbStartnummer, line 6's is the
// picture path once one is set).
const char* const beschriftung[StartnummernLayout::Zeilen] = {
    "Veranstalter", "Wettkampftitel", "Wettkampfdatum", "Vorname, Name", "Kategorie Bezeichnung",
    "Startnummer",  "Grafik / Logo",  "*169*",          "Kategorie Code"};

// A caption label of this window's own beside the line's label.
KlickLabel* zusatzLabel(QWidget* fenster, const QString& text, const QString& name) {
    auto* l = new KlickLabel(text, fenster);
    l->setObjectName(name);
    l->setToolTip(schriftHinweis);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

} // namespace

TFrmLaufStartnummer::TFrmLaufStartnummer(QWidget* parent)
    : EditorFenster(parent, QStringLiteral("FrmLaufStartnummer"), QStringLiteral("Startnummern drucken"),
                    StartnummernLayout::Zeilen) {
    if (!FrmLaufStartnummer) FrmLaufStartnummer = this;
    aufbauen();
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

void TFrmLaufStartnummer::aufbauen() {
    // The rows in the order 6, 5, 7, 0, 1, 2, 3, 4, 8: the picture, the number and its barcode first.
    const BildReihe bild{StartnummernLayout::BildZeile, QStringLiteral("Grafik wählen: anklicken"), false};
    auto eigeneZelle = [this](int k, QGridLayout* raster, int reihe) {
        if (k == 5) {
            // The number line shows a sample number in the line's font name; the label that holds
            // the font stays hidden.
            lbStartnummer =
                zusatzLabel(this, QStringLiteral("Startnummer 169"), QStringLiteral("lbStartnummer"));
            lbZeile[k]->hide();
            raster->addWidget(lbStartnummer, reihe, 3, 1, 2);
            connect(lbStartnummer, &KlickLabel::angeklickt, this, [this] { lbStartnummerClick(); });
            return true;
        }
        if (k == StartnummernLayout::BarcodeZeile) {
            auto* zelle = new QHBoxLayout();
            lbBarcode = zusatzLabel(this, QStringLiteral("Barcode"), QStringLiteral("lbBarcode"));
            zelle->addWidget(lbZeile[k]);
            zelle->addSpacing(16);
            zelle->addWidget(lbBarcode);
            zelle->addStretch(1);
            raster->addLayout(zelle, reihe, 3, 1, 2);
            connect(lbBarcode, &KlickLabel::angeklickt, this, [this] { lbBarcodeClick(); });
            return true;
        }
        return false;
    };
    QVBoxLayout* aussen = zeilenAufbauen({6, 5, 7, 0, 1, 2, 3, 4, 8}, beschriftung, bild, eigeneZelle);
    edGraph6X = bildBreite();
    edGraph6Y = bildHoehe();

    cbStartnummerMitKategorie =
        new QCheckBox(QStringLiteral("Kategorie direkt vor Startnummer drucken"), this);
    cbStartnummerMitKategorie->setObjectName(QStringLiteral("cbStartnummerMitKategorie"));
    aussen->addWidget(cbStartnummerMitKategorie);
    aussen->addSpacing(8);

    btStartnummern = bereichAufbauen(aussen,
                                     {QStringLiteral("Startnummern für folgenden Bereich drucken"),
                                      {},
                                      {},
                                      80,
                                      QStringLiteral("Startnummern drucken"),
                                      QStringLiteral("btStartnummern")},
                                     [this] { btStartnummernClick(); });

    // Until the first showing loads the INI file the controls hold the defaults.
    LayoutZeigen(StartnummernLayout());
    rbTextLinks->setChecked(true);
}

// --- the layout in the controls ------------------------------------------------------------------

StartnummernLayout TFrmLaufStartnummer::Layout() const {
    StartnummernLayout l;
    teileLesen(l.teile());
    l.startnumKat = cbStartnummerMitKategorie->isChecked();
    return l;
}

void TFrmLaufStartnummer::LayoutZeigen(const StartnummernLayout& layout) {
    StartnummernLayout l = layout; // teile() points into non-const fields
    teileZeigen(l.teile());
    cbStartnummerMitKategorie->setChecked(l.startnumKat);
    nummernSchrift();
}

void TFrmLaufStartnummer::nummernSchrift() {
    // "Startnummer 169" takes the number line's font name only; its size and style stay.
    QFont f = lbStartnummer->font();
    f.setFamily(lbZeile[5]->font().family());
    lbStartnummer->setFont(f);
}

void TFrmLaufStartnummer::layoutLaden(const ini::IniFile& datei) {
    LayoutZeigen(::layoutLaden(datei));
}

void TFrmLaufStartnummer::layoutSpeichern(ini::IniFile& datei) {
    ::layoutSpeichern(Layout(), datei);
}

void TFrmLaufStartnummer::FormActivate() {
    // A picture that cannot be read is reported; the range and the mode are set all the same.
    EditorFenster::FormActivate();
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

// --- fonts ---------------------------------------------------------------------------------------

void TFrmLaufStartnummer::lbStartnummerClick() {
    LabelClick(lbZeile[5]);
    nummernSchrift();
}

void TFrmLaufStartnummer::lbBarcodeClick() {
    LabelClick(lbZeile[StartnummernLayout::BarcodeZeile]);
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
            mitDrucker([&](QPrinter& drucker) {
                const std::vector<BlattDaten> liste = blaetter(*DM, modus, b);
                if (liste.empty()) {
                    // Nothing to print: said, so that an empty printer or a missing PDF is explained.
                    ui::information(nichtsZuDrucken(modus, b), this);
                    return;
                }
                ui::WaitCursor warten;
                drucken(drucker, layout, kopf(), liste);
            });
            schliessen = true; // printed, or the print dialog cancelled: the window closes
        },
        this);
    // A failed job reports itself and leaves the window open with the layout.
    if (schliessen) close();
}
