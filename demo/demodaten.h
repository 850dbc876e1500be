#pragma once
// The shipped demo data: an empty pair of tables, and a small demo competition.
#include <QString>

namespace demo {

// An empty pair of tables with exactly the participant and category schema, and a Quorvel.INI
// with the demo's start-number and diploma layouts (no competition of its own).
void leerAnlegen(const QString& dir);
// The demo competition: categories, participants and Quorvel.INI (the competition, and designed
// layouts for the start-number sheets and the diplomas).
void datenAnlegen(const QString& dir);

// What the demo competition holds, for the test that checks the committed files.
constexpr int AnzahlKategorien = 6;
constexpr int AnzahlTeilnehmer = 40;
constexpr int AnzahlMitStartnummer = 36;
constexpr int AnzahlOhneStartnummer = 3;
constexpr int AnzahlDeaktiviert = 1;

} // namespace demo
