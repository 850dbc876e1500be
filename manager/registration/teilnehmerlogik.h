#pragma once
// What the participant window does to the tables, without a widget: the category filter by the
// participant's sex, hiding deactivated participants, the opening and closing steps, a new
// participant (F1, Shift+F1), the entry-fee copy, the three searches and the checks the grid adds
// to its fields. The window, its tests and the benchmark call these; the window adds only what
// the user sees (focus, views, dialogs, questions).
//
// Every function works on the data module's shared tables and may throw tbl::TableError (a value
// the engine refuses, a bound control refusing its pending text); the window's commands run them
// through ui::befehl.
#include "platform/text/zahl.h"

#include <QString>

#include <optional>

class TDM;
namespace tbl {
class Table;
}

namespace teilnehmer {

// "SEX = 'w' or SEX = 'u'" for a woman; an empty SEX gives "SEX = '' or SEX = 'u'".
QString KategorienFilterText(const QString& sex);
// Category filter off, then on with the text for the current participant's sex: both lookup
// lists offer the participant's categories and those for all.
void KategorienFiltern(TDM& dm);

// The participant filter that hides deactivated participants (STARTNUM -1).
QString TeilnehmerFilterText();
// Participant filter off; with ausblenden on again with TeilnehmerFilterText(). Either way the
// first participant of the current order that passes becomes current.
void TeilnehmerFiltern(TDM& dm, bool ausblenden);

// The steps of each opening of the window: LISTNAME order, TeilnehmerFiltern, KategorienFiltern.
void Oeffnen(TDM& dm, bool ausblenden);
// The last steps of each closing: NAME order, then both filters off.
void NachSchliessen(TDM& dm);

// A name counts when it compares greater than one blank, byte by byte: empty and one-blank
// names do not.
bool NameZaehlt(const QString& text);

// What closing does with the participant table's pending record.
enum class Schliessen {
    NichtsOffen, // browsing: nothing pending
    Speichern,   // NAME and VORNAME both count: saved by the record rules
    Verwerfen,   // nothing typed since it became pending: dropped without a word
    Fragen,      // typed data without NAME or VORNAME: the user decides before it is dropped
};
Schliessen SchliessenRegel(const TDM& dm);

// A new participant (F1; mitAdresse for Shift+F1): a pending record is settled first (saved when
// changed, an untouched new record dropped), the category filter is switched off, and a new record
// is appended with the current participant's SEX and, mitAdresse, its NAME, STRASSE, PLZ_ORT,
// VEREIN and EMAIL. These are given as defaults of the new record, like the record rules' own, so
// that the new record counts as untouched until the user types: F1 again, a move or closing then
// drops it instead of saving an empty participant. KategorienFiltern is the caller's.
void NeuerTeilnehmer(TDM& dm, bool mitAdresse);

// Entry-fee copy: the pending participant's STARTGELD := STARTGELD of the category with this
// code (found by the category rule, whatever the category filter); nothing when there is none.
void StartgeldUebernehmen(TDM& dm, const QString& code);

// The searches. Each makes the found participant current among those that pass the participant
// filter and returns true, or leaves the current participant and returns false.
// By name: LISTNAME order; the first whose LISTNAME begins with text, ignoring case.
bool SucheName(TDM& dm, const QString& text);
// By number: LISTNAME order; the participant whose STARTNUM equals nummer, the first in STARTNUM
// order (equal numbers in record order) when several hold it.
bool SucheStartnummer(TDM& dm, qint64 nummer);
// By club: VEREIN order (kept afterwards); the first whose VEREIN begins with verein, ignoring case.
bool SucheVerein(TDM& dm, const QString& verein);
// The caption of the club search item: "Verein = " and the current participant's club.
QString VereinSuchenText(const TDM& dm);

// The integer conversion of a typed number (text::ganzeZahl): leading blanks, an optional sign and
// decimal digits, within 32 bits; anything else is no number.
inline std::optional<qint32> GanzeZahl(const QString& text) {
    return text::ganzeZahl(text);
}

// Checks the grid and the start-number box add to the fields (dbui::Pruefer): an empty text, or
// the German message. A time must be readable by the time conversion (or be empty: no time); a
// start number must be a whole number (or empty).
QString ZeitPruefen(const QString& text);
QString StartnummerPruefen(const QString& text);

} // namespace teilnehmer
