/*
 * Builds the font dialog and keeps its widgets, the colour and the sample text in step. Font name,
 * size and styles live in the widgets themselves, and schrift() reads them afresh on each call;
 * the colour lives in m_farbe, which farbeSetzen() changes together with the colour list. Changes
 * by the user or by setzen() lead to musterZeigen(), which redraws the sample from that state.
 * schriftWaehlen() runs the whole round: preset, modal loop, and on acceptance the result read
 * back into the caller's font and colour.
 */
#include "manager/printing/schriftdialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// The sixteen colours of the classic font dialogs, with their German names.
struct Benannt {
    // UTF-8, because some names have umlauts; the list is filled through QString::fromUtf8 to
    // match.
    const char* name;
    QRgb farbe;
};
// Written as 0xRRGGBB without alpha: QColor's constructor from a QRgb ignores the alpha byte and
// makes the colour opaque.
constexpr Benannt benannteFarben[] = {
    {"Schwarz", 0x000000},  {"Kastanienbraun", 0x800000}, {"Grün", 0x008000},
    {"Oliv", 0x808000},     {"Marineblau", 0x000080},     {"Violett", 0x800080},
    {"Blaugrün", 0x008080}, {"Grau", 0x808080},           {"Silber", 0xC0C0C0},
    {"Rot", 0xFF0000},      {"Limone", 0x00FF00},         {"Gelb", 0xFFFF00},
    {"Blau", 0x0000FF},     {"Fuchsie", 0xFF00FF},        {"Aqua", 0x00FFFF},
    {"Weiss", 0xFFFFFF}};

constexpr int groessen[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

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
    auto* form = new QFormLayout();
    layout->addLayout(form);

    cbSchrift = new QFontComboBox(this);
    cbSchrift->setObjectName(QStringLiteral("cbSchrift"));
    cbSchrift->setEditable(true);
    cbSchrift->setMinimumWidth(260);
    form->addRow(QStringLiteral("&Schriftart:"), cbSchrift);

    cbGroesse = new QComboBox(this);
    cbGroesse->setObjectName(QStringLiteral("cbGroesse"));
    cbGroesse->setEditable(true);
    for (int g : groessen)
        cbGroesse->addItem(QString::number(g));
    // The validator limits typing, but an empty field can still occur while the user edits;
    // schrift() covers that case with its fallback to 12.
    cbGroesse->setValidator(new QIntValidator(1, 999, cbGroesse));
    form->addRow(QStringLiteral("&Grad:"), cbGroesse);

    auto* stil = new QGroupBox(QStringLiteral("Schriftschnitt und Effekte"), this);
    auto* stilLayout = new QHBoxLayout(stil);
    // Makes one style box and ties it to the sample. It captures locals by reference, so it may be
    // called only while the constructor runs; the connected slot captures just this.
    auto schalter = [&](const char* name, const QString& text) {
        auto* c = new QCheckBox(text, stil);
        c->setObjectName(QLatin1String(name));
        stilLayout->addWidget(c);
        connect(c, &QCheckBox::toggled, this, [this] { musterZeigen(); });
        return c;
    };
    cbFett = schalter("cbFett", QStringLiteral("&Fett"));
    cbKursiv = schalter("cbKursiv", QStringLiteral("&Kursiv"));
    cbUnterstrichen = schalter("cbUnterstrichen", QStringLiteral("&Unterstrichen"));
    cbDurchgestrichen = schalter("cbDurchgestrichen", QStringLiteral("&Durchgestrichen"));
    layout->addWidget(stil);

    cbFarbe = new QComboBox(this);
    cbFarbe->setObjectName(QStringLiteral("cbFarbe"));
    for (const Benannt& b : benannteFarben)
        cbFarbe->addItem(farbFeld(QColor(b.farbe)), QString::fromUtf8(b.name), QColor(b.farbe));
    // The entry without item data: that absence is how the handler below tells it from a real
    // colour. It has to stay last, since farbeSetzen() inserts new colours directly before the
    // last entry.
    cbFarbe->addItem(QStringLiteral("Andere Farbe ..."));
    auto* farbZeile = new QFormLayout();
    farbZeile->addRow(QStringLiteral("F&arbe:"), cbFarbe);
    layout->addLayout(farbZeile);

    auto* musterBox = new QGroupBox(QStringLiteral("Beispiel"), this);
    auto* musterLayout = new QVBoxLayout(musterBox);
    lbMuster = new QLabel(QStringLiteral("AaBbYyZz 169"), musterBox);
    lbMuster->setObjectName(QStringLiteral("lbMuster"));
    lbMuster->setAlignment(Qt::AlignCenter);
    lbMuster->setMinimumSize(360, 70);
    musterLayout->addWidget(lbMuster);
    layout->addWidget(musterBox);

    auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(knoepfe);
    connect(knoepfe, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // activated fires for a choice by the user, not for setCurrentIndex(), so farbeSetzen() can
    // move the selection without opening the colour dialog again. When the colour dialog is
    // cancelled, c is still m_farbe, and farbeSetzen() moves the list from "Andere Farbe ..." back
    // to the colour in force.
    connect(cbFarbe, &QComboBox::activated, this, [this](int index) {
        const QVariant v = cbFarbe->itemData(index);
        QColor c = m_farbe;
        if (v.isValid()) {
            c = v.value<QColor>();
        } else {
            const QColor gewaehlt = QColorDialog::getColor(m_farbe, this, QStringLiteral("Farbe"));
            if (gewaehlt.isValid()) c = gewaehlt;
        }
        farbeSetzen(c);
    });
    // Connected last: filling the size list already changes its current text, and musterZeigen()
    // needs lbMuster and the style boxes to exist.
    connect(cbSchrift, &QComboBox::currentTextChanged, this, [this] { musterZeigen(); });
    connect(cbGroesse, &QComboBox::currentTextChanged, this, [this] { musterZeigen(); });
}

void SchriftDialog::setzen(const QFont& font, const QColor& farbe) {
    // The name as the layout keeps it, also when the system only has a stand-in for it.
    cbSchrift->setCurrentText(font.family());
    // pointSize() is -1 for a font whose size was set in pixels; such a font is shown with 12
    // points.
    cbGroesse->setCurrentText(QString::number(font.pointSize() > 0 ? font.pointSize() : 12));
    cbFett->setChecked(font.bold());
    cbKursiv->setChecked(font.italic());
    cbUnterstrichen->setChecked(font.underline());
    cbDurchgestrichen->setChecked(font.strikeOut());
    // Comes last because it also redraws the sample, even when none of the widgets above changed
    // and so sent no signal.
    farbeSetzen(farbe);
}

QFont SchriftDialog::schrift() const {
    QFont f(cbSchrift->currentText().trimmed());
    bool ok = false;
    const int g = cbGroesse->currentText().toInt(&ok);
    f.setPointSize(ok && g > 0 ? g : 12);
    f.setBold(cbFett->isChecked());
    f.setItalic(cbKursiv->isChecked());
    f.setUnderline(cbUnterstrichen->isChecked());
    f.setStrikeOut(cbDurchgestrichen->isChecked());
    return f;
}

// Selects the entry of this colour, adding one if there is none. With the 17 entries of a new
// dialog, 0x123456 is not found, index becomes 16, "#123456" is inserted there and "Andere Farbe
// ..." moves to 17. A second call with the same colour finds that entry, so no duplicates arise.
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
    QFont f = schrift();
    // Caps only the sample's copy of the font, so that the label stays a reasonable size; a chosen
    // 72 is still what schrift() returns.
    if (f.pointSize() > 36) f.setPointSize(36);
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
