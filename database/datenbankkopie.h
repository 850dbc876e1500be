#pragma once
// Moving the table files between the two programs, without windows: the manager's copy of its
// tables (and settings) into a directory for the capture station or a late-registration computer,
// and the capture station's replacement of its table copies from such a directory. Both take the
// files by group:
//
//   participants  Teilnehmer.dbf, .dbt, .mdx   all three must exist in the source; they change in
//                                                the target all together or not at all
//   categories    Kategorien.dbf               when it exists in the source
//   settings      Quorvel.ini                  the manager's copy only; silent when it works
//
// Names match without regard to letter case in both directories: a source file is taken as it is
// spelt there, and it replaces a target of the same name in whatever case the target has. Every
// group is copied through temporary files and renamed into place (text::copyFilesAtomically): a
// failure leaves that group's old files in the target whole, and the later groups are still tried.
// A copy killed midway leaves the participant group's marker in the target (text/dateigruppe.h);
// the next copy into it, and the next start of either program there, settle it first, so the
// target holds its old group again, or the new one when that was already whole, and no hidden
// leftovers.
//
// The caller closes its tables before and opens them again after, shows a wait panel around the
// call, and shows the messages returned, in their order (ui::zeigen).
#include "platform/text/dateigruppe.h"
#include "platform/text/fehler.h"

#include <QString>

namespace datenbankkopie {

// The participant group is asked for by the file the operator chose: its name (its directory does
// not count) holds "Teilnehmer", letter case ignored. A folder "Teilnehmer-Backup" with the
// category file chosen in it asks for the categories only; a chosen "teilnehmer.dbf" asks for the
// participants.
bool teilnehmerGewaehlt(const QString& gewaehlteDatei);
// The same for the category table ("Kategorien" in the chosen file's name): only then is a missing
// category file reported.
bool kategorienGewaehlt(const QString& gewaehlteDatei);

// The manager's copy from its data directory into ziel: participants, categories, settings. The
// data directory itself as target (under any spelling of it) is refused and nothing is copied.
// io makes the file operations (tests make one fail, or end the process at a chosen one).
plat::Meldungen kopieren(const QString& datenverzeichnis, const QString& ziel,
                         const text::Dateizugriff& io = text::Dateizugriff::system());

// The capture station's replacement of the table copies in its data directory from the directory
// of the file the operator chose: the participant group when the chosen file asks for it, then the
// category table whenever the source has one. The data directory itself as source is refused.
plat::Meldungen ersetzen(const QString& gewaehlteDatei, const QString& datenverzeichnis,
                         const text::Dateizugriff& io = text::Dateizugriff::system());

// What a copy or replacement into verzeichnis, killed midway, left there is settled, as the next
// copy does before it copies: every pending group (text::gruppenAbschliessen), then the hidden
// files an earlier version left. The capture station calls it at its start, so that its tables
// are whole before it opens them, and shows the lines it returns (one per group settled).
plat::Meldungen resteAufraeumen(const QString& verzeichnis,
                                const text::Dateizugriff& io = text::Dateizugriff::system());

// The temporary files that a write of the table at dbf (its .DBF, .DBT and .MDX), killed midway,
// left beside it. Only while the caller holds the table's lock, so that no write of it is at work.
void tabellenresteEntfernen(const QString& dbf);

} // namespace datenbankkopie
