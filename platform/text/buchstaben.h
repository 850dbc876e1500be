#pragma once
// Letters without their accents, for texts that must fit Windows-1252 (the tables) and for
// comparisons that should not care about accents. Both work by Unicode decomposition: a letter is
// split into its base and its marks (NFKD), the marks are dropped. Letters that Unicode does not
// decompose but that a reader sees as a letter with a stroke ("ł", "đ", "ø", "ħ", "ı", "ŧ") are
// mapped to their base letter by a short table.
#include <QString>

namespace text {

// Every accent removed: "Dvořák" gives "Dvorak", "Łukasz" "Lukasz", "Øystein" "Oystein",
// "Müller" "Muller". Characters without accents stay as they are (also those outside
// Windows-1252: "Иван" stays "Иван").
QString ohneAkzente(const QString& s);

// What of s Windows-1252 can hold: characters of the code page stay as they are ("Müller",
// "Dvořák" gives "Dvořák" with only the "ř" changed: "Dvorák"); any other character becomes its
// letter without accent when that fits the code page ("ř" -> "r", "Ł" -> "L", "ﬁ" -> "fi").
// A character with no such form is left out and collected in *verloren (never replaced by "?").
QString fuerCp1252(const QString& s, QString* verloren = nullptr);

// Only the letters a to z turned into capitals; umlauts and every other character stay as they are.
// The programs' name comparisons and category codes have always worked this way.
QString grossAZ(const QString& s);

} // namespace text
