#pragma once
// The participant window's list commands on the table, without the window: the place and club
// lists built from the participants and kept in their files, and the e-mail addresses for the
// clipboard. Read-only walks: they read through visibleRecords()/recordValue(), so the shared
// cursor, index and filter stay as the window has them.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class TDM;
namespace tbl {
class Field;
class Table;
} // namespace tbl

namespace listenbefehle {

inline const QString Ortsnamen = QStringLiteral("Ortsnamen.txt");
inline const QString Clubnamen = QStringLiteral("Clubnamen.txt");

// The path of a list file in the data directory (names match without regard to letter case),
// whatever the current directory is.
QString dateiPfad(const TDM& dm, const QString& name);

// The list of a file; none when the file is missing. plat::Fehler when it cannot be read.
std::optional<QStringList> laden(const QString& pfad);
// Replaces the file in one step: the old file stays whole when writing fails (plat::Fehler).
void speichern(const QString& pfad, const QStringList& liste);

// The values of a field over every participant, hidden ones included, in stored order; the
// pending record's value as typed.
std::vector<QString> alleWerte(const tbl::Table& t, const tbl::Field& feld);

// The e-mail text of the participants of the current order and filter whose address holds more
// than blanks and whose memo passt() accepts: each address followed by "; ", the last one too.
// Addresses are taken as stored and not made unique.
QString alleEmailadressen(const TDM& dm, const std::function<bool(const QString& memo)>& passt);

} // namespace listenbefehle
