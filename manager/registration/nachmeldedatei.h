#pragma once
// The late-registration exchange file (.TDA) as bytes: the participants of a late-registration
// computer travel in it to the main computer. Pure functions from bytes to rows and back, without
// tables or widgets, so that the fuzz target and the tests call them alone.
//
// Format: text in Windows-1252 (UTF-8 is accepted when read), no header, one participant a line,
// each line ended by CR LF. A line holds 13 fields, each followed by ";", the last one too:
//   STARTNUM;NAME;VORNAME;JAHRGANG;SEX;KATEGORIE;VEREIN;STRASSE;PLZ_ORT;EMAIL;RANGLISTE;BEZAHLT;STARTGELD;
// for example  12;Muster;Hans;85;m;A;LC Nord;Hauptstrasse 1;1234 Ort;;Falsch;Wahr;20;
// The logical fields are "Wahr", "Falsch" or empty (no value); the numbers are whole numbers,
// empty for no value. There is no quoting: the other installation reads a ";" inside a text as the
// end of the field. So the writer is only ever given rows that darfSchreiben() accepts, and what it
// writes the reader gives back field for field.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace nachmeldung {

// One participant of the file.
struct Zeile {
    int zeilennummer = 0;              // 1-based line in the file (0 for rows not read from a file)
    std::optional<qint64> startnummer; // always set on a row the reader gives
    QString name, vorname, jahrgang, sex, kategorie, verein, strasse, plzOrt, email;
    std::optional<bool> rangliste, bezahlt;
    std::optional<qint64> startgeld;

    bool operator==(const Zeile&) const = default;
};

// The nine text fields of a row, in file order, with their field names.
struct Textfeld {
    const char* feld;
    QString Zeile::*wert;
};
extern const Textfeld Textfelder[9];

// A line the reader could not take, and why (German, without the line number).
struct Fehlzeile {
    int zeilennummer = 0;
    QString grund;
    bool operator==(const Fehlzeile&) const = default;
};

struct Inhalt {
    std::vector<Zeile> zeilen;     // every line that could be read, in file order
    std::vector<Fehlzeile> fehler; // every line that could not, in file order
    int leereZeilen = 0;           // lines that hold nobody (empty or blanks only)
};

// Reads a whole file. Empty lines (also lines of blanks only) hold nobody: they are counted.
// A line whose start number, logical field or fee cannot be read goes to fehler. Fields missing
// at the end of a line are empty; text after the thirteenth ";" is ignored. Texts are kept as they
// stand, except that characters Windows-1252 cannot hold lose their accent (text::fuerCp1252).
Inhalt lesen(const QByteArray& bytes);

// The fields of a row whose text would break its line (a ";", a line break), by field name.
QStringList unzulaessigeFelder(const Zeile& z);

// The file for rows that unzulaessigeFelder() accepts (the caller checks; a bad row here would
// shift the fields of its line for every reader).
QByteArray schreiben(const std::vector<Zeile>& zeilen);

} // namespace nachmeldung
