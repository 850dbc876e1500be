#pragma once
// The place and club name lists that the participant window's boxes "PLZ Ort" and
// "Clubbezeichnung" offer, and the files that keep them (Ortsnamen.txt and Clubnamen.txt in the
// data directory: one name a line, Windows-1252, CR LF). Pure functions, without tables or
// widgets: the fuzz target, the tests and the benchmark call them alone.
//
// The lists only offer choices: nothing checks a participant's place or club against them. A list
// edited by hand in its file is taken over as it stands (order and doubles kept) and merged and
// sorted at the next update.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace namenslisten {

// The entries of a list file: every line one entry, in file order, unchanged; lines that are
// empty or hold only blanks carry no name and are left out. UTF-8 is accepted as well.
QStringList lesen(const QByteArray& bytes);

// The file of a list: each entry followed by CR LF, in Windows-1252.
QByteArray schreiben(const QStringList& liste);

// A value counts as a name when it holds more than blanks.
bool istName(const QString& wert);

// The update: the list's entries (doubles stay), then every value that no entry equals exactly
// (same letters, same case) and that is a name, each once, in the order met; then all sorted
// byte by byte in Windows-1252 (upper-case letters before lower-case ones, accented letters after
// z, a text before every longer text that begins with it), stable, so equal entries keep their
// order. The list has no fixed length.
QStringList ergaenzen(const QStringList& liste, const std::vector<QString>& werte);

} // namespace namenslisten
