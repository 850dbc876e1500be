/*
 * Reads the header and field descriptors of a DBF file into a Layout and converts numbers and text
 * between record bytes and C++ values. readLayout checks the version byte, then readDescriptors
 * fills the field lists and the record count and tests them against the record length and the file
 * size. Contradictions end in throwDamaged, so they reach the caller as a TableError. No state is
 * shared between the functions; the code page stored in the Layout selects the codec for
 * decodeText and encodeText.
 */
#include "platform/table/dbf.h"

#include "platform/text/cp1252.h"

#include <QDate>
#include <QStringDecoder>
#include <QStringEncoder>

#include <charconv>
#include <cmath>

namespace tbl {

void putHeaderDate(uchar* p) {
    const QDate today = QDate::currentDate();
    // One byte holds the years since 1900: 2024 is stored as 124, and the range ends at 2155.
    p[0] = uchar(today.year() - 1900);
    p[1] = uchar(today.month());
    p[2] = uchar(today.day());
}

void throwDamaged(const QString& tableName, const QString& detail) {
    throw TableError(QStringLiteral("Die Tabelle %1 ist beschädigt: %2").arg(tableName, detail));
}

Num parseNumber(const char* p, int n, double& out) {
    int b = 0;
    while (b < n && p[b] == ' ')
        ++b;
    // Trimming does not know about b: a field of blanks gives n = 0 while b has reached the full
    // width, hence the test for b >= n.
    n = trimmedLength(p, n);
    if (b >= n) return Num::Null;
    // A field of asterisks is dBase's overflow mark and shapelib's "no value": no number either way.
    if (std::all_of(p + b, p + n, [](char c) { return c == '*'; })) return Num::Null;
    const char* s = p + b;
    const char* e = p + n;
    // from_chars accepts a minus sign but no leading plus.
    if (*s == '+') ++s;
    char tmp[64];
    // The comma is replaced in a copy, so the record bytes stay untouched. Text with both signs,
    // such as "1.234,5", is not converted; parsing then stops at the comma and the result is Bad.
    if (e - s < qsizetype(sizeof tmp) && std::memchr(s, ',', size_t(e - s)) &&
        !std::memchr(s, '.', size_t(e - s))) {
        // A decimal comma typed by a user.
        std::memcpy(tmp, s, size_t(e - s));
        std::replace(tmp, tmp + (e - s), ',', '.');
        e = tmp + (e - s);
        s = tmp;
    }
    const auto r = std::from_chars(s, e, out, std::chars_format::general);
    // from_chars is content with a valid beginning, so "12x" is caught only by comparing the end
    // pointer. It also reads "inf" and "nan", which isfinite turns away. After Bad, out may
    // already have been overwritten.
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(out)) return Num::Bad;
    return Num::Ok;
}

// Right-justified in width bytes; false when the value does not fit.
bool formatNumber(double v, int width, int decimals, char* out) {
    if (!std::isfinite(v)) return false;
    if (v == 0) v = 0; // no "-0"
    // In fixed notation the largest double has 309 digits before the point. If the decimals no
    // longer fit, to_chars reports an error and the function returns false.
    char tmp[400];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return false;
    int len = int(r.ptr - tmp);
    // With 0 decimals, -0.4 comes out as "-0"; the sign is dropped here.
    if (len == 2 && tmp[0] == '-' && tmp[1] == '0') { // rounded to zero
        tmp[0] = '0';
        len = 1;
    }
    if (len > width) return false;
    std::memset(out, ' ', size_t(width - len));
    std::memcpy(out + (width - len), tmp, size_t(len));
    return true;
}

// Works on the integer's digits without going through a double, which would lose digits beyond
// 2^53. With width 8 and 2 decimals, 12 becomes three blanks and "12.00". At most 20 decimals are
// accepted, which keeps the text within tmp.
bool formatInteger(qint64 v, int width, int decimals, char* out) {
    char tmp[64];
    auto r = std::to_chars(tmp, tmp + 40, v);
    int len = int(r.ptr - tmp);
    if (decimals > 0) {
        if (decimals > 20) return false;
        tmp[len++] = '.';
        for (int i = 0; i < decimals; ++i)
            tmp[len++] = '0';
    }
    if (len > width) return false;
    std::memset(out, ' ', size_t(width - len));
    std::memcpy(out + (width - len), tmp, size_t(len));
    return true;
}

