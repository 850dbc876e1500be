#pragma once
// The byte layout of the .MDX shared by its writer (mdx.cpp) and its readers (mdxfile.cpp): page
// and block sizes, the places of the header fields and of the fingerprint. Its numbers are read and
// written with littleendian.h. Internal to the table engine.
#include "platform/table/littleendian.h"
#include "platform/table/mdx.h"
#include "platform/table/table_types.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace tbl::mdx::format {

constexpr int PageSize = 512;
constexpr int PagesPerBlock = 2;
constexpr int BlockSize = PageSize * PagesPerBlock;
// The file header (page 0) and the tag table (47 entries from offset 544) fill pages 0-3.
constexpr int HeaderPages = 4;
constexpr int TagTableOffset = 544;
constexpr int TagEntryLength = 32;
constexpr int TagTableEntries = 48;
constexpr int MaxTags = 47;
constexpr int MaxKeyLength = 100;
constexpr int MaxExpressionLength = 220;
constexpr int NumericKeyLength = 12;
constexpr int NumericDigits = 20;
constexpr int NumericBias = 0x34;
// Deeper than any tree the page count allows with at least two children per interior node.
constexpr int MaxDepth = 40;

// The fingerprint in the unused part of the file header (see mdx.h), offsets from FpOffset.
constexpr int FpOffset = 48;
constexpr char FpMagic[4] = {'Q', 'v', 'F', 'p'};
// 3: the tag hashes cover each entry's key bytes, not only its record number.
constexpr int FpVersion = 3;
constexpr int FpValid = 5;
constexpr int FpTagCount = 6;
constexpr int FpDbfSize = 8;
constexpr int FpRecordCount = 16;
constexpr int FpHeaderLength = 20;
constexpr int FpRecordLength = 22;
constexpr int FpUpdated = 24;
constexpr int FpMtime = 28;
constexpr int FpMtimeNsec = 36;
constexpr int FpCtime = 40;
constexpr int FpCtimeNsec = 48;
constexpr int FpInode = 52;
constexpr int FpDeleted = 60;
constexpr int FpMdxSize = 64;
constexpr int FpKeyHash = 72;
constexpr int FpChecksum = 80;
constexpr int FpTagHashes = 88;
static_assert(FpOffset + FpTagHashes + 8 * MaxTags <= TagTableOffset);
// The largest window of leaves read at once.
constexpr quint32 MaxWindowBlocks = 128;

[[noreturn]] inline void damaged(const QString& detail) {
    throw TableError(QStringLiteral("Die Indexdatei (.MDX) ist beschädigt: %1").arg(detail));
}

// The checksum of a stamped file: the file header with the fingerprint (its checksum field left
// out), the tag table and the first page of every tag header.
quint64 headerChecksum(const QByteArray& head, int tagCount, const std::vector<QByteArray>& tagHeaders);
// Puts the fingerprint of stamp with the tags' order hashes into the header page(s) head.
void putStamp(QByteArray& head, const Stamp& stamp, const std::vector<quint64>& hashes, quint64 fileSize);

// The file header and the tag headers, checked the same way for a whole file in memory and for
// an open file read piece by piece. tagHeader(page) returns the tag header's first page, or an
// empty array when the page lies outside the file.
struct RawHeader {
    Header header;
    QByteArray head;
    std::vector<QByteArray> tagHeaderPages;
};
RawHeader readHeaderWith(const QByteArray& head, quint64 fileSize,
                         const std::function<QByteArray(quint32)>& tagHeader);

} // namespace tbl::mdx::format
