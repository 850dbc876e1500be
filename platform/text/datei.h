#pragma once
// Whole files as both programs read and write them: one reader of a file the user chose (or the
// program keeps), one writer that replaces a file in a single step, one all-or-none copy of a
// group of files (dateigruppe.h). Every failure comes back with the system's reason in German
// (text::systemFehler); nothing here shows a window.
//
// Replacing a file, the one way (writeFileAtomically, the table engine's tbl::writeAtomically, and
// each file of a group copy):
//   1. a temporary file is created beside the target, exclusively (O_EXCL: a file of that name
//      that is already there, a leftover or another writer's, is never written into), under
//      temporaerName(target);
//   2. it gets the mode of the file it replaces (a new file: 0666 less the umask);
//   3. the bytes go in, the file is synced (fdatasync) and closed;
//   4. it is renamed onto the target, and the directory is synced, so the rename survives a
//      power loss.
// A failure at any step removes the temporary file and leaves the target as it was. A reader
// therefore sees the old file or the new one, never a part. Only a killed process can leave a
// temporary file behind: its name matches temporaerMuster(target), so the next run can find it
// (temporaereDateienEntfernen, unterbrocheneKopieAufraeumen).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace text {

// The system calls a file write makes, gathered in one replaceable object so that a test can make
// a write, a sync or a rename fail at a chosen moment. The table engine keeps its tables' calls
// in the same object (tbl::FileAccess). Reading the mode of a file (stat) and setting it on the
// new one (fchmod) stay direct: a refused fchmod only costs the old mode, never the content.
struct Dateizugriff {
    std::function<int(const char* path, int flags, mode_t mode)> open;
    std::function<int(int fd)> close;
    std::function<ssize_t(int fd, void* buf, size_t n, off_t offset)> pread;
    std::function<ssize_t(int fd, const void* buf, size_t n, off_t offset)> pwrite;
    std::function<int(int fd)> fdatasync;
    std::function<int(int fd)> fsync; // directories, after a rename
    std::function<int(int fd, off_t length)> ftruncate;
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(const char* path)> unlink;
    // The step, in nanoseconds, at which the file system that holds fd keeps file times: 2 s on
    // FAT and exFAT (and on a FUSE mount, whose real file system is unknown), else 1. A file
    // system that keeps only whole seconds under another name shows it in its times (the table
    // engine looks there too). Unset counts as 1. A test fakes a coarse clock with it.
    std::function<qint64(int fd)> zeitraster;

    // The real calls. The object lives as long as the program.
    static const Dateizugriff& system();
};

// Writes all n bytes of data through schreib, one write(2) or pwrite(2) call: schreib(p, k, bisher)
// writes up to k bytes from p, the part that begins bisher bytes into data, and returns how many it
// wrote, or -1 with errno. A short write goes on where it stopped and EINTR repeats the call; a
// write that takes nothing (0) means a medium that takes nothing more: ENOSPC, "Der Datenträger
// ist voll." Returns 0, or the errno of the failed call, taken before anything can change it. Every
// write loop of both programs is this one.
template <class Schreib> int allesSchreiben(const void* daten, size_t n, Schreib&& schreib) {
    const char* p = static_cast<const char*>(daten);
    for (size_t bisher = 0; bisher < n;) {
        const ssize_t w = schreib(p + bisher, n - bisher, bisher);
        if (w < 0) {
            const int err = errno;
            if (err == EINTR) continue;
            return err;
        }
        if (w == 0) return ENOSPC;
        bisher += size_t(w);
    }
    return 0;
}

// --- reading ----------------------------------------------------------------------------------

// The whole content of the file at pfad. Both the open and every read are checked: a file that
// cannot be opened, a directory, or a read that fails midway gives no content, never a part of
// it. On failure: std::nullopt, and *grund gets the reason in German (without the file's name).
std::optional<QByteArray> dateiLesen(const QString& pfad, QString* grund);
// The same through the given calls (the table engine reads its index file so).
std::optional<QByteArray> dateiLesen(const Dateizugriff& io, const QString& pfad, QString* grund);

// The same for a command, which shows the error box: plat::Fehler "Die Datei <pfad> kann nicht
// geöffnet werden:\r<reason>" when the open fails (a directory counts as such), "... kann nicht
// gelesen werden:\r<reason>" when a read fails.
QByteArray dateiLesen(const QString& pfad);

// --- replacing --------------------------------------------------------------------------------

// The temporary file of a write or copy onto ziel, beside it (same file system, so the rename is
// atomic): ".<name>.neu~" ("Lauf.txt" gives ".Lauf.txt.neu~"); when that is taken, the attempt
// number follows "neu": ".Lauf.txt.neu1~", ".Lauf.txt.neu2~", ...
QString temporaerName(const QString& ziel, int versuch = 0);
// The name pattern of every temporary file of ziel, for QDir::entryList: ".<name>.neu*~".
QString temporaerMuster(const QString& ziel);
// A hidden name beside ziel of the given kind: ".<name>.<art>~", from the second attempt on with its
// number after art (".<name>.<art>1~"). temporaerName is the kind "neu"; a group replacement keeps
// an old target under "alt" and its marker under "gruppe" (dateigruppe.h).
QString nameDaneben(const QString& ziel, const QString& art, int versuch = 0);

// Creates a new temporary file for ziel under temporaerName() (exclusively, with the mode of ziel
// when it exists). Returns the open descriptor and sets *pfad; -1 with errno on failure. For a
// writer that fills the file itself and renames it in its own way.
int temporaereDateiAnlegen(const QString& ziel, QString* pfad,
                           const Dateizugriff& io = Dateizugriff::system());
// Syncs (fdatasync) and closes a temporary file that is written in full. On failure the file is
// removed and false returned, errno the reason.
bool temporaereDateiAbschliessen(const Dateizugriff& io, int fd, const QString& pfad);

// Syncs the directory that holds path, so that a rename or a new file in it survives a power loss.
// Best effort: a directory that cannot be opened or synced (some file systems refuse) is passed over.
void syncDirectoryOf(const QString& path, const Dateizugriff& io = Dateizugriff::system());

// Writes a whole file in the one way above. Returns false and leaves the old file on failure;
// *error gets the reason in German (without the file's name, which the caller's message names).
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
bool writeFileAtomically(const Dateizugriff& io, const QString& path, const QByteArray& bytes,
                         QString* error);
// The same for a file handed over in pieces: fill calls write(at, data, n) as often as it needs,
// and sequential pieces reach the file in writes of about a megabyte, so a large file never has to
// be held whole. A failed write ends fill and gives false with the reason; any exception of fill
// passes on. Either way the temporary file is removed and the old file stays.
using Stueckschreiber = std::function<void(quint64 at, const char* data, size_t n)>;
bool writeFileAtomically(const Dateizugriff& io, const QString& path,
                         const std::function<void(const Stueckschreiber&)>& fill, QString* error);

// Two paths name the same directory, by what they are, not how they are spelled: a trailing slash,
// a symbolic link or another letter case of the same directory still count as the same.
bool sameDirectory(const QString& a, const QString& b);

} // namespace text
