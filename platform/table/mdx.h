#pragma once
// The dBase IV production index file (.MDX): building its bytes from sorted keys, and reading it
// back. Internal to the table engine; the cursor keeps its indexes in memory and uses this module
// to write the file on close and to check the file on open.
//
// The fingerprint: bytes 48..543 of the file header are unused by dBase and by every reader we
// know (Perl XBase reads 47 bytes, then the tag table at 544). Our files carry a marker there, and
// after a clean close a fingerprint of the .DBF state the orders were checked against (its size,
// record count, header date, modification and change times in nanoseconds, inode) with a hash of
// each tag's entries (record numbers and key bytes, in order) and a checksum of the header pages. When the
// fingerprint matches the .DBF at the next open, the orders are used as they are and read a leaf at a time.
#include "platform/table/fileaccess.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace tbl::mdx {

// One tag with its keys already sorted (ascending; equal keys by record number).
struct TagKeys {
    QString name;          // at most 10 characters
    QByteArray expression; // "NAME+VORNAME" or a field name
    char keyType = 'C';    // 'C' character (blank-padded to keyLength) or 'N' (12-byte numeric form)
    int keyLength = 0;     // 12 for 'N'
    // Key bytes (exactly keyLength), 1-based record number. A whole-file build for small tables
    // and tests: the close streams the orders of a large table through TagSource instead.
    std::vector<std::pair<QByteArray, quint32>> entries;
};

// The 12-byte dBase numeric key of a value.
QByteArray numericKey(double value);
// The value of a numeric key as numericKey() wrote it (12 bytes at key): exact for every value
// that numericKey() holds exactly. False for the zero key, which also stands for values too small
// for the form: the caller takes those from the record.
bool numericValue(const char* key, double& out);
// Orders two 12-byte numeric keys like the numbers they stand for (<0, 0, >0).
int compareNumericKeys(const QByteArray& a, const QByteArray& b);

// The state of the .DBF that an .MDX's orders were last checked against.
struct Fingerprint {
    quint64 dbfSize = 0;
    quint32 recordCount = 0;
    quint16 headerLength = 0;
    quint16 recordLength = 0;
    std::array<quint8, 3> updated{}; // header bytes 1-3
    qint64 mtimeSec = 0;
    quint32 mtimeNsec = 0;
    qint64 ctimeSec = 0;
    quint32 ctimeNsec = 0;
    quint64 inode = 0;
    bool operator==(const Fingerprint&) const = default;
};
constexpr quint32 UnknownCount = 0xFFFFFFFF;

// What the table knew about the .DBF when it wrote the fingerprint.
struct Stamp {
    Fingerprint fingerprint;
    quint32 deletedRecords = UnknownCount;
    // The sum over all records of a hash of the record's key fields and deletion flag: a session
    // that keeps it up to date tells with one pass at its close whether anybody else changed keys.
    quint64 keyHash = 0;
};

// A hash of a tag's entries in order, each its record number and its key bytes as the leaf holds
// them, kept in the fingerprint for each tag: a tree damaged behind a valid header, in a record
// number or in a key, is noticed at the latest when its last leaf is read. Entries are mixed one by
// one and added up (with their place), so the hash costs no chain of dependent multiplications.
class OrderHash {
public:
    explicit OrderHash(std::size_t entries = 0) : m_h(0xcbf29ce484222325ULL ^ entries) {}
    void add(quint32 record, const char* key, int keyLength);
    quint64 value() const { return m_h; }

private:
    quint64 m_h;
    quint64 m_place = 0;
};
quint64 orderHash(const TagKeys& tag);

// One tag to be written: its definition and its entries in key order, read one at a time, so that
// the file is written without the keys of a large table being put together first.
struct TagSource {
    QString name;
    QByteArray expression;
    char keyType = 'C';
    int keyLength = 0;
    std::size_t count = 0;
    // Entry i of the order (called once each, i ascending): writes its keyLength key bytes to key
    // and returns its record number.
    std::function<quint32(std::size_t i, char* key)> entry;
};
TagSource sourceOf(const TagKeys& tag); // refers to tag, which must outlive it

// Where the bytes of a file being written go: n bytes at offset at. Throws TableError when they
// cannot be written.
using Sink = std::function<void(quint64 at, const char* data, std::size_t n)>;

