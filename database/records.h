#pragma once
// The record layouts of both tables, shared by both programs.
#include "platform/table/table.h"

#include <vector>

namespace records {

inline const QString KategorienDatei = QStringLiteral("Kategorien.DBF");
inline const QString TeilnehmerDatei = QStringLiteral("Teilnehmer.DBF");
inline const QString IniDateiName = QStringLiteral("Quorvel.INI");

// The ranking value of a missing run time; sorts after every real run time.
constexpr double LaufwertFehlt = 0.999999;

// The words the run-time computation writes into LAUFZEIT for a participant without a finish
// time: without an own start time / with one (the main window's KeineZeit and Aufgegeben).
inline const QString LaufzeitKeineZeit = QStringLiteral("keine Zeit");
inline const QString LaufzeitAufgegeben = QStringLiteral("aufgegeben");
// Whether a run-time text takes a rank (rankings, diplomas): not blank and neither word. The
// others rank after the last finisher without a rank, whatever their LAUFWERT says.
bool laufzeitMitRang(const QString& laufzeit);

// Field order and widths of Kategorien.DBF and Teilnehmer.DBF.
std::vector<tbl::FieldDef> kategorienFelder();
std::vector<tbl::FieldDef> teilnehmerFelder();
// The five tags of the participant table, in the order the index rebuild creates them.
std::vector<tbl::TagDef> teilnehmerTags();

// Whether the current record of the category table has a code: its CODE compares greater than one
// blank (the table keeps no trailing blanks, so a code of blanks is no code).
bool kategorieHatCode(tbl::Table& kategorien);
// Settles a category record still pending in edit or insert: saved when it has a code, else its
// edit is cancelled, so a new record without a code is dropped (a category without a code would
// take in every participant without one). The category window applies it when it closes, the
// category selection before it builds its boxes.
void KategorieZeileAbschliessen(tbl::Table& kategorien);

// Creates an empty pair of tables with exactly this schema in dir.
void leereTabellenAnlegen(const QString& dir);

} // namespace records
