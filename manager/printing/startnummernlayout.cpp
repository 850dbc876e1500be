#include "manager/printing/startnummernlayout.h"

#include "platform/ini/inifile.h"

StartnummernLayout::StartnummernLayout() {
    // X and Y of lines 0 to 8, then the barcode's own font.
    static constexpr int posX[Zeilen] = {100, 100, 100, 100, 100, 100, 100, 160, 20};
    static constexpr int posY[Zeilen] = {90, 110, 40, 120, 130, 25, 0, 30, 0};
    for (int k = 0; k < Zeilen; ++k) {
        zeilen[k].posX = QString::number(posX[k]);
        zeilen[k].posY = QString::number(posY[k]);
    }
    zeilen[BarcodeZeile].schrift.name = QStringLiteral("Free 3 of 9");
    zeilen[BarcodeZeile].schrift.groesse = 24;
}

std::vector<blatt::IniEintrag> StartnummernLayout::eintraege() {
    using blatt::IniEintrag;
    std::vector<IniEintrag> e;
    e.reserve(66);
    e.push_back(IniEintrag::wahr(QStringLiteral("Zentriert"), zentriert));
    e.push_back(IniEintrag::text(QStringLiteral("Start"), start));
    e.push_back(IniEintrag::text(QStringLiteral("Stop"), stop));
    for (int k = 0; k <= 5; ++k)
        blatt::textZeileEintraege(e, k, zeilen[k]);
    blatt::Zeile& bild = zeilen[BildZeile];
    e.push_back(IniEintrag::text(QStringLiteral("Caption6"), caption6));
    e.push_back(IniEintrag::text(QStringLiteral("PosX6"), bild.posX));
    e.push_back(IniEintrag::text(QStringLiteral("PosY6"), bild.posY));
    e.push_back(IniEintrag::text(QStringLiteral("Wide6"), wide6));
    e.push_back(IniEintrag::text(QStringLiteral("High6"), high6));
    e.push_back(IniEintrag::wahr(QStringLiteral("Zeile6"), bild.sichtbar));
    blatt::textZeileEintraege(e, 7, zeilen[7]);
    blatt::textZeileEintraege(e, 8, zeilen[8]);
    e.push_back(IniEintrag::wahr(QStringLiteral("StartnumKat"), startnumKat));
    return e;
}

bool StartnummernLayout::operator==(const StartnummernLayout& o) const {
    for (int k = 0; k < Zeilen; ++k) {
        const blatt::Zeile& a = zeilen[k];
        const blatt::Zeile& b = o.zeilen[k];
        if (a.sichtbar != b.sichtbar || a.posX != b.posX || a.posY != b.posY) return false;
        if (k != BildZeile && !(a.schrift == b.schrift)) return false;
    }
    return zentriert == o.zentriert && start == o.start && stop == o.stop && caption6 == o.caption6 &&
           wide6 == o.wide6 && high6 == o.high6 && startnumKat == o.startnumKat;
}

StartnummernLayout layoutLaden(const ini::IniFile& datei) {
    StartnummernLayout l;
    blatt::lesen(datei, StartnummernLayout::abschnitt(), l.eintraege());
    return l;
}

void layoutSpeichern(const StartnummernLayout& layout, ini::IniFile& datei) {
    StartnummernLayout kopie = layout; // eintraege() binds to non-const fields
    blatt::schreiben(datei, StartnummernLayout::abschnitt(), kopie.eintraege());
}
