// The Windows-1252/UTF-8 decoding of text files on any bytes: no crash, hang or sanitizer report.
// Valid UTF-8 decodes as UTF-8 (a BOM dropped); anything else as Windows-1252, where every byte
// survives the round trip; the lines split from the text join back to the same characters.
#include "platform/text/cp1252.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = text::decode(bytes);
    if (text::istUtf8(bytes)) {
        // The file's BOM is dropped, and a second one that a careless copy doubled.
        QByteArray ohneBom = bytes;
        for (int i = 0; i < 2 && ohneBom.startsWith("\xEF\xBB\xBF"); ++i)
            ohneBom.remove(0, 3);
        if (text.toUtf8() != ohneBom) std::abort();
    } else {
        if (text != text::fromCp1252(bytes)) std::abort();
        if (text::toCp1252(text) != bytes) std::abort();
    }
    // Lines: no line end stays inside a line, and joining them gives the text with CR LF ends.
    const QStringList zeilen = text::splitLines(text);
    QString verbunden;
    for (const QString& z : zeilen) {
        if (z.contains(QLatin1Char('\r')) || z.contains(QLatin1Char('\n'))) std::abort();
        verbunden += z;
    }
    QString ohneEnden = text;
    ohneEnden.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    if (verbunden != ohneEnden) std::abort();
    const QByteArray geschrieben = text::encodeLines(zeilen);
    if (text::splitLines(text::fromCp1252(geschrieben)).size() != zeilen.size()) std::abort();
    return 0;
}