QString shortestNumber(double v) {
    char tmp[64];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    return QString::fromLatin1(tmp, int(r.ptr - tmp));
}

QString Layout::decodeText(const QByteArray& b) const {
    if (dosCodePage.isEmpty()) return text::fromCp1252(b);
    QStringDecoder dec(dosCodePage.constData());
    // Whether Qt knows the DOS code page depends on its build; without a codec the bytes are read
    // as Windows-1252.
    return dec.isValid() ? QString(dec(b)) : text::fromCp1252(b);
}

QByteArray Layout::encodeText(const QString& s) const {
    if (dosCodePage.isEmpty()) return text::toCp1252(s);
    QStringEncoder enc(dosCodePage.constData(), QStringConverter::Flag::Default);
    return enc.isValid() ? QByteArray(enc(s)) : text::toCp1252(s);
}

namespace {

// Needs at least the 32 header bytes in head, since they are read at fixed offsets. Sets count and
// fills defs and infos in parallel, one entry per field at the same index.
void readDescriptors(const QByteArray& head, quint64 fileSize, const QString& tableName, quint32& count,
                     Layout& layout, bool salvage) {
    auto damaged = [&](const QString& detail) { throwDamaged(tableName, detail); };
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    count = get32(h + 4);
    layout.dosCodePage = h[29] == 0x01   ? QByteArray("IBM437")
                         : h[29] == 0x02 ? QByteArray("IBM850")
                                         : QByteArray();
    layout.headerLen = get16(h + 8);
    layout.recLen = get16(h + 10);
    layout.mdxFlag = h[28] == 1;
    // The smallest header is 65 bytes: 32 for the file, 32 for one field and the terminator.
    if (layout.headerLen < 32 + 32 + 1 || layout.headerLen > fileSize)
        damaged(QStringLiteral("der Dateikopf ist ungültig."));
    if (layout.recLen < 2) damaged(QStringLiteral("die Satzlänge ist ungültig."));

    layout.defs.clear();
    layout.infos.clear();
    // Offsets start at 1 because byte 0 of a record is the deletion flag.
    int offset = 1;
    int extended = 1; // the same with the decimals byte read as the high byte of long text fields
    std::vector<FieldInfo> alt;
    quint32 p = 32;
    for (; p + 32 <= layout.headerLen && p + 32 <= quint32(head.size()); p += 32) {
        if (h[p] == 0x0D) break;
        if (layout.defs.size() >= size_t(MaxFields)) damaged(QStringLiteral("zu viele Felder."));
        const uchar* d = h + p;
        int nameLen = 0;
        // A name that uses all 11 bytes has no closing NUL, so the length is bounded here.
        while (nameLen < 11 && d[nameLen] != 0)
            ++nameLen;
        FieldDef def;
        def.name = QString::fromLatin1(reinterpret_cast<const char*>(d), nameLen).trimmed().toUpper();
        const char t = char(d[11]);
        if (!((t >= 'A' && t <= 'Z') || t == '@' || t == '+'))
            damaged(QStringLiteral("eine Feldbeschreibung ist ungültig."));
        def.length = d[16];
        def.decimals = d[17];
        FieldInfo info;
        info.rawType = t;
        info.length = def.length;
        info.offset = offset;
        switch (t) {
        case 'C':
            def.type = FieldType::Character;
            def.decimals = 0;
            break;
        case 'N':
            def.type = FieldType::Numeric;
            break;
        case 'F':
            def.type = FieldType::Float;
            break;
        case 'L':
            def.type = FieldType::Logical;
            break;
        case 'D':
            def.type = FieldType::Date;
            break;
        case 'M':
            def.type = FieldType::Memo;
            // Only a 10-byte reference is handled as a memo; an M field of another length is shown
            // as text and not written.
            info.memo = def.length == 10;
            info.writable = info.memo;
            if (!info.memo) def.type = FieldType::Character;
            break;
        default: // other tools' types are shown as text and never written
            def.type = FieldType::Character;
            info.writable = false;
            break;
        }
        if (def.name.isEmpty() || def.length == 0)
            damaged(QStringLiteral("eine Feldbeschreibung ist ungültig."));
        FieldInfo x = info;
        x.offset = extended;
        // For a C field with the bytes 44 and 1, the plain reading gives length 44 and this one 44
        // + 256 = 300. Both readings are collected until the record length can decide between
        // them.
        x.length = t == 'C' ? d[16] + 256 * d[17] : d[16];
        alt.push_back(x);
        offset += info.length;
        extended += x.length;
        layout.defs.push_back(def);
        layout.infos.push_back(info);
    }
    if (layout.defs.empty()) damaged(QStringLiteral("die Tabelle hat keine Felder."));
    // p stands where the loop ended. If the header still has bytes there, they must begin with the
    // terminator.
    if (p < quint32(head.size()) && p < layout.headerLen && h[p] != 0x0D)
        damaged(QStringLiteral("das Ende der Feldbeschreibungen fehlt."));
    // The record length decides. With the single C field above, the plain sum is 45 and the
    // extended one 301; a record length of 301 selects the long reading. A record longer than its
    // fields is accepted, a shorter one is not.
    if (quint32(offset) != layout.recLen && quint32(extended) == layout.recLen) {
        layout.infos = alt; // long text fields of Clipper and FoxPro
        for (size_t i = 0; i < layout.infos.size(); ++i)
            layout.defs[i].length = layout.infos[i].length;
    } else if (quint32(offset) > layout.recLen) {
        damaged(QStringLiteral("die Satzlänge passt nicht zu den Feldern."));
    }
    // Must run before the check below, which then passes with the reduced count. With a 65-byte
    // header, 11-byte records and a 120-byte file, a count of 10 becomes 55 / 11 = 5. The earlier
    // checks keep the subtraction from going negative and the divisor from being zero; the 64-bit
    // product cannot overflow.
    if (quint64(layout.headerLen) + quint64(count) * layout.recLen > fileSize && salvage)
        count = quint32((fileSize - layout.headerLen) / layout.recLen);
    if (quint64(layout.headerLen) + quint64(count) * layout.recLen > fileSize)
        damaged(QStringLiteral("die Datei ist kürzer, als ihr Kopf angibt (%1 Datensätze).").arg(count));
}

} // namespace

