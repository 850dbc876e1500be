#pragma once
// Windows-1252 text, and text files as the programs keep them: Windows-1252 with CR LF line ends
// when written; UTF-8 or Windows-1252 and any line end accepted when read.
#include <QByteArray>
#include <QString>
#include <QStringList>

// The file functions lived here once; their callers still find them through this header.
#include "platform/text/datei.h"

namespace text {

QByteArray toCp1252(const QString& s); // characters outside the code page become '?'
QString fromCp1252(const QByteArray& bytes);
// Whether s, stored in a Windows-1252 text field, reads back as nothing a reader could find or
// print: what the code page holds of it, up to the first NUL (readers of the table stop there),
// with blanks, control characters (0x01-0x1F, 0x7F, the C1 range) and the soft hyphen counted as
// nothing. "\0Meier", "\x01", "\x7f" and "\u00AD" read back empty; "Ma\u00ADier" does not.
bool liestSichLeer(const QString& s);
// UTF-8 when the bytes are valid UTF-8 (a BOM is dropped), else Windows-1252.
QString decode(const QByteArray& bytes);
// The bytes are valid UTF-8 (strict: no overlong forms, no surrogates, nothing above U+10FFFF), so
// decode() reads them as UTF-8. Plain ASCII is valid UTF-8 too.
bool istUtf8(const QByteArray& bytes);
// Splits decoded file text into lines; accepts CR LF, LF and CR; a final line end adds no empty line.
QStringList splitLines(const QString& text);
// Joins lines, each followed by CR LF, and encodes them as Windows-1252.
QByteArray encodeLines(const QStringList& lines);

} // namespace text
