#pragma once
// The diploma's layout: seven text lines and a picture, the alignment and the range of ranks that
// get a diploma, and the section "Diplom" of Quorvel.INI that keeps them between showings of the
// editor and between runs (58 keys, always written all and in one order).
//
// Lines: 0 organizer, 1 title, 2 date, 3 first name and name, 4 category, 5 rank, 6 run time, 7 the
// picture. Line 7 has no font: its file is Caption7 and its size in printer pixels Wide7 and High7.
//
// A layout struct built with its constructor holds the defaults; layoutLaden() keeps them for every
// key that is missing or (integers, booleans) no whole number. The shared machinery of the layout
// lines (fonts, key lists, page model) is blattlayout.h.
#include "manager/printing/blattlayout.h"

#include <QString>

#include <array>
#include <vector>

namespace ini {
class IniFile;
}

namespace diplom {

struct DiplomLayout {
    static constexpr int Zeilen = 8;
    static constexpr int TextZeilen = 7;
    static constexpr int BildZeile = 7;
    static QString abschnitt() { return QStringLiteral("Diplom"); }

    DiplomLayout(); // the defaults

    bool zentriert = false;
    QString start = QStringLiteral("1");
    QString stop = QStringLiteral("10");
    std::array<blatt::Zeile, Zeilen> zeilen; // zeilen[7].schrift is unused
    QString caption7 = QStringLiteral("Filename Bilddatei");
    QString wide7 = QStringLiteral("4500");
    QString high7 = QStringLiteral("6500");

    // The 58 keys in the order they are written, bound to the fields of this struct.
    std::vector<blatt::IniEintrag> eintraege();
    // The parts every editor shares, pointing into this struct.
    blatt::LayoutTeile teile();

    bool operator==(const DiplomLayout&) const;
};

// Reads the section from the file into a layout with the defaults.
DiplomLayout layoutLaden(const ini::IniFile& datei);
// Writes all 58 keys; ini::IniWriteError when the file cannot be written.
void layoutSpeichern(const DiplomLayout& layout, ini::IniFile& datei);

} // namespace diplom
