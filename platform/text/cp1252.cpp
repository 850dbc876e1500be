/*
 * Converts text between QString and Windows-1252 bytes, and chooses between UTF-8 and Windows-1252
 * for bytes of unknown encoding. Both directions share one table for 0x80..0x9F: decoding indexes
 * it, encoding searches it, so they cannot drift apart. Every byte has a decoding, which is why
 * Windows-1252 can be the fallback when the strict UTF-8 check fails. Encoding can lose
 * characters. The line functions sit on top: splitting expects text already decoded, joining
 * encodes each line itself.
 */
#include "platform/text/cp1252.h"

#include <algorithm>

namespace text {

namespace {

// 0x80..0x9F of Windows-1252. The five bytes the code page leaves undefined map to the C1 control
// character of the same value, as Windows does, so that every byte survives a round trip.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char encodeChar(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        // Bounds for the second byte only, narrowed below for four lead bytes. E0 80 80 fails
        // because 0x80 lies under the 0xA0 that E0 demands; later bytes need just 0x80..0xBF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            len = 1;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 2;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else
            return false;
        // The last byte needed is at i + len, so a sequence cut off by the end is refused before p
        // is read past it: E2 82 alone gives 0 + 2 >= 2.
        if (i + len >= n) return false;
        for (int k = 1; k <= len; ++k) {
            const unsigned char b = p[i + k];
            if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return false;
        }
        i += len + 1;
    }
    return true;
}

} // namespace

QByteArray toCp1252(const QString& s) {
    QByteArray out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // A surrogate pair is one character outside the code page: one '?'.
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ++i;
        // For a pair, c is still the high surrogate, which the table lacks, hence the single '?'.
        out.append(encodeChar(c.unicode()));
    }
    return out;
}

bool liestSichLeer(const QString& s) {
    QByteArray b = toCp1252(s);
    if (const qsizetype nul = b.indexOf('\0'); nul >= 0) b.truncate(nul);
    const QString gelesen = fromCp1252(b);
    // A character outside the code page has become '?' by now and counts as visible. An empty
    // string passes, since all_of holds over nothing.
    return std::all_of(gelesen.cbegin(), gelesen.cend(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
}

QString fromCp1252(const QByteArray& bytes) {
    QString out;
    out.resize(bytes.size());
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

bool istUtf8(const QByteArray& bytes) {
    return isValidUtf8(bytes);
}

QString decode(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        const QByteArray rest = bytes.mid(3);
        // If the rest is not UTF-8, the three BOM bytes are kept and decoded as ordinary
        // characters.
        return isValidUtf8(rest) ? QString::fromUtf8(rest) : fromCp1252(bytes);
    }
    return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : fromCp1252(bytes);
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            // CR LF must be consumed as one end, or each such line would be followed by an empty
            // one.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    // "a\n" leaves start equal to n and adds nothing, while "a\n\nb" gives "a", "" and "b".
    if (start < n) lines.append(text.mid(start));
    return lines;
}

QByteArray encodeLines(const QStringList& lines) {
    QByteArray out;
    for (const QString& line : lines) {
        out.append(toCp1252(line));
        out.append("\r\n", 2);
    }
    return out;
}

} // namespace text
