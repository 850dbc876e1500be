/*
 * Keeps the layout in its INI section through one list of entries, eintraege(), that ties keys to
 * the struct's fields. layoutLaden() lets blatt::lesen fill a default layout through that list,
 * and layoutSpeichern() passes the same list to blatt::schreiben. teile() supplies the pointers
 * that eintraege() and the comparison work with.
 */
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
    const blatt::LayoutTeile t = teile();
    std::vector<blatt::IniEintrag> e;
    e.reserve(66);
    blatt::kopfEintraege(e, t);
    for (int k = 0; k <= 5; ++k)
        blatt::textZeileEintraege(e, k, zeilen[k]);
    blatt::bildEintraege(e, t);
    blatt::textZeileEintraege(e, 7, zeilen[7]);
    blatt::textZeileEintraege(e, 8, zeilen[8]);
    e.push_back(blatt::IniEintrag::wahr(QStringLiteral("StartnumKat"), startnumKat));
    return e;
}

blatt::LayoutTeile StartnummernLayout::teile() {
    // The pointers hold only while this object lives; startnumKat is not among them, so
    // eintraege() and operator== handle it themselves.
    return {&zentriert, &start, &stop, zeilen.data(), Zeilen, BildZeile, &caption6, &wide6, &high6};
}

bool StartnummernLayout::operator==(const StartnummernLayout& o) const {
    StartnummernLayout a = *this; // teile() points into non-const fields
    StartnummernLayout b = o;
    return blatt::gleich(a.teile(), b.teile()) && startnumKat == o.startnumKat;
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
