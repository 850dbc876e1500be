#pragma once
// Time-of-day texts "hh:nn:ss:zzz" and their conversion to a day fraction. Shared by both programs.
#include <QString>

#include "platform/text/fehler.h"

namespace zeit {

// The conversion error "'%s' ist keine gültige Uhrzeit" (the first eight characters of the text).
class KonvertierungsFehler : public plat::Fehler {
public:
    explicit KonvertierungsFehler(const QString& text);
};

// The time separator; always ":" on this platform (and in every file the programs write).
constexpr QChar Trenner = QLatin1Char(':');

// A day fraction as the twelve characters "hh:nn:ss:zzz" (milliseconds rounded to the nearest);
// with punkt the third separator is a point ("hh:nn:ss.zzz").
QString ZeitText(double tagesBruchteil, bool punkt = false);
// The current local time of day as a day fraction, with milliseconds.
double Jetzt();

// The manager's conversion (TDM.ZeitAusText): accepts the point variant. Throws KonvertierungsFehler.
double ZeitAusText(const QString& text);
// The millisecond of the day a time-of-day text spells, read exactly: the same millisecond that
// ZeitAusText's result formats back to (a text without readable milliseconds gives its whole
// second). Run times are differences of these, never of two stepped day fractions, which are up
// to half a millisecond off each and so turn a tenth now and then. Throws KonvertierungsFehler.
qint64 MillisekundenAusText(const QString& text);
// A day fraction from whole milliseconds.
double TagesBruchteil(qint64 millisekunden);

// The capture station's conversion: a point before the milliseconds never matches.
double ZeitAusTextErfassung(const QString& text);

// The conversion as a literal step loop (format, compare, step; up to 1200 times). The reference
// that tests and the benchmark compare ZeitAusText with; not for use by the programs.
double ZeitAusTextReferenz(const QString& text, bool punktErlaubt);

} // namespace zeit