// The .MDX file for a table whose .DBF base name is dbfBaseName (e.g. "Teilnehmer"), written block
// by block to sink; with a stamp, the file carries a valid fingerprint. Each block is written once,
// the file header last; a tag that cannot be written (a bad name, key length or record number) is a
// TableError, possibly after some blocks were written.
// Returns the hash of each tag's tree as written (orderHash).
std::vector<quint64> writeStream(const Sink& sink, const QByteArray& dbfBaseName,
                                 const std::vector<TagSource>& tags, const Stamp* stamp = nullptr);
// The same file whole in memory, for small tables and for tests.
QByteArray build(const QByteArray& dbfBaseName, const std::vector<TagKeys>& tags,
                 const Stamp* stamp = nullptr);

// What a read .MDX holds: each tag's definition and its record numbers in key order.
struct TagInfo {
    QString name;
    QByteArray expression;
    char keyType = 'C';
    int keyLength = 0;
    std::vector<quint32> recordOrder;
};
// Reads a whole .MDX file. Throws tbl::TableError (German message) when it is damaged:
// bad header, page numbers outside the file, cycles; never loops forever. expectedEntries (the
// table's record count) is the room each tag's order gets before the walk.
std::vector<TagInfo> parse(const QByteArray& file, std::size_t expectedEntries = 0);

// The header pages of an .MDX and its tag headers, without the trees.
struct TagHeader {
    QString name;
    QByteArray expression;
    char keyType = 'C';
    int keyLength = 0;
    quint32 headerPage = 0;
    quint32 root = 0;
    quint32 itemLength = 0;
    quint32 keysPerBlock = 0;
};
struct Header {
    quint32 pagesPerBlock = 2;
    std::vector<TagHeader> tags;
    bool ours = false; // written by this engine (the marker is there)
    // Present when the file holds a valid fingerprint whose checksum is right.
    std::optional<Stamp> stamp;
    std::vector<quint64> tagHashes; // with the stamp, one per tag
};
// Whether a file was written by this engine (it may then hold a fingerprint).
bool hasMarker(const QByteArray& file);
// Reads the header of the open file fd. Throws TableError when it is damaged.
Header readHeader(int fd, quint64 fileSize, const FileAccess& io = FileAccess::system());

// The record order of one tag, read from an open .MDX a leaf at a time, so that a caller who
// needs only the first records does not read the whole tree. Every page is checked against the
// file and visited at most once, so a damaged tree ends in a TableError, never in a loop.
class OrderReader {
public:
    // io (the system calls when null) must outlive the reader.
    OrderReader(int fd, quint64 fileSize, quint32 pagesPerBlock, const TagHeader& tag,
                const FileAccess* io = nullptr);
    // Appends record numbers in key order until out holds at least want of them or the tree ends;
    // returns true once the tree has ended. With keys, the key bytes of each record (the tag's key
    // length) are appended to it in the same order.
    bool read(std::vector<quint32>& out, std::size_t want, std::vector<char>* keys = nullptr);

private:
    struct Frame {
        std::vector<char> node;
        quint32 count;
        quint32 next;
    };
    const char* block(quint32 page);
    void enter(quint32 page, std::vector<quint32>& out, std::vector<char>* keys);

    const FileAccess* m_io;
    int m_fd;
    quint64 m_fileSize;
    quint32 m_pagesPerBlock;
    quint32 m_blockSize;
    TagHeader m_tag;
    std::vector<bool> m_used;
    std::vector<Frame> m_stack;
    bool m_started = false;
    // Leaves of a tree lie one after the other: they are read in windows that grow while the
    // reads run on sequentially.
    std::vector<char> m_window;
    quint32 m_windowPage = 0;
    quint32 m_windowPages = 0;
};

// Marks the fingerprint of an .MDX written by this engine as no longer valid and syncs it, so
// that neither a killed process nor a power loss can leave a matching fingerprint behind changed
// records. A file without a valid fingerprint is left alone. Throws TableError when it cannot.
void invalidateFingerprint(const QString& path, const FileAccess& io = FileAccess::system());
// Writes a valid fingerprint into an .MDX written by this engine whose orders are right for the
// stamped state; tagHashes in tag table order. Throws TableError when it cannot.
void writeFingerprint(const QString& path, const Stamp& stamp, const std::vector<quint64>& tagHashes,
                      const FileAccess& io = FileAccess::system());

} // namespace tbl::mdx
