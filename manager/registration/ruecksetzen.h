#pragma once
// The bulk resets of the participants ("Daten löschen" of the participant window) and the emptying
// of a table, which the category window shares.
//
// The field resets walk every participant once, without filter, and change only those that differ
// from the target; the walk runs in stored order, so a reset of STARTNUM or LAUFWERT cannot move a
// record under the walk while the table happens to be in the STARTNUM or LAUFWERT order. The table
// keeps its index; the first participant is current afterwards.
//
// Emptying needs the table for this program alone. When another program holds it, the exclusive
// open is refused: the table is opened again as it was (mode, index, filter), nothing is deleted,
// and a plat::Fehler tells the user why. Afterwards, on success, the table is open shared for the
// rest of the run.
#include "manager/registration/fensterbezug.h"

#include <QString>

class TDM;

namespace tbl {
class Table;
}

namespace ruecksetzen {

enum class Befehl {
    TeilnehmerDeaktivieren,     // STARTNUM := -1
    StartnummernLoeschen,       // STARTNUM above 0 := 0
    ZeitenLoeschen,             // STARTZEIT, ZIELZEIT, LAUFZEIT empty, LAUFWERT 0.999999
    StertgeldLoeschen,          // BEZAHLT false, STARTGELD 0
    RanglisteLoeschen,          // RANGLISTE false
    TeilnehmerdatenbankLoeschen // every participant deleted
};

// The question asked before the command acts.
QString frage(Befehl befehl);

// The change of one of the first five commands over the whole participant table; returns how many
// participants were changed. A refused save ends it there with a tbl::TableError; those changed
// before keep their change.
int felderZuruecksetzen(TDM& dm, Befehl befehl);

// Empties the table through an exclusive reopen and opens it shared again. name is the table's
// name in the messages ("Teilnehmer", "Kategorien").
void tabelleLeeren(tbl::Table& t, const QString& name);

// The menu command: filters off, the question, the change on Yes (hourglass), the window's filters
// again whatever the answer.
void DatenLoeschenClick(Befehl befehl, const TeilnehmerFensterBezug& bezug);

} // namespace ruecksetzen
