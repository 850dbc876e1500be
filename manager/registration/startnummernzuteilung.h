#pragma once
// The start-number assignment: every participant still at 0 whose category is selected (DRUCKEN)
// gets the next number after the highest one given, club by club or category by category.
// Numbers below the highest are never filled; -1 (takes no part) and numbers above 0 stay.
//
// A participant's category is decided by one rule in both orders, the data module's: the first
// category in table order whose CODE equals KATEGORIE without regard to letter case. So nobody is
// skipped for the letter case of a code, and nobody gets two numbers.
//
// Each order is one read pass and one writing walk through the participant table, never a search
// per participant:
//   Club      the walk in VEREIN order (club, surname, first name) numbers as it goes;
//   Kategorie the read pass counts the participants to number per category, which gives every
//             category its first number; the walk in LISTNAME order then numbers each participant
//             from its category's next number. The result is the same as numbering category after
//             category in table order, each by LISTNAME.
// Afterwards the participant table is in VEREIN or LISTNAME order, filter off, first participant
// current. A refused save ends the assignment at that participant; numbers given before it stay.
#include "manager/registration/fensterbezug.h"

#include <QString>

class TDM;

namespace startnummern {

enum class Folge { Club, Kategorie };

struct Zuteilung {
    qint64 hoechste = 0; // highest number above 0 before the run (0 when there was none)
    int anzahl = 0;      // numbers given: hoechste + 1 ... hoechste + anzahl
};

Zuteilung zuteilen(TDM& dm, Folge folge);

// The texts of the command.
QString auswahlTitel(); // caption of the category selection
QString frageFolge();   // Yes = club order
QString frageUntersteNummer();

// "Startnummern zuteilen" of the participant window: category selection, the two questions, the
// assignment under the wait panel, then the window's filters again.
void DienstStartnummernClick(const TeilnehmerFensterBezug& bezug);

} // namespace startnummern
