#pragma once
// Whole numbers as the programs have always read a typed number: the text of a start number in a
// box, in a search or at the finish line.
#include <QString>

#include <optional>

namespace text {

// Blanks in front, an optional sign and decimal digits, within 32 bits; anything else (a blank
// behind, a point, other digits than 0 to 9, an empty text) is no number.
std::optional<qint32> ganzeZahl(const QString& text);

} // namespace text
