#pragma once
// The .DBF layout: the file header, the field descriptors, the bytes of a record and the numbers
// in them. Internal to the table engine; nothing here knows about cursors, indexes or memo text.
//
// File: a 32-byte header (version, date of the last change, record count, header and record
// length, production-index flag, language driver), then one 32-byte descriptor per field, 0x0D,
// and the records of recordLength bytes each (byte 0 is the deletion flag, '*' when deleted),
// ended by 0x1A. Numbers are text in the record, right-justified; a blank field has no value.
#include "platform/table/littleendian.h"
#include "platform/table/table_types.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tbl {

constexpr int MaxFields = 255;

// Today's date in the header's three bytes (years since 1900, month, day).
void putHeaderDate(uchar* p);

// The length of a field's text without trailing blanks (and NULs, which other tools pad with).
inline int trimmedLength(const char* p, int n) {
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        --n;
    return n;
}

// memcmp, then the shorter text first.
inline int compareBytes(const char* a, int na, const char* b, int nb) {
    const int c = std::memcmp(a, b, size_t(std::min(na, nb)));
    if (c != 0) return c;
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

// --- numbers in record bytes -------------------------------------------------------------------
// Read and written without the C library's locale: Qt sets LC_NUMERIC from the environment, and a
// German locale would turn the decimal point into a comma.
enum class Num { Null, Ok, Bad };
// Blank (or dBase's overflow mark of asterisks) is Null; a decimal comma is accepted.
Num parseNumber(const char* p, int n, double& out);
// Right-justified in width bytes; false when the value does not fit.
bool formatNumber(double v, int width, int decimals, char* out);
bool formatInteger(qint64 v, int width, int decimals, char* out);
// The shortest text that reads back as v, in C locale ("12", "0.999999").
QString shortestNumber(double v);

// --- fields ------------------------------------------------------------------------------------

// Where a field lies in the record and how it is stored, beside its public FieldDef.
struct FieldInfo {
    char rawType = 'C';
    int offset = 0; // in the record, the deletion flag at 0
    int length = 0;
    bool memo = false;    // M with a 10-digit block reference
    bool writable = true; // a type we know how to store
};

// What the header and the descriptors say, read at open. Only mdxFlag changes while the table is
// open (when the last tag goes or the first comes).
struct Layout {
    quint8 version = 0x03;
    bool mdxFlag = false; // byte 28: the table has a production index
    quint32 headerLen = 0;
    quint32 recLen = 0;
    std::vector<FieldDef> defs;
    std::vector<FieldInfo> infos;
    // Text of tables that declare a DOS code page (language driver 0x01, 0x02) goes through Qt's
    // codecs; everything else is Windows-1252, which is what this engine writes.
    QByteArray dosCodePage;

    QString decodeText(const QByteArray& b) const;
    QByteArray encodeText(const QString& s) const;
    // -1 when unknown; names ignore case.
    int fieldIndex(const QString& name) const {
        // Callers mostly write the name as the table does: that costs a length check a field.
        for (size_t i = 0; i < defs.size(); ++i)
            if (defs[i].name == name) return int(i);
        for (size_t i = 0; i < defs.size(); ++i)
            if (defs[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
        return -1;
    }
    bool hasMemo() const {
        return std::any_of(infos.begin(), infos.end(), [](const FieldInfo& i) { return i.memo; });
    }
};

// "Die Tabelle ... ist beschädigt: detail"
[[noreturn]] void throwDamaged(const QString& tableName, const QString& detail);

// The layout and the record count of a table from the first bytes of its file (head: the header
// and the descriptors, as far as the file has them) and the file's size. A file that is not a
// table this engine can read is a TableError naming tableName.
// salvage: a record count beyond the file's end is cut to the whole records there instead of
// refusing the table (the repair reads what is left of a table cut short).
Layout readLayout(const QByteArray& head, quint64 fileSize, const QString& tableName, quint32& count,
                  bool salvage = false);

// The bytes a header can take at most: 32 + 255 fields x 32 + terminator (plus Visual FoxPro's
// backlink).
constexpr int MaxHeaderBytes = 32 + 32 * (MaxFields + 1) + 1 + 263;

} // namespace tbl
