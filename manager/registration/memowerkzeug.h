#pragma once
// The memo tool's work on the participant table, without its window: a marker text followed by
// "/" put in front of MEMO1, or taken out again, for a whole group of participants.
//
// Markers are tokens: a memo such as "VIP/Sponsor/Ehrengast" holds the tokens "VIP", "Sponsor"
// (each ended by "/") and free text after the last "/". The marker A stands in a memo where "A/"
// begins the memo or follows a "/"; it is not found inside a longer token ("XA/" does not hold A).
// So adding a marker that a participant has already does not add it again, and removing A takes
// out exactly "A/" and never cuts a part out of "XA/".
//
// Only the participants that change are saved; every other record, and its memo, stays as it is.
#include <QString>

#include <optional>

class TDM;

namespace memowerkzeug {

// The groups of the window's choice, by item number.
enum class Auswahl {
    Finisher = 0,  // start number above 0 and a finish time recorded
    Gemeldete = 1, // start number 0 or above (every participant not deactivated)
    Alle = 2,      // every participant
};

// A marker of nothing but blanks (or nothing) marks nobody: the tool then changes nothing.
bool markerGueltig(const QString& marker);

// Where the token marker stands in memo (the index of its first character), or -1.
qsizetype markerStelle(const QString& memo, const QString& marker);
// The memo with the marker in front; none when the memo holds it already.
std::optional<QString> mitMarker(const QString& memo, const QString& marker);
// The memo without the first occurrence of the marker; none when the memo does not hold it.
std::optional<QString> ohneMarker(const QString& memo, const QString& marker);

// Whether a participant belongs to the group: STARTNUM (no value counts as none), ZIELZEIT as stored.
bool gewaehlt(Auswahl auswahl, const QVariant& startnummer, const QString& zielzeit);

// Walks the participants of the current order and filter and adds (hinzufuegen) or removes the
// marker for those of the group, saving each changed participant at once. Returns how many were
// changed. A save the table refuses ends the walk with its tbl::TableError: the participants
// before it keep their change, the refused one is dropped.
int markerSetzen(TDM& dm, Auswahl auswahl, const QString& marker, bool hinzufuegen);

} // namespace memowerkzeug
