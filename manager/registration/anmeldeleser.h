#pragma once
// The two readers of registrations: text copied to the clipboard, and ";"-separated CSV files with
// a header line. Each is a pure function from text to registrations, without widgets or tables, so
// that the import window, the tests, the fuzz targets and the benchmark all call the same code.
//
// A registration is one row of the import table: ten texts, column 0 the place (read only from
// CSV files of the STV variant and joined into column 6 by the reader), columns 1 to 9 name, first
// name, year of birth, sex, street, postcode and place, e-mail, club and category. Values are
// trimmed; a value of blanks is no value, and a row without a name is no registration: the readers
// return registrations only, in the order of their numbers (clipboard) or of the file (CSV).
// There is no limit on their number.
#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

namespace anmeldung {

constexpr int Spalten = 10;
using Meldung = std::array<QString, Spalten>;

enum Spalte : int {
    Ort = 0,
    Name = 1,
    Vorname = 2,
    Jahrgang = 3,
    Geschlecht = 4,
    Strasse = 5,
    PlzOrt = 6,
    Email = 7,
    Verein = 8,
    Kategorie = 9
};

// The tags of the columns as the clipboard text writes them: "" (column 0 has none), "Name_",
// "Vorname_", ... "Kategorie_". A CSV header names a column by its tag without the final "_".
const std::array<QString, Spalten>& Tags();

// Clipboard text: a value stands on a line holding its column's tag directly followed by the
// registration number (decimal, no leading zero) and a colon ("Name_12:"), anywhere in the line;
// its value is the text after the line's first colon. A line holding "Verein:" gives the club of
// every registration. Later lines win. Lines may end in CR LF, LF or CR; other lines are ignored.
std::vector<Meldung> ausZwischenablage(const QString& text);

// CSV text (already decoded): header line, then one registration per line; fields separated by
// every ";" (no quoting: quotes stay part of the value). A column's field is the header field in
// which its name first occurs, case-sensitive. A header holding "STV" also looks for
// "Geburtsdatum", "Vereinsname" and, without "PLZ_Ort", for "PLZ" and "Ort", which are joined.
// The year of birth is read while reading (jahrgangLesen).
std::vector<Meldung> ausCsv(const QString& text);
// The bytes of a CSV file: UTF-8 when they are valid UTF-8 (with or without BOM), else Windows-1252.
std::vector<Meldung> ausCsvDatei(const QByteArray& bytes);

// The two digits of the year of birth: the last two digits of the year of every date form read
// ("1975", "12.05.1975", "1975-05-12", "12.5.75" give "75"); a text that holds no readable year
// keeps its last two characters (the whole text when shorter).
QString jahrgangLesen(const QString& jahrgang);

// "m" or "w" for the ways people write the sex ("Herr", "Herren", "männlich", "male" / "Frau",
// "Damen", "weiblich", "female", "f"), letter case ignored; anything else stays as written.
QString geschlechtLesen(const QString& geschlecht);

// The category code of a registration's category text: its first word, a to z in capitals, cut
// to the field's two characters ("m4 Männer 40" and "M40 Männer" both give "M4").
QString kategorieCode(const QString& kategorie);

} // namespace anmeldung
