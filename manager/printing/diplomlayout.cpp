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
    using blatt::IniEintrag;
    std::vector<IniEintrag> e;
    e.reserve(58);
    e.push_back(IniEintrag::wahr(QStringLiteral("Zentriert"), zentriert));
    e.push_back(IniEintrag::text(QStringLiteral("Start"), start));
    e.push_back(IniEintrag::text(QStringLiteral("Stop"), stop));
    for (int k = 0; k < TextZeilen; ++k)
        blatt::textZeileEintraege(e, k, zeilen[k]);
    blatt::Zeile& bild = zeilen[BildZeile];
    e.push_back(IniEintrag::text(QStringLiteral("Caption7"), caption7));
    e.push_back(IniEintrag::text(QStringLiteral("PosX7"), bild.posX));
    e.push_back(IniEintrag::text(QStringLiteral("PosY7"), bild.posY));
    e.push_back(IniEintrag::text(QStringLiteral("Wide7"), wide7));
    e.push_back(IniEintrag::text(QStringLiteral("High7"), high7));
    e.push_back(IniEintrag::wahr(QStringLiteral("Zeile7"), bild.sichtbar));
    return e;
}

bool DiplomLayout::operator==(const DiplomLayout& o) const {
    for (int k = 0; k < Zeilen; ++k) {
        const blatt::Zeile& a = zeilen[k];
        const blatt::Zeile& b = o.zeilen[k];
        if (a.sichtbar != b.sichtbar || a.posX != b.posX || a.posY != b.posY) return false;
        if (k != BildZeile && !(a.schrift == b.schrift)) return false;
    }
    return zentriert == o.zentriert && start == o.start && stop == o.stop && caption7 == o.caption7 &&
           wide7 == o.wide7 && high7 == o.high7;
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
