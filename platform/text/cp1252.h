#pragma once
// Windows-1252 text, and text files as the programs keep them: Windows-1252 with CR LF line ends
// when written; UTF-8 or Windows-1252 and any line end accepted when read.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace text {

QByteArray toCp1252(const QString& s); // characters outside the code page become '?'
QString fromCp1252(const QByteArray& bytes);
// UTF-8 when the bytes are valid UTF-8 (a BOM is dropped), else Windows-1252.
QString decode(const QByteArray& bytes);
// The bytes are valid UTF-8 (strict: no overlong forms, no surrogates, nothing above U+10FFFF), so
// decode() reads them as UTF-8. Plain ASCII is valid UTF-8 too.
bool istUtf8(const QByteArray& bytes);
// Splits decoded file text into lines; accepts CR LF, LF and CR; a final line end adds no empty line.
QStringList splitLines(const QString& text);
// Joins lines, each followed by CR LF, and encodes them as Windows-1252.
QByteArray encodeLines(const QStringList& lines);

// Syncs the directory that holds path, so that a rename or a new file in it survives a power loss.
// Best effort: a directory that cannot be opened or synced (some file systems refuse) is passed over.
void syncDirectoryOf(const QString& path);

// Writes a whole file through a temp file in the same directory, fdatasync and rename, so that the
// old file stays whole when anything fails. Returns false (and leaves the old file) on failure;
// *error gets the system's reason.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Copies a group of files (source, target) so that the targets change all or none: the capture
// station and a late-registration computer must never find a participant table whose .DBF, .DBT
// and .MDX come from different copies.
//
// Every source goes to a temporary name ".<name>.neu~" beside its target first (written and
// synced); only when all are there do the targets change, each old target kept under a spare name
// ".<name>.alt~" until the whole group is in place. A failure at any step puts the old targets
// back and removes every temporary file. Targets that cannot be replaced (a directory, or a file
// marked read-only) are refused before anything is written. Returns false with a German reason in
// *error when no target has changed.
using Rename = std::function<bool(const QString& from, const QString& to)>; // rename(2) by default
bool copyFilesAtomically(const std::vector<std::pair<QString, QString>>& files, QString* error = nullptr,
                         const Rename& rename = {}); // a test puts a failing rename in
// A group of one.
bool copyFileAtomically(const QString& source, const QString& target, QString* error = nullptr);
// Removes the temporary copies ".<name>.neu~" beside target that a copy killed midway left. They
// are only ever copies of a source that still exists, so nothing is lost; the kept old target
// ".<name>.alt~" may be the only copy of it and is left alone. A command calls it before it copies
// to the same target again.
void removeLeftoverCopies(const QString& target);

// Two paths name the same directory, by what they are, not how they are spelled: a trailing slash,
// a symbolic link or another letter case of the same directory still count as the same.
bool sameDirectory(const QString& a, const QString& b);

} // namespace text