Layout readLayout(const QByteArray& head, quint64 fileSize, const QString& tableName, quint32& count,
                  bool salvage) {
    Layout layout;
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    const quint8 version = h[0];
    layout.version = version;
    // The version byte alone does not tell the layout (Perl XBase labels dBase IV tables 0x84, like
    // dBase 7); the descriptors decide: dBase 7's 48-byte descriptors never parse as 32-byte ones.
    const bool maybeLevel7 = (version & 0x07) == 0x04;
    // Only the low three bits are compared for the first two groups, so 0x83 passes just as 0x03
    // does.
    const bool knownVersion = (version & 0x07) == 0x03 || maybeLevel7 || version == 0x30 || version == 0x31 ||
                              version == 0x32 || version == 0xF5 || version == 0x02;
    if (!knownVersion)
        throwDamaged(
            tableName,
            QStringLiteral("keine dBase-Tabelle (Kennung %1).").arg(int(version), 2, 16, QLatin1Char('0')));
    try {
        readDescriptors(head, fileSize, tableName, count, layout, salvage);
    } catch (const TableError&) {
        // Reached only when the descriptors did not parse; a 0x84 table with 32-byte descriptors
        // returns its layout normally.
        if (maybeLevel7)
            throwDamaged(tableName, QStringLiteral("Tabellen im Format dBase 7 werden nicht unterstützt."));
        throw;
    }
    return layout;
}

} // namespace tbl
