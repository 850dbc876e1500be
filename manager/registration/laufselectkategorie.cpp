#include "manager/registration/laufselectkategorie.h"

#include "database/laufdatamodul.h"
#include "manager/registration/laufkategorien.h"
#include "platform/table/bulkguard.h"
#include "platform/table/editguard.h"
#include "platform/ui/dialograhmen.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

TFrmSelectKategorie* FrmSelectKategorie = nullptr;

namespace {
constexpr int ErsteBoxOben = 70;
constexpr int BoxAbstand = 20;
constexpr int BoxBreite = 400;
constexpr int BoxHoehe = 20;
} // namespace

TFrmSelectKategorie::TFrmSelectKategorie(QWidget* parent) : QDialog(parent) {
    ui::fensterKopf(this, QStringLiteral("FrmSelectKategorie"),
                    QStringLiteral("Kategorien für die gewählte Operation auswählen"));

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    FensterSchliessen = ui::schliessenMenue(this, lay, [this] { FensterSchliessenClick(); }).schliessen;

    // The boxes stand at fixed places; boxes below the window are reached with the scroll bar.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_flaeche = new QWidget;
    m_scroll->setWidget(m_flaeche);
    lay->addWidget(m_scroll);

    auto knopf = [this](const char* name, const QString& text, int links) {
        auto* b = new QPushButton(text, m_flaeche);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(links, 16, 209, 25);
        b->setAutoDefault(false);
        return b;
    };
    btAlle = knopf("btAlle", QStringLiteral("alle Kategorien auswählen"), 56);
    btKeine = knopf("btKeine", QStringLiteral("Auswahl löschen"), 320);
    btOK = knopf("btOK", QStringLiteral("Auswahl übernehmen"), 592);
    btOK->setDefault(true);
    connect(btAlle, &QPushButton::clicked, this, [this] { btAlleClick(); });
    connect(btKeine, &QPushButton::clicked, this, [this] { btKeineClick(); });
    connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });

    resize(Breite, Hoehe(0));
}

TFrmSelectKategorie::~TFrmSelectKategorie() {
    if (FrmSelectKategorie == this) FrmSelectKategorie = nullptr;
}

QPoint TFrmSelectKategorie::BoxPosition(int k, int n) {
    const int links = n / 2;
    if (k <= links) return {50, ErsteBoxOben + (k - 1) * BoxAbstand};
    return {450, ErsteBoxOben + (k - links - 1) * BoxAbstand};
}

int TFrmSelectKategorie::Hoehe(int n) {
    const int t = n == 0 ? 50 : BoxPosition(n, n).y();
    return t >= 700 ? 800 : t + 100;
}

int TFrmSelectKategorie::exec() {
    FormActivate();
    const int ergebnis = QDialog::exec();
    FormClose();
    return ergebnis;
}

void TFrmSelectKategorie::FormActivate() {
    Abgebrochen = true;
    // Boxes of an opening whose write-back failed are not left over.
    for (QCheckBox* box : cbKategorie)
        delete box;
    cbKategorie.clear();

    tbl::Table& k = *DM->TableKategorie;
    // A row still pending in the category window is settled first by that window's rule, also the
    // first row of an empty table: with a code it is saved and gets its box; without one it is
    // dropped, since a category without a code would take in every participant without one.
    KategorieZeileAbschliessen();
    if (k.isOpen() && !k.isEmpty()) {
        const std::vector<tbl::Bookmark> saetze = k.visibleRecords();
        const int n = int(saetze.size());
        const int fCode = DM->TableKategorieCODE.index();
        const int fName = DM->TableKategorieKATEGORIE.index();
        const int fDrucken = DM->TableKategorieDRUCKEN.index();
        cbKategorie.reserve(saetze.size());
        for (int i = 0; i < n; ++i) {
            const tbl::Bookmark b = saetze[size_t(i)];
            auto* box = new QCheckBox(k.recordValue(b, fCode).toString() + QStringLiteral("   ") +
                                          k.recordValue(b, fName).toString(),
                                      m_flaeche);
            box->setObjectName(QStringLiteral("cbKategorie%1").arg(i + 1));
            box->setGeometry(QRect(BoxPosition(i + 1, n), QSize(BoxBreite, BoxHoehe)));
            box->setChecked(k.recordValue(b, fDrucken).toBool());
            box->show();
            cbKategorie.push_back(box);
        }
    }
    AnzahlKategorien = int(cbKategorie.size());

    const int hoehe = Hoehe(AnzahlKategorien);
    // The area is as tall as its lowest box; the scroll bar appears only when the window is lower.
    int unten = btOK->geometry().bottom() + 1;
    for (const QCheckBox* box : cbKategorie)
        unten = std::max(unten, box->geometry().bottom() + 1);
    m_flaeche->setMinimumSize(BoxPosition(1, 1).x() + BoxBreite, unten + 10);
    resize(Breite, hoehe);
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), size());
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

void TFrmSelectKategorie::FormClose() {
    tbl::Table& k = *DM->TableKategorie;
    int angekreuzt = 0;
    for (const QCheckBox* box : cbKategorie)
        if (box->isChecked()) ++angekreuzt;
    DM->AlleKategorien = angekreuzt == AnzahlKategorien;

    // Box k against the k-th category; only categories whose flag changes are saved.
    if (!cbKategorie.empty() && k.isOpen()) {
        tbl::BulkGuard halten(k);
        const std::vector<tbl::Bookmark> saetze = k.visibleRecords();
        for (size_t i = 0; i < cbKategorie.size() && i < saetze.size(); ++i) {
            const bool haken = cbKategorie[i]->isChecked();
            if (k.recordValue(saetze[i], DM->TableKategorieDRUCKEN.index()).toBool() == haken) continue;
            k.gotoBookmark(saetze[i]);
            tbl::EditGuard satz(k);
            DM->TableKategorieDRUCKEN.setAsBoolean(haken);
            satz.commit();
        }
        k.first();
    }
    for (QCheckBox* box : cbKategorie)
        delete box;
    cbKategorie.clear();
}

void TFrmSelectKategorie::btAlleClick() {
    for (QCheckBox* box : cbKategorie)
        box->setChecked(true);
}

void TFrmSelectKategorie::btKeineClick() {
    for (QCheckBox* box : cbKategorie)
        box->setChecked(false);
}

void TFrmSelectKategorie::btOKClick() {
    Abgebrochen = false;
    accept();
}

void TFrmSelectKategorie::FensterSchliessenClick() {
    Abgebrochen = true;
    reject();
}

void TFrmSelectKategorie::keyPressEvent(QKeyEvent* event) {
    // Esc closes as cancelled, with the ticks as they stand; the key routing may have closed the
    // dialog already.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        FensterSchliessenClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool kategorienAuswaehlen(const QString& aufforderung) {
    FrmSelectKategorie->setWindowTitle(aufforderung);
    FrmSelectKategorie->exec();
    return !FrmSelectKategorie->Abgebrochen;
}
