#pragma once
// The system calls the table engine makes on its files, gathered in one replaceable object so that
// a test can make a read, a write or a sync fail at a chosen moment and check what the engine leaves
// on disk. Every .DBF, .DBT and .MDX access that reads or changes bytes goes through it; the lock
// (flock), the mapping of the records (mmap) and fstat stay direct, as they change nothing.
//
// A table uses FileAccess::system() unless Table::setFileAccess() gave it another one. The helpers
// below retry EINTR and short transfers and turn failures into TableError with a German message.
#include "platform/text/datei.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/types.h>

namespace tbl {

// The calls themselves are platform/text's (text::Dateizugriff), so that the engine's whole-file
// writes and the programs' other file writes share one implementation and one way of failing.
using FileAccess = text::Dateizugriff;

// The reason of a failed call in German (text::systemFehler), for the messages.
QString sysError(int err);

// Reads exactly n bytes at off; TableError "Lesefehler: ..." on a failure or a short file.
void preadAll(const FileAccess& io, int fd, void* buf, size_t n, off_t off);
// Writes exactly n bytes at off; TableError naming file on a failure.
void pwriteAll(const FileAccess& io, int fd, const void* buf, size_t n, off_t off, const QString& file);
// The whole file in the one way of text::writeFileAtomically (temporary file created exclusively
// beside it, the old file's mode, synced, renamed, directory synced): a reader sees the old file
// or the new one, never a part. TableError "Die Datei <path> kann nicht geschrieben werden: <reason>".
void writeAtomically(const FileAccess& io, const QString& path, const QByteArray& bytes);
// The same for a file handed over in pieces: fill calls write(at, n bytes) as often as it needs, and
// sequential pieces reach the file in writes of about a megabyte. A failed write gives the message
// of the whole-file form; any other TableError of fill is passed on. Either way the temporary file
// is removed and the old file stays.
using PieceWriter = text::Stueckschreiber;
void writeAtomically(const FileAccess& io, const QString& path,
                     const std::function<void(const PieceWriter&)>& fill);
// The whole file, for the .MDX read in one piece. TableError when it cannot be opened or read.
QByteArray readWholeFile(const FileAccess& io, const QString& path);

} // namespace tbl
