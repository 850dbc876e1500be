#pragma once
// The start-number sheet's layout: nine layout lines and three settings for the whole sheet, and
// the section "Startnummer" of Quorvel.INI that keeps them between showings of the editor and
// between runs (66 keys, always written all and in one order).
//
// Lines: 0 organizer, 1 title, 2 date, 3 first name and name, 4 category code and name, 5 the
// number, 6 the picture, 7 the number as a barcode, 8 the category code. Line 6 has no font: its
// "font" keys are the picture file (Caption6) and its size in printer pixels (Wide6, High6).
//
// A layout struct built with its constructor holds the defaults; laden() keeps them for every key
// that is missing or (integers, booleans) no whole number.
#include "manager/printing/blattlayout.h"

#include <QString>

#include <array>
#include <vector>

namespace ini {
class IniFile;
}

struct StartnummernLayout {
    static constexpr int Zeilen = 9;
    static constexpr int BildZeile = 6;
    static constexpr int BarcodeZeile = 7;
    static QString abschnitt() { return QStringLiteral("Startnummer"); }

    StartnummernLayout(); // the defaults

    bool zentriert = true;
    QString start = QStringLiteral("1");
    QString stop = QStringLiteral("10");
    std::array<blatt::Zeile, Zeilen> zeilen; // zeilen[6].schrift is unused
    QString caption6 = QStringLiteral("Filename Bilddatei");
    QString wide6 = QStringLiteral("3000");
    QString high6 = QStringLiteral("1000");
    bool startnumKat = true;

    // The 66 keys in the order they are written, bound to the fields of this struct.
    std::vector<blatt::IniEintrag> eintraege();
    // The parts every editor shares, pointing into this struct.
    blatt::LayoutTeile teile();

    bool operator==(const StartnummernLayout&) const;
};

// Reads the section from the file into a layout with the defaults.
StartnummernLayout layoutLaden(const ini::IniFile& datei);
// Writes all 66 keys; ini::IniWriteError when the file cannot be written.
void layoutSpeichern(const StartnummernLayout& layout, ini::IniFile& datei);
