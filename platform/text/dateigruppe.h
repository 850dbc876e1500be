#pragma once
// Groups of files that change all together or not at all: a table's .DBF, .DBT and .MDX must never
// come from two different copies, or its records point into another memo file. The manager's
// database copy, the capture station's table replacement and the repair replace their groups here,
// and every start of either program settles here what a killed one left.
//
// Replacing a group (gruppeErsetzen, copyFilesAtomically), the one way:
//   1. every new file is written in full beside its target (or, for the repair, in its work folder
//      on the same file system) and synced, with its directory;
//   2. the group's intent is recorded in a marker ".<first target>.gruppe~" beside the first
//      target, written as every file is replaced (its own temporary ".<first target>.gruppe.neu~",
//      synced, renamed, directory synced). It names, relative to its directory, each new file, its
//      target and the spare name ".<target>.alt~" (".alt1~", ...) the old target moves to, and the
//      size and checksum of each new file. The replacing process holds a lock (flock) on it;
//   3. file by file, the old target moves to its spare name and the new file onto the target;
//   4. the directory is synced, the old files and then the marker are removed, the directory
//      synced again.
// A failure at any step in 3 puts the old files back from their spare names and removes the new
// ones. A kill at any step leaves a marker (or, before step 2, only new files under names that
// nothing else uses). Whoever finds an unlocked marker settles it (gruppenAbschliessen): when every
// new file is whole (found under its own name or already on its target, with the size and
// checksum the marker gives), the group is completed; otherwise every old target comes back. Either
// way the marker goes last. Until then nothing the marker names is removed by any clean-up.
//
// A group of one file needs no marker: its new file is renamed onto the target in one step.
#include "platform/text/datei.h"
#include "platform/text/fehler.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace text {

// One member of a group: the new file, written in full on the target's file system, and the
// target it replaces (which need not exist yet).
struct Gruppendatei {
    QString neu;
    QString ziel;
};

enum class Gruppenausgang {
    Ersetzt,      // every target holds its new file
    Unveraendert, // every target is as it was; what is left of the new files is the caller's
    Offen         // putting the old files back failed too: the marker stays for the next start
};

// Replaces the targets of `dateien` by their new files as above. `was` says what the group is, for
// the line a later settling reports ("Eine unterbrochene Kopie der Teilnehmertabelle"). On failure
// *error gets the reason in German, naming the file. The new files are read once for their
// checksums and synced. A replacement (of a group or of one file) refuses to start while a target
// of it belongs to a group still pending.
Gruppenausgang gruppeErsetzen(const std::vector<Gruppendatei>& dateien, const QString& was, QString* error,
                              const Dateizugriff& io = Dateizugriff::system());

// Settles every unlocked marker in verzeichnis (step by step as above, through io), and removes
// the temporary markers a kill left before step 2. Returns one line per group: an information
// "<was> wurde abgeschlossen." or "<was> wurde zurückgenommen; die vorherigen Dateien gelten
// wieder.", or an error when a step was refused (the marker then stays for the next try).
plat::Meldungen gruppenAbschliessen(const QString& verzeichnis,
                                    const Dateizugriff& io = Dateizugriff::system());

// Whether a marker still pending in ziel's folder names ziel (in any letter case) as a target:
// the file may then belong to a half-replaced group, and nothing should open it.
bool ersetzungOffen(const QString& ziel);

// The files that markers still pending in verzeichnis need (absolute paths): new files and old
// files kept aside. No clean-up may remove them, nor a folder that holds one.
QStringList offeneGruppendateien(const QString& verzeichnis);

// Copies a group of files (source, target) so that the targets change all or none: every source
// goes to its temporary file beside its target first (temporaerName, written and synced), then the
// group is replaced as above. Targets that cannot be replaced (a directory, or a file marked
// read-only) are refused before anything is written. Returns false with a German reason naming the
// file in *error when no target has changed; *offen (when given) tells that the old files could
// not all be put back and the next start settles them.
bool copyFilesAtomically(const std::vector<std::pair<QString, QString>>& files, QString* error = nullptr,
                         const Dateizugriff& io = Dateizugriff::system(), const QString& was = QString(),
                         bool* offen = nullptr);
// A group of one.
bool copyFileAtomically(const QString& source, const QString& target, QString* error = nullptr);

// Settles a group copy onto the files `namen` of `verzeichnis` that a killed process of an earlier
// version (which kept no marker) left halfway, and a single copy's temporary file. Names match
// without regard to letter case, as the copy resolves them. While any temporary file of the group
// is left, the copy was killed before its group was whole: every kept old target ".<name>.alt~"
// goes back onto its name, so the group is the old one again. Without temporary files every
// target was in place: the kept old targets go, except one whose target is missing, which goes
// back. Then the temporary files go. Files a pending marker names are never touched. Best effort:
// a step the system refuses leaves one line on stderr, and the copy that follows reports its own
// failure.
void unterbrocheneKopieAufraeumen(const QString& verzeichnis, const QStringList& namen);

// Removes the atomic writer's temporary files of ziel (".<name>.neu~", ".<name>.neu<n>~", the name
// in any letter case) that a killed write left, except those a pending marker names. Only for a
// caller that knows no writer of ziel is at work (it holds the file's lock). Best effort, with a
// trace line for a refused removal.
void temporaereDateienEntfernen(const QString& ziel);

// The checksum the marker keeps of each new file: 64 bits over the bytes, the same on every
// machine, to tell a file's new content from its old (no protection against anyone forging it).
class Pruefsumme {
public:
    void hinzu(const char* daten, size_t n);
    quint64 wert() const;

private:
    quint64 m_h = 0x27D4EB2F165667C5ull;
    quint64 m_laenge = 0;
    unsigned char m_rest[8] = {};
    size_t m_restN = 0;
};

} // namespace text
