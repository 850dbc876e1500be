#include "manager/printing/schriftdialog.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// The sixteen colours of the classic font dialogs, with their German names.
struct Benannt {
    const char* name;
    QRgb farbe;
};
constexpr Benannt benannteFarben[] = {
    {"Schwarz", 0x000000}, {"Kastanienbraun", 0x800000}, {"Grün", 0x008000}, {"Oliv", 0x808000},
    {"Marineblau", 0x000080}, {"Violett", 0x800080}, {"Blaugrün", 0x008080}, {"Grau", 0x808080},
    {"Silber", 0xC0C0C0}, {"Rot", 0xFF0000}, {"Limone", 0x00FF00}, {"Gelb", 0xFFFF00},
    {"Blau", 0x0000FF}, {"Fuchsie", 0xFF00FF}, {"Aqua", 0x00FFFF}, {"Weiss", 0xFFFFFF}};

QIcon farbFeld(const QColor& farbe) {
    QPixmap p(16, 16);
    p.fill(farbe);
    return QIcon(p);
}

} // namespace

SchriftDialog::SchriftDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FontDialog"));
    setWindowTitle(QStringLiteral("Schriftart"));
    auto* layout = new QVBoxLayout(this);

    Auswahl = new QFontDialog(this);
    Auswahl->setObjectName(QStringLiteral("Auswahl"));
    Auswahl->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    Auswahl->setWindowFlags(Qt::Widget);
    layout->addWidget(Auswahl);

    auto* zeile = new QHBoxLayout();
    auto* lbFarbe = new QLabel(QStringLiteral("&Farbe:"), this);
    cbFarbe = new QComboBox(this);
    cbFarbe->setObjectName(QStringLiteral("cbFarbe"));
    for (const Benannt& b : benannteFarben)
        cbFarbe->addItem(farbFeld(QColor(b.farbe)), QString::fromUtf8(b.name), QColor(b.farbe));
    cbFarbe->addItem(QStringLiteral("Andere Farbe ..."));
    lbFarbe->setBuddy(cbFarbe);
    lbMuster = new QLabel(QStringLiteral("AaBbYyZz 169"), this);
    lbMuster->setObjectName(QStringLiteral("lbMuster"));
    lbMuster->setMinimumWidth(220);
    zeile->addWidget(lbFarbe);
    zeile->addWidget(cbFarbe);
    zeile->addSpacing(20);
    zeile->addWidget(lbMuster, 1);
    layout->addLayout(zeile);

    auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(knoepfe);
    connect(knoepfe, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(cbFarbe, &QComboBox::activated, this, [this](int index) {
        const QVariant v = cbFarbe->itemData(index);
        if (v.isValid()) {
            m_farbe = v.value<QColor>();
        } else {
            const QColor c = QColorDialog::getColor(m_farbe, this, QStringLiteral("Farbe"));
            if (c.isValid()) m_farbe = c;
        }
        farbeSetzen(m_farbe);
    });
    connect(Auswahl, &QFontDialog::currentFontChanged, this, [this] { musterZeigen(); });
}

void SchriftDialog::setzen(const QFont& font, const QColor& farbe) {
    Auswahl->setCurrentFont(font);
    farbeSetzen(farbe);
}

QFont SchriftDialog::schrift() const {
    return Auswahl->currentFont();
}

void SchriftDialog::farbeSetzen(const QColor& farbe) {
    m_farbe = farbe;
    int index = -1;
    for (int i = 0; i < cbFarbe->count(); ++i) {
        const QVariant v = cbFarbe->itemData(i);
        if (v.isValid() && v.value<QColor>() == farbe) index = i;
    }
    if (index < 0) {
        // A colour of its own gets its own entry before "Andere Farbe ...".
        index = cbFarbe->count() - 1;
        cbFarbe->insertItem(index, farbFeld(farbe), farbe.name(QColor::HexRgb), farbe);
    }
    cbFarbe->setCurrentIndex(index);
    musterZeigen();
}

void SchriftDialog::musterZeigen() {
    QFont f = Auswahl->currentFont();
    if (f.pointSize() > 28) f.setPointSize(28);
    lbMuster->setFont(f);
    QPalette p = lbMuster->palette();
    p.setColor(QPalette::WindowText, m_farbe);
    lbMuster->setPalette(p);
}

bool schriftWaehlen(QWidget* parent, QFont& font, QColor& farbe) {
    SchriftDialog dialog(parent);
    dialog.setzen(font, farbe);
    if (dialog.exec() != QDialog::Accepted) return false;
    font = dialog.schrift();
    farbe = dialog.farbe();
    return true;
}
