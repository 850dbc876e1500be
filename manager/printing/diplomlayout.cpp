#include "manager/printing/diplomlayout.h"

#include "platform/ini/inifile.h"

namespace diplom {

DiplomLayout::DiplomLayout() {
    // The text lines stand one below the other at the left; the picture at the top left corner.
    for (int k = 0; k < TextZeilen; ++k) {
        zeilen[k].posX = QStringLiteral("10");
        zeilen[k].posY = QString::number(20 * k);
    }
    zeilen[BildZeile].posX = QStringLiteral("0");
    zeilen[BildZeile].posY = QStringLiteral("0");
}

std::vector<blatt::IniEintrag> DiplomLayout::eintraege() {
    const blatt::LayoutTeile t = teile();
    std::vector<blatt::IniEintrag> e;
    e.reserve(58);
    blatt::kopfEintraege(e, t);
    for (int k = 0; k < TextZeilen; ++k)
        blatt::textZeileEintraege(e, k, zeilen[k]);
    blatt::bildEintraege(e, t);
    return e;
}

blatt::LayoutTeile DiplomLayout::teile() {
    return {&zentriert, &start, &stop, zeilen.data(), Zeilen, BildZeile, &caption7, &wide7, &high7};
}

bool DiplomLayout::operator==(const DiplomLayout& o) const {
    DiplomLayout a = *this; // teile() points into non-const fields
    DiplomLayout b = o;
    return blatt::gleich(a.teile(), b.teile());
}

DiplomLayout layoutLaden(const ini::IniFile& datei) {
    DiplomLayout l;
    blatt::lesen(datei, DiplomLayout::abschnitt(), l.eintraege());
    return l;
}

void layoutSpeichern(const DiplomLayout& layout, ini::IniFile& datei) {
    DiplomLayout kopie = layout; // eintraege() binds to non-const fields
    blatt::schreiben(datei, DiplomLayout::abschnitt(), kopie.eintraege());
}

} // namespace diplom
