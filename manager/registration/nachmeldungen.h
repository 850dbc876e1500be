#pragma once
// The late-registration exchange between the late-registration computer and the main computer,
// on the participant table: the rows that the export writes, and the import of a read file.
// The window adds the file dialogs, the wait panel, the duplicate check and the report.
//
// Import rule, per row of the file:
//   - a start number below 1: not a late registrant for the main computer (the file holds every
//     participant of the late-registration computer), passed over and counted;
//   - a row without a surname (a line of only a number, as a file cut short leaves it): reported,
//     not imported;
//   - a start number some participant holds already: passed over, so that reading a file twice
//     imports nothing new; when no holder is the row's person (same surname and first name,
//     letter case aside), the row is reported, since that late registrant is not imported;
//     else it is counted;
//   - else the candidate is the first participant in LISTNAME order whose LISTNAME begins with
//     surname, blank, first name of the row, letter case aside. When the candidate has no start
//     number (0 or -1) and the same NAME, VORNAME and JAHRGANG exactly, the row is stored into
//     it (taken over: it keeps times, run time, ranking value and memo); otherwise a new
//     participant is appended with the new-record defaults. Either way all 13 fields of the row
//     are stored and the record is saved at once.
// One search per row, never a walk: the start number in a table of every number and its
// holders, the candidate in a folded copy of every LISTNAME, both made once at the start of the
// import and kept up to date with every saved row.
#include "manager/registration/nachmeldedatei.h"

#include <QString>

#include <vector>

class TDM;

namespace nachmeldung {

// Every participant of the current order and filter, as the export writes it.
std::vector<Zeile> ausTabelle(const TDM& dm);

// Empty when every row can be written; else the German message that names the participants to
// correct (a ";" or a line break in a text would shift the fields of the line for the reader).
QString exportFehler(const std::vector<Zeile>& zeilen);

struct Importergebnis {
    bool gelesen = false;                 // a file was read (the import ran)
    int neu = 0;                          // participants appended
    int uebernommen = 0;                  // registered participants without number that were taken over
    std::vector<Fehlzeile> uebersprungen; // rows not imported that carried a late registrant
    QString abbruch;                      // set when a save failed: the import ended at that row
    // Lines passed over that carry no late registrant: counted, not listed one by one (a file
    // holds every participant of the late-registration computer, so they are most of it).
    int ohneNummer = 0;     // start number 0 or -1
    int schonVorhanden = 0; // the number's holder is the row's person already
    int leereZeilen = 0;

    // The report for the user of a read file: what was taken, then what was passed over and why;
    // empty when no file was read.
    QString bericht() const;
    // Whether a line carrying a late registrant was not imported (the report then warns).
    bool verloren() const { return !uebersprungen.empty() || !abbruch.isEmpty(); }
};

// The 13 fields of a row into the participant table's record in Edit or Insert, by the field
// reading rules: texts cut to their width, no value for an empty logical field or fee.
void zeileSpeichern(TDM& dm, const Zeile& z);

// Switches the participant filter off and the index to LISTNAME, then imports the rows of inhalt
// (its unreadable lines are reported with the rest). A save the table refuses ends the import at
// that row (the record is dropped, the rows before it stay saved); it is reported in abbruch,
// never thrown. Other table errors (the table is closed, say) are thrown as tbl::TableError.
Importergebnis importieren(TDM& dm, const Inhalt& inhalt);

} // namespace nachmeldung
