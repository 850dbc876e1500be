// The dBase IV table engine.
//
// Storage: the .DBF is mapped read-only (MAP_SHARED) and every change goes through pwrite(), so
// the mapping always shows what is on disk and no record is ever cached twice. Memos are read
// from the .DBT on demand with pread() and written by appending new blocks (a killed writer then
// never leaves a record pointing at half-written memo text).
//
// Order of writes for a post: memo blocks, the .DBT header's next free block, the record (for an
// append together with the end-of-file marker), and only then the record count in the .DBF header.
//
// Indexes: each tag keeps a vector of record numbers sorted by (key, record number), and usually
// its keys per record in one contiguous array (character keys as the raw blank-padded
// Windows-1252 bytes, numeric keys as doubles). They are built lazily on first use, which makes
// opening cheap; building compares the .MDX's record order against the table, and a mismatch
// marks the .MDX dirty (it is rewritten on close). Deleted records stay in the indexes, as dBase
// keeps them.
//
// A trusted .MDX (its fingerprint matches the table, see table.h) skips that pass: a tag's order
// is read from the file a leaf at a time as far as a view needs it, and its keys are taken from
// the records when a comparison needs one, until enough were read to be worth caching them all.
//
// The view: the records visible in the current order and filter. Without index and filter it is
// implicit (position = record number - 1, deleted records skipped while moving); with an index and
// no filter it is the tag's own order (deleted records skipped while moving); otherwise it is a
// vector sorted like the current order.
//
// Cursor invariants (checked by checkInvariants() in debug builds):
//   Inactive  no files open, cur == 0.
//   Browse    cur is 0 (no current record) or an existing record number; unless offView, the view
//             holds cur at pos. offView means the current record left the view through a post
//             (filter no longer matches); pos is then the position of its former successor.
//   Edit      as Browse, and buf holds a copy of record cur with the pending changes.
//   Insert    buf holds the new record; cur/pos are the record to return to on cancel.
#include "platform/table/table.h"

#include "platform/table/mdx.h"
#include "platform/text/cp1252.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <map>
#include <optional>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tbl {

TableError::TableError(const QString& message) : plat::Fehler(message) {}

namespace {

constexpr int MaxFields = 255;
constexpr int MaxTags = 47;
constexpr int MaxCharKey = 100;

QString sysError(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

quint32 get16(const uchar* p) {
    return quint32(p[0]) | (quint32(p[1]) << 8);
}
quint32 get32(const uchar* p) {
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
void put16(uchar* p, quint32 v) {
    p[0] = uchar(v);
    p[1] = uchar(v >> 8);
}
void put32(uchar* p, quint32 v) {
    p[0] = uchar(v);
    p[1] = uchar(v >> 8);
    p[2] = uchar(v >> 16);
    p[3] = uchar(v >> 24);
}

// Case folding of Windows-1252 for case-insensitive locate: ASCII, the Latin-1 letters and the
// four letter pairs of 0x80..0x9F.
struct Fold {
    uchar t[256];
    Fold() {
        for (int i = 0; i < 256; ++i)
            t[i] = uchar(i);
        for (int c = 'A'; c <= 'Z'; ++c)
            t[c] = uchar(c + 32);
        for (int c = 0xC0; c <= 0xDE; ++c)
            if (c != 0xD7) t[c] = uchar(c + 32);
        t[0x8A] = 0x9A;
        t[0x8C] = 0x9C;
        t[0x8E] = 0x9E;
        t[0x9F] = 0xFF;
    }
};
const Fold kFold;

int trimmedLength(const char* p, int n) {
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        --n;
    return n;
}

int compareBytes(const char* a, int na, const char* b, int nb) {
    const int c = std::memcmp(a, b, size_t(std::min(na, nb)));
    if (c != 0) return c;
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

enum class Num { Null, Ok, Bad };

// Numbers are read and written without the C library's locale: Qt sets LC_NUMERIC from the
// environment, and a German locale would turn the decimal point into a comma.
Num parseNumber(const char* p, int n, double& out) {
    int b = 0;
    while (b < n && p[b] == ' ')
        ++b;
    n = trimmedLength(p, n);
    if (b >= n) return Num::Null;
    // A field of asterisks is dBase's overflow mark and shapelib's "no value": no number either way.
    if (std::all_of(p + b, p + n, [](char c) { return c == '*'; })) return Num::Null;
    const char* s = p + b;
    const char* e = p + n;
    if (*s == '+') ++s;
    char tmp[64];
    if (e - s < qsizetype(sizeof tmp) && std::memchr(s, ',', size_t(e - s)) &&
        !std::memchr(s, '.', size_t(e - s))) {
        // A decimal comma typed by a user.
        std::memcpy(tmp, s, size_t(e - s));
        std::replace(tmp, tmp + (e - s), ',', '.');
        e = tmp + (e - s);
        s = tmp;
    }
    const auto r = std::from_chars(s, e, out, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(out)) return Num::Bad;
    return Num::Ok;
}

// Right-justified in width bytes; false when the value does not fit.
bool formatNumber(double v, int width, int decimals, char* out) {
    if (!std::isfinite(v)) return false;
    if (v == 0) v = 0; // no "-0"
    char tmp[400];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return false;
    int len = int(r.ptr - tmp);
    if (len == 2 && tmp[0] == '-' && tmp[1] == '0') { // rounded to zero
        tmp[0] = '0';
        len = 1;
    }
    if (len > width) return false;
    std::memset(out, ' ', size_t(width - len));
    std::memcpy(out + (width - len), tmp, size_t(len));
    return true;
}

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

void preadAll(int fd, void* buf, size_t n, off_t off) {
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        const ssize_t r = ::pread(fd, p, n, off);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw TableError(QStringLiteral("Lesefehler: %1").arg(sysError(errno)));
        if (r == 0) throw TableError(QStringLiteral("Lesefehler: unerwartetes Dateiende."));
        p += r;
        n -= size_t(r);
        off += r;
    }
}

void pwriteAll(int fd, const void* buf, size_t n, off_t off, const QString& file) {
    const auto* p = static_cast<const char*>(buf);
    while (n > 0) {
        const ssize_t r = ::pwrite(fd, p, n, off);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0)
            throw TableError(QStringLiteral("In die Datei %1 kann nicht geschrieben werden: %2")
                                 .arg(QDir::toNativeSeparators(file), sysError(errno)));
        p += r;
        n -= size_t(r);
        off += r;
    }
}

// Whole file through a temp file in the same directory, synced and renamed.
void writeAtomically(const QString& path, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = target + ".tmp" + QByteArray::number(qint64(::getpid()));
    auto fail = [&](int err) {
        ::unlink(temp.constData());
        throw TableError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                             .arg(QDir::toNativeSeparators(path), sysError(err)));
    };
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail(errno);
    try {
        pwriteAll(fd, bytes.constData(), size_t(bytes.size()), 0, path);
    } catch (const TableError&) {
        const int err = errno;
        ::close(fd);
        fail(err);
    }
    if (::fdatasync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        fail(err);
    }
    ::close(fd);
    if (::rename(temp.constData(), target.constData()) != 0) fail(errno);
    const int dfd =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

QString displayName(const QString& path) {
    return QFileInfo(path).fileName();
}

// A sibling file of the table (".DBT", ".MDX") in the letter case of the table's own extension.
QString siblingPath(const QString& dbfPath, const char* upperExt) {
    const QFileInfo fi(dbfPath);
    const QString suffix = fi.suffix();
    const bool lower = !suffix.isEmpty() && suffix == suffix.toLower();
    QString ext = QString::fromLatin1(upperExt);
    if (lower) ext = ext.toLower();
    return resolvePath(fi.absolutePath(), fi.completeBaseName() + QLatin1Char('.') + ext);
}

void putHeaderDate(uchar* p) {
    const QDate today = QDate::currentDate();
    p[0] = uchar(today.year() - 1900);
    p[1] = uchar(today.month());
    p[2] = uchar(today.day());
}

QByteArray dbtHeader(const QString& dbfPath, bool dBase3) {
    QByteArray h(512, '\0');
    auto* p = reinterpret_cast<uchar*>(h.data());
    put32(p, 1);
    if (dBase3) {
        p[16] = 0x03;
    } else {
        const QByteArray base = QFileInfo(dbfPath).completeBaseName().toUpper().toLatin1().left(8);
        std::memcpy(p + 8, base.constData(), size_t(base.size()));
        put16(p + 20, 512);
    }
    return h;
}

struct FieldInfo {
    char rawType = 'C';
    int offset = 0; // in the record, the deletion flag at 0
    int length = 0;
    bool memo = false;    // M with a 10-digit block reference
    bool writable = true; // a type we know how to store
};

struct KeyPart {
    int offset;
    int length;
};

struct Tag {
    const Table::Impl* owner = nullptr; // the records, for keys that are not cached
    QString name;
    QString expression;
    char type = 'C'; // 'C' or 'N'
    int keyLen = 0;
    std::vector<KeyPart> parts;
    std::vector<int> fields; // the fields the key is made of
    int numField = -1;
    KeyPart numPart{0, 0};
    bool built = false;            // the order is known (complete, or read on demand from a trusted .MDX)
    std::vector<quint32> mdxOrder; // the .MDX's record order, until the tag is checked
    std::vector<quint32> order;    // complete unless reader is set
    // A trusted .MDX (its fingerprint matches the table): the rest of the order is read from it
    // when needed, and checked as it comes (record numbers, count, hash of the whole order).
    std::unique_ptr<mdx::OrderReader> reader;
    quint32 total = 0;
    quint64 expectedHash = 0;
    std::vector<bool> seen;
    // Appended records not yet merged into order, ascending record numbers. Bulk appends (an import,
    // the repair's copy) then cost one merge instead of a vector insert per record.
    std::vector<quint32> pending;
    // Keys of all records by record number. Without them (a trusted .MDX, where nothing read the
    // records) a key is taken from the record itself when a comparison needs it.
    bool hasKeys = false;
    std::vector<char> ckeys;
    std::vector<double> nkeys;
    // Keys read from the records so far: once they add up to a pass over the table, the keys are
    // cached (see cacheKeysIfWorthIt), so that many lookups cost at most twice the cheapest way.
    mutable quint64 keysRead = 0;

    quint32 orderSize() const { return reader ? total : quint32(order.size()); }
    bool isPending(quint32 r) const { return std::binary_search(pending.begin(), pending.end(), r); }

    const char* ckey(quint32 r) const { return ckeys.data() + size_t(r - 1) * size_t(keyLen); }
    inline double numKey(quint32 r) const;
    // The key bytes of a character tag: cached, or put together in scratch (keyLen bytes).
    inline const char* keyBytes(quint32 r, char* scratch) const;
    inline int compareKeys(quint32 a, quint32 b) const;
    bool less(quint32 a, quint32 b) const {
        const int c = compareKeys(a, b);
        return c < 0 || (c == 0 && a < b);
    }
};

enum class Op { Eq, Ne, Lt, Le, Gt, Ge };

struct FNode {
    enum Kind { And, Or, Not, Cmp } kind = Cmp;
    int a = -1, b = -1;
    int field = -1;
    Op op = Op::Eq;
    enum Lit { Text, Number, Bool, Blank } lit = Text;
    QByteArray text; // Windows-1252, trailing blanks removed
    double num = 0;
    bool bval = false;
};

struct CompiledFilter {
    std::vector<FNode> nodes;
    int root = -1;
};

} // namespace

// --------------------------------------------------------------------------------------------
class Table::Impl {
public:
    explicit Impl(Table* q) : q(q) {}
    ~Impl() { releaseFiles(); }

    Table* q;
    // Bound controls' pending text, written into the buffer before it is posted or dropped.
    std::vector<std::pair<int, std::function<void()>>> updateHandlers;
    int nextUpdateHandler = 1;
    void runUpdateHandlers() {
        if (updateHandlers.empty()) return;
        const auto handlers = updateHandlers; // a handler may add or remove handlers
        for (const auto& h : handlers)
            if (state == State::Edit || state == State::Insert) h.second();
    }
    QString fileName; // as set
    QString path;     // resolved at open
    OpenMode mode = OpenMode::Shared;
    State state = State::Inactive;
    bool open = false;
    quint64 generation = 0; // changes at every open: cached field positions are checked against it

    // files
    int fd = -1;
    int dbtFd = -1;
    QString dbtPath;
    QString mdxPath;
    const char* map = nullptr;
    size_t mapLen = 0;
    std::vector<char> heap; // used instead of the mapping where mmap is not possible
    bool useHeap = false;
    quint8 version = 0x03;
    bool mdxFlag = false;
    quint32 headerLen = 0;
    quint32 recLen = 0;
    quint32 count = 0;
    bool dateWritten = false;
    bool wroteSomething = false;
    bool dBase3Memo = false;
    quint32 memoBlockSize = 512;
    quint64 dbtSize = 0;
    quint32 dbtNextFree = 1;

    std::vector<FieldDef> defs;
    std::vector<FieldInfo> infos;
    // Text of tables that declare a DOS code page (language driver 0x01, 0x02) goes through Qt's
    // codecs; everything else is Windows-1252, which is what this engine writes.
    QByteArray dosCodePage;

    QString decodeText(const QByteArray& b) const {
        if (dosCodePage.isEmpty()) return text::fromCp1252(b);
        QStringDecoder dec(dosCodePage.constData());
        return dec.isValid() ? QString(dec(b)) : text::fromCp1252(b);
    }
    QByteArray encodeText(const QString& s) const {
        if (dosCodePage.isEmpty()) return text::toCp1252(s);
        QStringEncoder enc(dosCodePage.constData(), QStringConverter::Flag::Default);
        return enc.isValid() ? QByteArray(enc(s)) : text::toCp1252(s);
    }

    // indexes
    bool indexesLoaded = false;
    bool rebuilt = false;
    bool mdxDirty = false;
    std::vector<Tag> tags;
    int curTag = -1;
    QString pendingIndexName; // chosen before the indexes were loaded
    // The .MDX fingerprint: the orders are trusted when it matches the table as opened; the first
    // write of a session voids it on disk, and an exclusive close writes a new one.
    mdx::Fingerprint openPrint; // the table as it was at open
    bool trusted = false;       // the orders come from the .MDX on the strength of its fingerprint
    bool fpValidOnDisk = false; // the .MDX on disk holds a fingerprint that matches the table
    bool mdxOurs = false;       // the .MDX was written by this engine (it may hold a fingerprint)
    bool invalidated = false;   // this session has voided the fingerprint before its first write
    int mdxFd = -1;             // the trusted .MDX, read by the tags' order readers
    // A trusted session keeps the stamp's key hash up to date through its own writes; the key
    // fields it covers are those of the tags at open.
    bool keyHashKnown = false;
    quint64 keyHash = 0;
    std::vector<KeyPart> hashParts;

    // filter
    QString filterText;
    CompiledFilter filter;
    bool filtered = false;

    // view and cursor
    bool viewValid = false;
    // Without a filter, the view of an index is the tag's own order (deleted records included,
    // skipped while moving like in stored order), so that showing its first records reads no more.
    bool viewIsTag = false;
    std::vector<quint32> view;
    qint64 deletedCount = -1; // unknown
    quint32 cur = 0;
    qint64 pos = 0;
    // A jump (bookmark, locate) leaves the position in a sorted view unknown until a move needs it:
    // random access then costs no binary search.
    bool posKnown = true;
    bool offView = false;
    bool eof = true, bof = true;

    // edit buffer
    QByteArray buf;
    std::map<int, QByteArray> memoEdits; // field -> new text (Windows-1252), empty = none
    bool modified = false;
    quint32 savedCur = 0; // Insert: where cancel returns
    qint64 savedPos = 0;
    bool savedPosKnown = true;
    bool savedOffView = false;

    // ---------------------------------------------------------------------------------------
    QString tableName() const { return displayName(path.isEmpty() ? fileName : path); }

    [[noreturn]] void damaged(const QString& detail) const {
        throw TableError(QStringLiteral("Die Tabelle %1 ist beschädigt: %2").arg(tableName(), detail));
    }

    void requireOpen() const {
        if (!open) throw TableError(QStringLiteral("Die Tabelle %1 ist nicht geöffnet.").arg(tableName()));
    }
    void requireWritable() const {
        requireOpen();
        if (mode == OpenMode::ReadOnly)
            throw TableError(QStringLiteral("Die Tabelle %1 ist nur zum Lesen geöffnet.").arg(tableName()));
    }
    void requireExclusive() const {
        requireOpen();
        if (mode != OpenMode::Exclusive)
            throw TableError(QStringLiteral("Für diese Aktion muss die Tabelle %1 exklusiv geöffnet sein.")
                                 .arg(tableName()));
    }

    const char* base() const { return useHeap ? heap.data() : map; }
    const char* rec(quint32 r) const { return base() + headerLen + size_t(r - 1) * recLen; }
    bool deleted(quint32 r) const { return rec(r)[0] == '*'; }
    bool filterActive() const { return filtered && filter.root >= 0; }
    bool identity() const { return curTag < 0 && !filterActive(); }

    // The current record's bytes: the buffer while editing, else the record, else null.
    const char* currentData() const {
        if (state == State::Edit || state == State::Insert) return buf.constData();
        if (cur == 0) return nullptr;
        return rec(cur);
    }

    int fieldIndex(const QString& name) const {
        for (size_t i = 0; i < defs.size(); ++i)
            if (defs[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
        return -1;
    }
    int requireField(const QString& name) const {
        const int i = fieldIndex(name);
        if (i < 0)
            throw TableError(
                QStringLiteral("Das Feld %1 gibt es in der Tabelle %2 nicht.").arg(name, tableName()));
        return i;
    }

    // --- opening ---------------------------------------------------------------------------
    void openFiles(OpenMode m);
    void parseHeader(const QByteArray& head, quint64 fileSize);
    void parseDescriptors(const QByteArray& head, quint64 fileSize);
    void openMemo();
    void mapRecords(quint64 fileSize);
    void ensureMapped(size_t bytes);
    void releaseFiles();
    void closeTable();

    // --- values ----------------------------------------------------------------------------
    QByteArray memoBytes(const char* data, int f) const;
    QByteArray readMemoBlock(quint32 block) const;
    quint32 memoRef(const char* data, int f) const;
    QVariant value(const char* data, int f, bool current) const;
    bool isNull(const char* data, int f, bool current) const;

    // --- indexes ---------------------------------------------------------------------------
    bool parseExpression(const QString& expr, Tag& t, QString* why) const;
    void extractKeys(std::vector<Tag*>& list); // also counts the deleted records on the way
    void keyOf(const Tag& t, const char* data, char* out, double& num) const;
    static void sortTag(Tag& t);
    void ensureIndexes();    // loads the tag definitions and the .MDX orders
    bool loadTrusted();      // the tags of an .MDX whose fingerprint matches, their orders read on demand
    void buildTags(int tag); // -1: all; every write needs all tags built
    quint32 orderAt(Tag& t, size_t i) {
        if (i >= t.order.size() && t.reader) readOrder(t, i + 1);
        return t.order[i];
    }
    void completeOrder(Tag& t) {
        if (t.reader) readOrder(t, std::numeric_limits<size_t>::max());
    }
    void readOrder(Tag& t, size_t want);
    void mergePending(Tag& t);
    void cacheKeysIfWorthIt(Tag& t) {
        if (!t.hasKeys && t.keysRead > count) {
            std::vector<Tag*> list{&t};
            extractKeys(list);
        }
    }
    bool orderMatches(const Tag& t, const std::vector<quint32>& o) const;
    void writeMdx(const mdx::Stamp* stamp = nullptr);
    void updateTagFlags();
    mdx::Fingerprint currentPrint() const;
    std::vector<KeyPart> keyFieldParts() const;
    quint64 recordKeyHash(quint32 r, const char* data) const;
    quint64 sumKeyHashes() const;
    void aboutToWrite();
    void finishIndexes(); // on close
    std::optional<mdx::Stamp> prepareStamp();
    bool checkOrdersAgainstRecords();
    bool keysUnchangedByOthers();
    int tagIndex(const QString& name) const {
        for (size_t i = 0; i < tags.size(); ++i)
            if (tags[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
        return -1;
    }

    // --- filter ----------------------------------------------------------------------------
    CompiledFilter compile(const QString& text) const;
    bool evalNode(const CompiledFilter& f, int n, const char* r) const;
    bool passes(quint32 r) const {
        return !deleted(r) && (!filterActive() || evalNode(filter, filter.root, rec(r)));
    }

    // --- view ------------------------------------------------------------------------------
    bool viewLess(quint32 a, quint32 b) const {
        return curTag >= 0 ? tags[size_t(curTag)].less(a, b) : a < b;
    }
    void invalidateView() {
        viewValid = false;
        viewIsTag = false;
    }
    void ensureView();
    void rebuildView();
    void materializeView();
    qint64 posCount() const {
        if (identity()) return qint64(count);
        return viewIsTag ? qint64(tags[size_t(curTag)].orderSize()) : qint64(view.size());
    }
    quint32 recAt(qint64 p) {
        if (identity()) return quint32(p + 1);
        return viewIsTag ? orderAt(tags[size_t(curTag)], size_t(p)) : view[size_t(p)];
    }
    bool visibleAt(qint64 p) {
        if (identity()) return !deleted(quint32(p + 1));
        return viewIsTag ? !deleted(orderAt(tags[size_t(curTag)], size_t(p))) : true;
    }
    bool findForward(qint64 from, qint64& out) {
        for (qint64 p = std::max<qint64>(from, 0); p < posCount(); ++p)
            if (visibleAt(p)) {
                out = p;
                return true;
            }
        return false;
    }
    bool findBackward(qint64 from, qint64& out) {
        for (qint64 p = std::min(from, posCount() - 1); p >= 0; --p)
            if (visibleAt(p)) {
                out = p;
                return true;
            }
        return false;
    }
    void placeOn(quint32 r); // makes r current; its position in the view is found when needed
    qint64 position() {
        if (!posKnown) {
            const std::vector<quint32>* v = &view;
            if (viewIsTag) {
                completeOrder(tags[size_t(curTag)]);
                v = &tags[size_t(curTag)].order;
            }
            if (curTag >= 0) cacheKeysIfWorthIt(tags[size_t(curTag)]);
            auto it = std::lower_bound(v->begin(), v->end(), cur,
                                       [&](quint32 a, quint32 b) { return viewLess(a, b); });
            pos = it - v->begin();
            posKnown = true;
        }
        return pos;
    }
    void setCurrent(quint32 r, qint64 p) {
        const bool moved = r != cur;
        cur = r;
        pos = p;
        posKnown = true;
        offView = false;
        if (moved) Q_EMIT q->recordMoved();
    }
    void clearCurrent() {
        const bool moved = cur != 0;
        cur = 0;
        pos = 0;
        posKnown = true;
        offView = false;
        eof = bof = true;
        if (moved) Q_EMIT q->recordMoved();
    }
    void gotoFirst();
    qint64 visibleCount();

    // --- editing ---------------------------------------------------------------------------
    void settle();
    void setState(State s) {
        if (state != s) {
            state = s;
            Q_EMIT q->stateChanged();
        }
    }
    char* fieldBuf(int f) {
        if (state != State::Edit && state != State::Insert)
            throw TableError(
                QStringLiteral("Die Tabelle %1 ist nicht im Bearbeitungsmodus.").arg(tableName()));
        if (!infos[size_t(f)].writable)
            throw TableError(QStringLiteral("Das Feld %1 hat einen Typ, der nicht geschrieben werden kann.")
                                 .arg(defs[size_t(f)].name));
        return buf.data() + infos[size_t(f)].offset;
    }
    void changed(int f) {
        modified = true;
        Q_EMIT q->fieldChanged(f);
    }
    // Stores a number already formatted to the field's width, or refuses one that did not fit.
    void putNumber(int f, bool fits, const char* text, const QString& shown) {
        char* p = fieldBuf(f);
        const FieldDef& fd = defs[size_t(f)];
        const int w = infos[size_t(f)].length;
        if (!fits)
            throw TableError(
                QStringLiteral("Der Wert %1 passt nicht in das Feld %2 (%3 Stellen, %4 Dezimalen).")
                    .arg(shown, fd.name)
                    .arg(w)
                    .arg(fd.decimals));
        std::memcpy(p, text, size_t(w));
        changed(f);
    }
    void post();
    void writeHeaderCount(quint32 n);
    void touchHeaderDate();
    quint32 writeMemo(const QByteArray& text);
    // Where record r stands in the orders its change moves it in, found before the record is
    // written (keys that are not cached are read from the record itself).
    struct IndexPlan {
        std::array<qint64, MaxTags> oldPos; // per tag: Unchanged, Pending, or the position in its order
        bool keyFieldsChanged = false;      // a field of some tag, whether or not its key moved
        qint64 oldViewPos = -1;
        static constexpr qint64 Unchanged = -2;
        static constexpr qint64 Pending = -1;
    };
    IndexPlan planIndexUpdate(quint32 r, bool inserted, const std::bitset<MaxFields + 1>& changed);
    void updateIndexesAfterPost(quint32 r, bool inserted, const IndexPlan& plan);
    void checkInvariants();
};

// --- keys of a tag ----------------------------------------------------------------------------

double Tag::numKey(quint32 r) const {
    if (hasKeys) return nkeys[r - 1];
    ++keysRead;
    double v = 0;
    if (parseNumber(owner->rec(r) + numPart.offset, numPart.length, v) != Num::Ok) v = 0; // blank sorts as 0
    return v;
}

const char* Tag::keyBytes(quint32 r, char* scratch) const {
    if (hasKeys) return ckey(r);
    ++keysRead;
    const char* data = owner->rec(r);
    char* out = scratch;
    for (const KeyPart& p : parts) {
        std::memcpy(out, data + p.offset, size_t(p.length));
        out += p.length;
    }
    return scratch;
}

int Tag::compareKeys(quint32 a, quint32 b) const {
    if (type == 'N') {
        const double x = numKey(a), y = numKey(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (hasKeys) return std::memcmp(ckey(a), ckey(b), size_t(keyLen));
    keysRead += 2;
    // The parts follow each other in the key: comparing them in turn compares the whole key.
    const char* x = owner->rec(a);
    const char* y = owner->rec(b);
    for (const KeyPart& p : parts)
        if (const int c = std::memcmp(x + p.offset, y + p.offset, size_t(p.length)); c != 0) return c;
    return 0;
}

// --- opening -------------------------------------------------------------------------------

void Table::Impl::openFiles(OpenMode m) {
    QFileInfo fi(fileName);
    path = resolvePath(fi.absolutePath(), fi.fileName());
    const QByteArray native = QFile::encodeName(path);
    const int flags = (m == OpenMode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    fd = ::open(native.constData(), flags);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT)
            throw TableError(
                QStringLiteral("Die Tabelle %1 ist nicht vorhanden.").arg(QDir::toNativeSeparators(path)));
        throw TableError(QStringLiteral("Die Tabelle %1 kann nicht geöffnet werden: %2")
                             .arg(QDir::toNativeSeparators(path), sysError(err)));
    }
    try {
        const int lock = (m == OpenMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
        int lr;
        do {
            lr = ::flock(fd, lock);
        } while (lr != 0 && errno == EINTR);
        if (lr != 0) {
            if (errno == EWOULDBLOCK)
                throw TableError(
                    QStringLiteral("Die Tabelle %1 wird von einem anderen Programm benutzt und kann "
                                   "nicht geöffnet werden.")
                        .arg(tableName()));
            throw TableError(QStringLiteral("Die Tabelle %1 kann nicht gesperrt werden: %2")
                                 .arg(tableName(), sysError(errno)));
        }
        struct stat st;
        if (::fstat(fd, &st) != 0)
            throw TableError(QStringLiteral("Die Tabelle %1 kann nicht gelesen werden: %2")
                                 .arg(tableName(), sysError(errno)));
        if (!S_ISREG(st.st_mode)) damaged(QStringLiteral("keine Datei."));
        const quint64 size = quint64(st.st_size);
        if (size < 32 + 32 + 1) damaged(QStringLiteral("die Datei ist zu kurz."));
        // The header is at most 32 + 255 fields x 32 + terminator (plus Visual FoxPro's backlink).
        QByteArray head(int(std::min<quint64>(size, 32 + 32 * (MaxFields + 1) + 1 + 263)), '\0');
        try {
            preadAll(fd, head.data(), size_t(head.size()), 0);
        } catch (const TableError& e) {
            damaged(e.message());
        }
        parseHeader(head, size);
        mode = m;
        mapRecords(size);
        openMemo();
        mdxPath = siblingPath(path, "MDX");
    } catch (...) {
        releaseFiles();
        throw;
    }
}

void Table::Impl::parseHeader(const QByteArray& head, quint64 fileSize) {
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    version = h[0];
    // The version byte alone does not tell the layout (Perl XBase labels dBase IV tables 0x84, like
    // dBase 7); the descriptors decide: dBase 7's 48-byte descriptors never parse as 32-byte ones.
    const bool maybeLevel7 = (version & 0x07) == 0x04;
    const bool knownVersion = (version & 0x07) == 0x03 || maybeLevel7 || version == 0x30 || version == 0x31 ||
                              version == 0x32 || version == 0xF5 || version == 0x02;
    if (!knownVersion)
        damaged(
            QStringLiteral("keine dBase-Tabelle (Kennung %1).").arg(int(version), 2, 16, QLatin1Char('0')));
    try {
        parseDescriptors(head, fileSize);
    } catch (const TableError&) {
        if (maybeLevel7) damaged(QStringLiteral("Tabellen im Format dBase 7 werden nicht unterstützt."));
        throw;
    }
}

void Table::Impl::parseDescriptors(const QByteArray& head, quint64 fileSize) {
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    count = get32(h + 4);
    dosCodePage = h[29] == 0x01 ? QByteArray("IBM437") : h[29] == 0x02 ? QByteArray("IBM850") : QByteArray();
    headerLen = get16(h + 8);
    recLen = get16(h + 10);
    mdxFlag = h[28] == 1;
    if (headerLen < 32 + 32 + 1 || headerLen > fileSize)
        damaged(QStringLiteral("der Dateikopf ist ungültig."));
    if (recLen < 2) damaged(QStringLiteral("die Satzlänge ist ungültig."));

    defs.clear();
    infos.clear();
    int offset = 1;
    int extended = 1; // the same with the decimals byte read as the high byte of long text fields
    std::vector<FieldInfo> alt;
    quint32 p = 32;
    for (; p + 32 <= headerLen && p + 32 <= quint32(head.size()); p += 32) {
        if (h[p] == 0x0D) break;
        if (defs.size() >= size_t(MaxFields)) damaged(QStringLiteral("zu viele Felder."));
        const uchar* d = h + p;
        int nameLen = 0;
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
        x.length = t == 'C' ? d[16] + 256 * d[17] : d[16];
        alt.push_back(x);
        offset += info.length;
        extended += x.length;
        defs.push_back(def);
        infos.push_back(info);
    }
    if (defs.empty()) damaged(QStringLiteral("die Tabelle hat keine Felder."));
    if (p < quint32(head.size()) && p < headerLen && h[p] != 0x0D)
        damaged(QStringLiteral("das Ende der Feldbeschreibungen fehlt."));
    if (quint32(offset) != recLen && quint32(extended) == recLen) {
        infos = alt; // long text fields of Clipper and FoxPro
        for (size_t i = 0; i < infos.size(); ++i)
            defs[i].length = infos[i].length;
    } else if (quint32(offset) > recLen) {
        damaged(QStringLiteral("die Satzlänge passt nicht zu den Feldern."));
    }
    if (quint64(headerLen) + quint64(count) * recLen > fileSize)
        damaged(QStringLiteral("die Datei ist kürzer, als ihr Kopf angibt (%1 Datensätze).").arg(count));
}

void Table::Impl::mapRecords(quint64 fileSize) {
    useHeap = false;
    // Room for growth: appends beyond the mapping remap it.
    const size_t want = size_t(fileSize) + std::max<size_t>(size_t(fileSize), size_t(1) << 20);
    void* p = ::mmap(nullptr, want, PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        useHeap = true;
        heap.assign(size_t(headerLen) + size_t(count) * recLen, '\0');
        try {
            preadAll(fd, heap.data(), heap.size(), 0);
        } catch (const TableError& e) {
            damaged(e.message());
        }
        return;
    }
    map = static_cast<const char*>(p);
    mapLen = want;
}

void Table::Impl::ensureMapped(size_t bytes) {
    if (useHeap) {
        if (heap.size() < bytes) heap.resize(bytes, '\0');
        return;
    }
    if (bytes <= mapLen) return;
    const size_t want = bytes * 2;
    void* p = ::mmap(nullptr, want, PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED)
        throw TableError(QStringLiteral("Die Tabelle %1 kann nicht vergrössert werden: %2")
                             .arg(tableName(), sysError(errno)));
    ::munmap(const_cast<char*>(map), mapLen);
    map = static_cast<const char*>(p);
    mapLen = want;
}

void Table::Impl::openMemo() {
    bool hasMemo = false;
    for (const FieldInfo& i : infos)
        hasMemo = hasMemo || i.memo;
    if (!hasMemo) return;
    dbtPath = siblingPath(path, "DBT");
    dbtFd = ::open(QFile::encodeName(dbtPath).constData(),
                   (mode == OpenMode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (dbtFd < 0) {
        if (errno == ENOENT)
            throw TableError(QStringLiteral("Die Memodatei %1 der Tabelle %2 fehlt.")
                                 .arg(displayName(dbtPath), tableName()));
        throw TableError(QStringLiteral("Die Memodatei %1 kann nicht geöffnet werden: %2")
                             .arg(displayName(dbtPath), sysError(errno)));
    }
    struct stat st;
    if (::fstat(dbtFd, &st) != 0 || st.st_size < 512)
        throw TableError(QStringLiteral("Die Memodatei %1 ist beschädigt: die Datei ist zu kurz.")
                             .arg(displayName(dbtPath)));
    dbtSize = quint64(st.st_size);
    uchar h[512];
    preadAll(dbtFd, h, sizeof h, 0);
    dBase3Memo = version == 0x83 || h[16] == 0x03;
    memoBlockSize = dBase3Memo ? 512 : get16(h + 20);
    if (memoBlockSize < 64 || memoBlockSize > 32768 || memoBlockSize % 64 != 0) memoBlockSize = 512;
    dbtNextFree = get32(h);
}

void Table::Impl::releaseFiles() {
    if (mdxFd >= 0) ::close(mdxFd);
    mdxFd = -1;
    if (map) ::munmap(const_cast<char*>(map), mapLen);
    map = nullptr;
    mapLen = 0;
    heap.clear();
    heap.shrink_to_fit();
    if (dbtFd >= 0) ::close(dbtFd);
    dbtFd = -1;
    if (fd >= 0) ::close(fd); // releases the lock
    fd = -1;
}

void Table::Impl::closeTable() {
    if (!open) return;
    // A pending buffer is dropped: close never writes half-edited records.
    buf.clear();
    memoEdits.clear();
    modified = false;
    QString error;
    if (mode != OpenMode::ReadOnly) {
        try {
            finishIndexes();
        } catch (const TableError& e) {
            error = e.message();
        }
        if (wroteSomething) {
            ::fdatasync(fd);
            if (dbtFd >= 0) ::fdatasync(dbtFd);
        }
    }
    releaseFiles();
    open = false;
    indexesLoaded = false;
    tags.clear();
    curTag = -1;
    view.clear();
    view.shrink_to_fit();
    viewValid = false;
    viewIsTag = false;
    cur = 0;
    pos = 0;
    eof = bof = true;
    state = State::Inactive;
    Q_EMIT q->stateChanged();
    Q_EMIT q->dataReset();
    Q_EMIT q->recordMoved();
    if (!error.isEmpty()) throw TableError(error);
}

// --- values --------------------------------------------------------------------------------

quint32 Table::Impl::memoRef(const char* data, int f) const {
    const FieldInfo& fi = infos[size_t(f)];
    double v = 0;
    if (parseNumber(data + fi.offset, fi.length, v) != Num::Ok || v < 1 || v > 4.0e9) return 0;
    return quint32(v);
}

QByteArray Table::Impl::readMemoBlock(quint32 block) const {
    auto bad = [&](const QString& why) {
        throw TableError(
            QStringLiteral("Die Memodatei %1 ist beschädigt: %2").arg(displayName(dbtPath), why));
    };
    if (dbtFd < 0) bad(QStringLiteral("sie ist nicht geöffnet."));
    const quint64 at = quint64(block) * memoBlockSize;
    if (at >= dbtSize) bad(QStringLiteral("der Block %1 liegt ausserhalb der Datei.").arg(block));
    QByteArray out;
    if (!dBase3Memo) {
        uchar h[8];
        if (at + 8 <= dbtSize) {
            preadAll(dbtFd, h, 8, off_t(at));
            if (h[0] == 0xFF && h[1] == 0xFF && h[2] == 0x08 && h[3] == 0x00) {
                const quint32 len = get32(h + 4);
                if (len < 8 || at + len > dbtSize)
                    bad(QStringLiteral("die Länge im Block %1 ist ungültig.").arg(block));
                out.resize(qsizetype(len - 8));
                if (len > 8) preadAll(dbtFd, out.data(), len - 8, off_t(at + 8));
                while (!out.isEmpty() && (out.endsWith('\x1A') || out.endsWith('\0')))
                    out.chop(1);
                return out;
            }
        }
    }
    // dBase III: text up to 0x1A 0x1A (a single 0x1A is taken as the end too), bounded by the file.
    quint64 p = at;
    char chunk[512];
    while (p < dbtSize) {
        const size_t n = size_t(std::min<quint64>(sizeof chunk, dbtSize - p));
        preadAll(dbtFd, chunk, n, off_t(p));
        const void* end = std::memchr(chunk, 0x1A, n);
        if (end) {
            out.append(chunk, qsizetype(static_cast<const char*>(end) - chunk));
            return out;
        }
        out.append(chunk, qsizetype(n));
        p += n;
    }
    return out;
}

QByteArray Table::Impl::memoBytes(const char* data, int f) const {
    if (data == buf.constData() && (state == State::Edit || state == State::Insert)) {
        auto it = memoEdits.find(f);
        if (it != memoEdits.end()) return it->second;
    }
    const quint32 ref = memoRef(data, f);
    if (ref == 0) return {};
    return readMemoBlock(ref);
}

bool Table::Impl::isNull(const char* data, int f, bool) const {
    if (!data) return true;
    const FieldDef& def = defs[size_t(f)];
    const FieldInfo& fi = infos[size_t(f)];
    const char* p = data + fi.offset;
    switch (def.type) {
    case FieldType::Character:
        return false;
    case FieldType::Numeric:
    case FieldType::Float: {
        double v = 0;
        return parseNumber(p, fi.length, v) == Num::Null;
    }
    case FieldType::Date:
        return trimmedLength(p, fi.length) == 0;
    case FieldType::Logical:
        return !(p[0] == 'T' || p[0] == 't' || p[0] == 'Y' || p[0] == 'y' || p[0] == 'F' || p[0] == 'f' ||
                 p[0] == 'N' || p[0] == 'n');
    case FieldType::Memo:
        return memoBytes(data, f).isEmpty();
    }
    return true;
}

QVariant Table::Impl::value(const char* data, int f, bool) const {
    if (!data) return {};
    const FieldDef& def = defs[size_t(f)];
    const FieldInfo& fi = infos[size_t(f)];
    const char* p = data + fi.offset;
    switch (def.type) {
    case FieldType::Character:
        return decodeText(QByteArray::fromRawData(p, trimmedLength(p, fi.length)));
    case FieldType::Numeric:
    case FieldType::Float: {
        double v = 0;
        switch (parseNumber(p, fi.length, v)) {
        case Num::Null:
            return {};
        case Num::Bad:
            throw TableError(QStringLiteral("'%1' ist kein gültiger Zahlenwert im Feld %2.")
                                 .arg(QString::fromLatin1(p, fi.length).trimmed(), def.name));
        case Num::Ok:
            break;
        }
        if (def.decimals == 0 && std::fabs(v) < 9.0e15 && v == std::floor(v)) return QVariant(qlonglong(v));
        return QVariant(v);
    }
    case FieldType::Logical:
        if (p[0] == 'T' || p[0] == 't' || p[0] == 'Y' || p[0] == 'y') return QVariant(true);
        if (p[0] == 'F' || p[0] == 'f' || p[0] == 'N' || p[0] == 'n') return QVariant(false);
        return {};
    case FieldType::Date: {
        const QDate d = QDate::fromString(QString::fromLatin1(p, fi.length), QStringLiteral("yyyyMMdd"));
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldType::Memo: {
        const QByteArray m = memoBytes(data, f);
        if (m.isEmpty()) return {};
        return decodeText(m);
    }
    }
    return {};
}

// --- indexes -------------------------------------------------------------------------------

bool Table::Impl::parseExpression(const QString& expr, Tag& t, QString* why) const {
    t.parts.clear();
    t.fields.clear();
    t.numField = -1;
    t.expression = expr.trimmed();
    const QStringList names = t.expression.split(QLatin1Char('+'));
    int len = 0;
    bool numeric = false;
    for (const QString& raw : names) {
        const QString n = raw.trimmed();
        const int f = fieldIndex(n);
        if (n.isEmpty() || f < 0) {
            *why = QStringLiteral("das Feld \"%1\" gibt es nicht").arg(n);
            return false;
        }
        const FieldDef& def = defs[size_t(f)];
        const FieldInfo& fi = infos[size_t(f)];
        t.fields.push_back(f);
        if (def.type == FieldType::Numeric || def.type == FieldType::Float) {
            numeric = true;
            t.numField = f;
            t.numPart = {fi.offset, fi.length};
        } else if (def.type == FieldType::Character || def.type == FieldType::Date) {
            t.parts.push_back({fi.offset, fi.length});
            len += fi.length;
        } else {
            *why = QStringLiteral("das Feld %1 kann nicht indiziert werden").arg(def.name);
            return false;
        }
    }
    if (numeric && names.size() != 1) {
        *why = QStringLiteral("Zahlenfelder können nicht verkettet werden");
        return false;
    }
    if (numeric) {
        t.type = 'N';
        t.keyLen = 12;
        t.parts.clear();
    } else {
        t.type = 'C';
        t.keyLen = len;
        if (len > MaxCharKey) {
            *why = QStringLiteral("der Schlüssel ist länger als %1 Zeichen").arg(MaxCharKey);
            return false;
        }
    }
    return true;
}

void Table::Impl::keyOf(const Tag& t, const char* data, char* out, double& num) const {
    if (t.type == 'N') {
        const FieldInfo& fi = infos[size_t(t.numField)];
        if (parseNumber(data + fi.offset, fi.length, num) != Num::Ok)
            num = 0; // blank sorts as 0, as in dBase
        return;
    }
    for (const KeyPart& p : t.parts) {
        std::memcpy(out, data + p.offset, size_t(p.length));
        out += p.length;
    }
}

// One pass over the records fills the key arrays of all listed tags.
void Table::Impl::extractKeys(std::vector<Tag*>& list) {
    for (Tag* t : list) {
        t->hasKeys = true;
        t->ckeys.clear();
        t->nkeys.clear();
        if (t->type == 'N')
            t->nkeys.resize(count);
        else
            t->ckeys.resize(size_t(count) * size_t(t->keyLen));
    }
    qint64 deletedSeen = 0;
    for (quint32 r = 1; r <= count; ++r) {
        const char* data = rec(r);
        deletedSeen += data[0] == '*';
        for (Tag* t : list) {
            double num = 0;
            keyOf(*t, data, t->type == 'N' ? nullptr : t->ckeys.data() + size_t(r - 1) * size_t(t->keyLen),
                  num);
            if (t->type == 'N') t->nkeys[r - 1] = num;
        }
    }
    deletedCount = deletedSeen;
}

void Table::Impl::sortTag(Tag& t) {
    const quint32 n =
        t.type == 'N' ? quint32(t.nkeys.size()) : quint32(t.keyLen ? t.ckeys.size() / size_t(t.keyLen) : 0);
    t.order.resize(n);
    if (t.type == 'N') {
        std::vector<std::pair<double, quint32>> v(n);
        for (quint32 i = 0; i < n; ++i)
            v[i] = {t.nkeys[i], i + 1};
        std::sort(v.begin(), v.end());
        for (quint32 i = 0; i < n; ++i)
            t.order[i] = v[i].second;
        return;
    }
    // Sort on an 8-byte big-endian prefix first: integer compares on a compact array, the full key
    // only where prefixes tie.
    struct E {
        quint64 prefix;
        quint32 r;
    };
    std::vector<E> v(n);
    const size_t pl = size_t(std::min(t.keyLen, 8));
    for (quint32 i = 0; i < n; ++i) {
        const auto* k = reinterpret_cast<const uchar*>(t.ckey(i + 1));
        quint64 p = 0;
        for (size_t j = 0; j < 8; ++j)
            p = (p << 8) | (j < pl ? k[j] : 0);
        v[i] = {p, i + 1};
    }
    const int rest = t.keyLen - int(pl);
    std::sort(v.begin(), v.end(), [&](const E& a, const E& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        if (rest > 0) {
            const int c = std::memcmp(t.ckey(a.r) + pl, t.ckey(b.r) + pl, size_t(rest));
            if (c != 0) return c < 0;
        }
        return a.r < b.r;
    });
    for (quint32 i = 0; i < n; ++i)
        t.order[i] = v[i].r;
}

void Table::Impl::ensureIndexes() {
    if (indexesLoaded) return;
    indexesLoaded = true;
    tags.clear();
    trusted = false;
    std::vector<mdx::TagInfo> found;
    const bool exists = QFileInfo::exists(mdxPath);
    if (exists && loadTrusted()) {
        // The orders are read from the file when a view or a change needs them.
    } else if (exists) {
        QFile f(mdxPath);
        try {
            if (!f.open(QIODevice::ReadOnly))
                throw TableError(QStringLiteral("Die Indexdatei kann nicht gelesen werden."));
            const QByteArray bytes = f.readAll();
            mdxOurs = mdx::hasMarker(bytes);
            found = mdx::parse(bytes);
        } catch (const std::exception&) {
            found.clear();
            rebuilt = true;
            mdxDirty = true;
        }
    } else if (mdxFlag) {
        rebuilt = true; // the tags are gone; the caller adds them again
        mdxDirty = true;
    }
    for (mdx::TagInfo& info : found) {
        Tag t;
        t.owner = this;
        t.name = info.name.toUpper();
        QString why;
        if (tags.size() >= size_t(MaxTags) || tagIndex(t.name) >= 0 ||
            !parseExpression(QString::fromLatin1(info.expression), t, &why)) {
            rebuilt = true; // a key this engine cannot keep: the tag is dropped
            mdxDirty = true;
            continue;
        }
        if (info.keyType != t.type || info.keyLength != t.keyLen) {
            rebuilt = true;
            mdxDirty = true;
            info.recordOrder.clear();
        }
        t.mdxOrder = std::move(info.recordOrder);
        tags.push_back(std::move(t));
    }
    if (!pendingIndexName.isEmpty()) {
        curTag = tagIndex(pendingIndexName);
        pendingIndexName.clear();
        if (curTag >= 0) buildTags(curTag);
    }
}

mdx::Fingerprint Table::Impl::currentPrint() const {
    mdx::Fingerprint fp;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        fp.dbfSize = ~quint64(0); // matches no fingerprint
        return fp;
    }
    fp.dbfSize = quint64(st.st_size);
    fp.recordCount = count;
    fp.headerLength = quint16(headerLen);
    fp.recordLength = quint16(recLen);
    // From the file, not the mapping: a table read into memory (no mapping) keeps its header as
    // it was at open.
    uchar date[3];
    try {
        preadAll(fd, date, 3, 1);
    } catch (const TableError&) {
        fp.dbfSize = ~quint64(0);
        return fp;
    }
    for (int i = 0; i < 3; ++i)
        fp.updated[size_t(i)] = date[i];
    fp.mtimeSec = qint64(st.st_mtim.tv_sec);
    fp.mtimeNsec = quint32(st.st_mtim.tv_nsec);
    fp.ctimeSec = qint64(st.st_ctim.tv_sec);
    fp.ctimeNsec = quint32(st.st_ctim.tv_nsec);
    fp.inode = quint64(st.st_ino);
    return fp;
}

// The bytes of every field some tag is made of, in record order.
std::vector<KeyPart> Table::Impl::keyFieldParts() const {
    std::vector<int> fields;
    for (const Tag& t : tags)
        fields.insert(fields.end(), t.fields.begin(), t.fields.end());
    std::sort(fields.begin(), fields.end());
    fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
    std::vector<KeyPart> parts;
    for (int f : fields)
        parts.push_back({infos[size_t(f)].offset, infos[size_t(f)].length});
    return parts;
}

quint64 Table::Impl::recordKeyHash(quint32 r, const char* data) const {
    // Each 8-byte word is mixed on its own with its place and the record number and the results
    // added up: no chain of dependent multiplications, so a pass over 100k records takes
    // milliseconds. Enough to notice what another program changed, not meant against forgery.
    auto mix = [](quint64 x) {
        x *= 0x9E3779B97F4A7C15ULL;
        x ^= x >> 32;
        return x * 0xD6E8FEB86659FD93ULL;
    };
    const quint64 salt = quint64(r) * 0xA0761D6478BD642FULL;
    quint64 h = mix(salt ^ quint8(data[0]));
    quint64 place = 0;
    for (const KeyPart& p : hashParts) {
        const char* b = data + p.offset;
        int n = p.length;
        for (; n >= 8; n -= 8, b += 8) {
            quint64 w;
            std::memcpy(&w, b, 8);
            h += mix(w ^ (salt + ++place * 0xE7037ED1A0B428DBULL));
        }
        if (n > 0) {
            quint64 w = 0;
            for (int i = 0; i < n; ++i)
                w |= quint64(quint8(b[i])) << (8 * i);
            h += mix(w ^ (salt + ++place * 0xE7037ED1A0B428DBULL));
        }
    }
    return h;
}

quint64 Table::Impl::sumKeyHashes() const {
    quint64 sum = 0;
    if (useHeap) {
        for (quint32 r = 1; r <= count; ++r)
            sum += recordKeyHash(r, rec(r));
        return sum;
    }
    // Read in large pieces rather than through the mapping: a fresh session has mapped no page yet,
    // and mapping them one fault at a time costs more than copying.
    const quint32 perChunk = std::max<quint32>(1, quint32((1u << 20) / recLen));
    std::vector<char> chunk(size_t(perChunk) * recLen);
    for (quint32 first = 1; first <= count; first += perChunk) {
        const quint32 n = std::min(perChunk, count - first + 1);
        const off_t at = off_t(headerLen) + off_t(first - 1) * off_t(recLen);
        try {
            preadAll(fd, chunk.data(), size_t(n) * recLen, at);
        } catch (const TableError&) {
            return ~keyHash; // the file is shorter than its count: it cannot match
        }
        for (quint32 k = 0; k < n; ++k)
            sum += recordKeyHash(first + k, chunk.data() + size_t(k) * recLen);
    }
    return sum;
}

bool Table::Impl::loadTrusted() {
    const int f = ::open(QFile::encodeName(mdxPath).constData(), O_RDONLY | O_CLOEXEC);
    if (f < 0) return false;
    std::vector<Tag> list;
    quint64 stampKeyHash = 0;
    try {
        struct stat st;
        if (::fstat(f, &st) != 0) throw TableError(QString());
        const mdx::Header h = mdx::readHeader(f, quint64(st.st_size));
        mdxOurs = h.ours;
        // Only before this session's first write: the fingerprint describes the table as others
        // left it, and only the table as it is on disk right now can match it.
        if (!h.stamp || wroteSomething || h.stamp->fingerprint != currentPrint()) throw TableError(QString());
        for (size_t i = 0; i < h.tags.size(); ++i) {
            const mdx::TagHeader& th = h.tags[i];
            Tag t;
            t.owner = this;
            t.name = th.name.toUpper();
            QString why;
            if (list.size() >= size_t(MaxTags) ||
                std::any_of(list.begin(), list.end(), [&](const Tag& o) { return o.name == t.name; }) ||
                !parseExpression(QString::fromLatin1(th.expression), t, &why) || th.keyType != t.type ||
                th.keyLength != t.keyLen)
                throw TableError(QString()); // not one of ours after all: checked the long way
            t.built = true;
            t.total = count;
            t.expectedHash = h.tagHashes[i];
            t.seen.assign(size_t(count) + 1, false);
            t.reader = std::make_unique<mdx::OrderReader>(f, quint64(st.st_size), h.pagesPerBlock, th);
            list.push_back(std::move(t));
        }
        if (deletedCount < 0 && h.stamp->deletedRecords <= count) deletedCount = h.stamp->deletedRecords;
        stampKeyHash = h.stamp->keyHash;
    } catch (const TableError&) {
        ::close(f);
        return false;
    }
    if (mdxFd >= 0) ::close(mdxFd);
    mdxFd = f;
    tags = std::move(list);
    trusted = true;
    fpValidOnDisk = true;
    hashParts = keyFieldParts();
    keyHash = stampKeyHash;
    keyHashKnown = true;
    return true;
}

void Table::Impl::readOrder(Tag& t, size_t want) {
    try {
        const size_t from = t.order.size();
        const bool end = t.reader->read(t.order, want);
        for (size_t k = from; k < t.order.size(); ++k) {
            const quint32 r = t.order[k];
            if (r < 1 || r > t.total || t.seen[r]) throw TableError(QString());
            t.seen[r] = true;
        }
        if (t.order.size() > t.total || (end && t.order.size() != t.total) ||
            (end && mdx::orderHash(t.order) != t.expectedHash))
            throw TableError(QString());
        if (end) {
            t.reader.reset();
            t.seen = {};
        }
    } catch (const TableError&) {
        // The tree behind a valid header is damaged: the order comes from the records after all.
        t.reader.reset();
        t.seen = {};
        t.pending.clear(); // the sort takes in every record
        std::vector<Tag*> list{&t};
        extractKeys(list);
        sortTag(t);
        rebuilt = true;
        mdxDirty = true;
        posKnown = false;
    }
}

void Table::Impl::mergePending(Tag& t) {
    if (t.pending.empty()) return;
    completeOrder(t);
    if (t.pending.empty()) return; // a damaged order was sorted again, the pending records with it
    cacheKeysIfWorthIt(t);
    auto lessFn = [&t](quint32 a, quint32 b) { return t.less(a, b); };
    std::sort(t.pending.begin(), t.pending.end(), lessFn);
    std::vector<quint32> merged(t.order.size() + t.pending.size());
    std::merge(t.order.begin(), t.order.end(), t.pending.begin(), t.pending.end(), merged.begin(), lessFn);
    t.order.swap(merged);
    t.pending.clear();
}

// An order is right when it is a permutation of all records in strict key order; that is exactly
// the order a fresh sort would give.
bool Table::Impl::orderMatches(const Tag& t, const std::vector<quint32>& o) const {
    if (o.size() != count) return false;
    std::vector<bool> seen(size_t(count) + 1, false);
    for (size_t k = 0; k < o.size(); ++k) {
        const quint32 r = o[k];
        if (r < 1 || r > count || seen[r]) return false;
        seen[r] = true;
        // The keys lie in record order and are visited in key order: fetch ahead of the compare.
        constexpr size_t Ahead = 16;
        if (t.hasKeys && k + Ahead < o.size() && o[k + Ahead] >= 1 && o[k + Ahead] <= count) {
            if (t.type == 'N')
                __builtin_prefetch(&t.nkeys[o[k + Ahead] - 1]);
            else
                __builtin_prefetch(t.ckey(o[k + Ahead]));
        }
        if (k > 0 && !t.less(o[k - 1], r)) return false;
    }
    return true;
}

// Builds the keys of one tag (or of all, tag < 0) that are not built yet, in one pass over the
// records, and checks each against its .MDX order.
void Table::Impl::buildTags(int tag) {
    ensureIndexes();
    std::vector<Tag*> list;
    for (size_t i = 0; i < tags.size(); ++i)
        if (!tags[i].built && (tag < 0 || int(i) == tag)) list.push_back(&tags[i]);
    if (list.empty()) return;
    extractKeys(list);
    for (Tag* tp : list) {
        Tag& t = *tp;
        std::vector<quint32> o = std::move(t.mdxOrder);
        t.mdxOrder = {};
        t.built = true;
        if (orderMatches(t, o)) {
            t.order = std::move(o);
        } else {
            sortTag(t);
            rebuilt = true;
            mdxDirty = true;
        }
    }
}

void Table::Impl::writeMdx(const mdx::Stamp* stamp) {
    buildTags(-1);
    for (Tag& t : tags)
        mergePending(t);
    if (tags.empty()) {
        if (QFileInfo::exists(mdxPath) && !QFile::remove(mdxPath))
            throw TableError(
                QStringLiteral("Die Indexdatei %1 kann nicht gelöscht werden.").arg(displayName(mdxPath)));
        updateTagFlags();
        mdxDirty = false;
        return;
    }
    std::vector<mdx::TagKeys> keys;
    keys.reserve(tags.size());
    char scratch[MaxCharKey + 8];
    for (Tag& t : tags) {
        completeOrder(t);
        mdx::TagKeys k;
        k.name = t.name;
        k.expression = t.expression.toLatin1();
        k.keyType = t.type;
        k.keyLength = t.keyLen;
        k.entries.reserve(t.order.size());
        for (quint32 r : t.order) {
            if (t.type == 'N')
                k.entries.emplace_back(mdx::numericKey(t.numKey(r)), r);
            else
                k.entries.emplace_back(QByteArray(t.keyBytes(r, scratch), t.keyLen), r);
        }
        keys.push_back(std::move(k));
    }
    const QByteArray bytes = mdx::build(QFileInfo(path).completeBaseName().toLatin1(), keys, stamp);
    writeAtomically(mdxPath, bytes);
    mdxOurs = true;
    fpValidOnDisk = stamp != nullptr;
    updateTagFlags();
    mdxDirty = false;
}

// Before the first write of a session: the trust in the .MDX is settled on the table as it was,
// and a fingerprint on disk is voided (and synced) before any record changes, so that neither a
// killed process nor a power loss leaves a fingerprint that matches changed records.
void Table::Impl::aboutToWrite() {
    if (invalidated) return;
    // A trusted .MDX is taken now, as it will not match the table after this write; any other
    // .MDX is left unread, a write does not need it.
    if (!indexesLoaded && QFileInfo::exists(mdxPath) && loadTrusted()) indexesLoaded = true;
    mdx::invalidateFingerprint(mdxPath);
    invalidated = true;
    fpValidOnDisk = false;
    wroteSomething = true;
}

// Someone who ignores the lock may have written while the table was open: the orders are checked
// against the records as they are now, and a tag that does not match is sorted again. False when
// the file holds other records than this table knows of.
bool Table::Impl::checkOrdersAgainstRecords() {
    uchar c[4];
    try {
        preadAll(fd, c, 4, 4);
    } catch (const TableError&) {
        return false;
    }
    if (get32(c) != count) return false;
    std::vector<Tag*> list;
    for (Tag& t : tags) {
        mergePending(t);
        completeOrder(t);
        list.push_back(&t);
    }
    extractKeys(list);
    for (Tag& t : tags) {
        if (!orderMatches(t, t.order)) {
            sortTag(t);
            mdxDirty = true;
        }
    }
    return true;
}

// A trusted session that kept its key hash: one pass over the records tells whether they hold the
// keys, deletion flags and count that this session's orders were kept for.
bool Table::Impl::keysUnchangedByOthers() {
    if (!keyHashKnown) return false;
    uchar c[4];
    try {
        preadAll(fd, c, 4, 4);
    } catch (const TableError&) {
        return false;
    }
    return get32(c) == count && sumKeyHashes() == keyHash;
}

// What the .MDX may vouch for at an exclusive close: the table as it is now on disk, with every
// order checked against it. Nothing when the table changed behind this session's back.
std::optional<mdx::Stamp> Table::Impl::prepareStamp() {
    ensureIndexes();
    if (tags.empty()) return {};
    bool quick = false;
    if (!wroteSomething) {
        if (currentPrint() != openPrint) return {};
        buildTags(-1); // checks the tags that nothing has checked yet
        for (Tag& t : tags)
            completeOrder(t);
    } else if (keysUnchangedByOthers()) {
        quick = true;
    } else if (!checkOrdersAgainstRecords()) {
        return {};
    }
    updateTagFlags(); // before the stamp, which describes the file after every write
    // The records are on disk before a fingerprint says that the orders match them.
    if (::fdatasync(fd) != 0) return {};
    if (dbtFd >= 0) ::fdatasync(dbtFd);
    mdx::Stamp stamp;
    stamp.fingerprint = currentPrint();
    if (deletedCount >= 0) stamp.deletedRecords = quint32(deletedCount);
    if (quick) {
        stamp.keyHash = keyHash;
    } else {
        hashParts = keyFieldParts();
        stamp.keyHash = sumKeyHashes();
    }
    return stamp;
}

void Table::Impl::finishIndexes() {
    if (mode == OpenMode::Exclusive && (mdxDirty || wroteSomething || !fpValidOnDisk)) {
        const bool loaded = indexesLoaded;
        ensureIndexes();
        // An .MDX that nobody used in this session and that cannot be read as it is (damaged,
        // missing, or with tags of another program) is left for the repair to see.
        if (!loaded && mdxDirty) return;
        if (const std::optional<mdx::Stamp> stamp = prepareStamp()) {
            if (mdxDirty || !mdxOurs) {
                // A file of another program is only replaced when its orders had to change.
                if (mdxDirty) writeMdx(&*stamp);
                return;
            }
            std::vector<quint64> hashes;
            for (Tag& t : tags) {
                mergePending(t);
                hashes.push_back(t.reader ? t.expectedHash : mdx::orderHash(t.order));
            }
            mdx::writeFingerprint(mdxPath, *stamp, hashes);
            fpValidOnDisk = true;
            return;
        }
    }
    if (mdxDirty) {
        ensureIndexes();
        writeMdx();
    } else if (indexesLoaded && tags.empty() && mdxFlag) {
        updateTagFlags();
    }
}

// The production-index flag of the header and the per-field flag of fields with their own tag.
void Table::Impl::updateTagFlags() {
    uchar flag = tags.empty() ? 0 : 1;
    if ((flag == 1) != mdxFlag) {
        aboutToWrite();
        pwriteAll(fd, &flag, 1, 28, path);
        mdxFlag = flag == 1;
    }
    for (size_t f = 0; f < defs.size(); ++f) {
        uchar own = 0;
        for (const Tag& t : tags)
            if (t.name == defs[f].name && t.expression.compare(defs[f].name, Qt::CaseInsensitive) == 0)
                own = 1;
        const off_t at = off_t(32 + 32 * f + 31);
        if (qint64(at) >= qint64(headerLen)) break;
        const uchar now = uchar(base()[at]);
        if (now != own) {
            aboutToWrite();
            pwriteAll(fd, &own, 1, at, path);
        }
    }
}

// --- filter --------------------------------------------------------------------------------

CompiledFilter Table::Impl::compile(const QString& text) const {
    CompiledFilter out;
    auto fail = [&](const QString& why) -> void {
        throw TableError(QStringLiteral("Ungültiger Filter \"%1\": %2").arg(text, why));
    };
    struct Tok {
        enum K { Ident, Str, Number, Op, LParen, RParen, End } k;
        QString s;
        tbl::Op op = tbl::Op::Eq;
        Tok(K kind, QString text = {}) : k(kind), s(std::move(text)) {}
    };
    std::vector<Tok> toks;
    const int n = int(text.size());
    for (int i = 0; i < n;) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n && (text[j].isLetterOrNumber() || text[j] == QLatin1Char('_')))
                ++j;
            toks.push_back({Tok::Ident, text.mid(i, j - i)});
            i = j;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString s;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (text[j] == c) {
                    if (j + 1 < n && text[j + 1] == c) {
                        s += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                s += text[j++];
            }
            if (!closed) fail(QStringLiteral("ein Text ist nicht abgeschlossen"));
            toks.push_back({Tok::Str, s});
            i = j;
        } else if (c.isDigit() ||
                   ((c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.')) && i + 1 < n &&
                    (text[i + 1].isDigit() || text[i + 1] == QLatin1Char('.')))) {
            int j = i + 1;
            while (j < n && (text[j].isDigit() || text[j] == QLatin1Char('.')))
                ++j;
            toks.push_back({Tok::Number, text.mid(i, j - i)});
            i = j;
        } else if (c == QLatin1Char('(')) {
            toks.push_back({Tok::LParen, {}});
            ++i;
        } else if (c == QLatin1Char(')')) {
            toks.push_back({Tok::RParen, {}});
            ++i;
        } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
                   c == QLatin1Char('!')) {
            const QChar d = i + 1 < n ? text[i + 1] : QChar();
            Tok t(Tok::Op);
            int len = 1;
            if (c == QLatin1Char('=')) {
                t.op = Op::Eq;
            } else if (c == QLatin1Char('!')) {
                if (d != QLatin1Char('=')) fail(QStringLiteral("unbekanntes Zeichen \"!\""));
                t.op = Op::Ne;
                len = 2;
            } else if (c == QLatin1Char('<')) {
                t.op = d == QLatin1Char('=') ? Op::Le : (d == QLatin1Char('>') ? Op::Ne : Op::Lt);
                len = (d == QLatin1Char('=') || d == QLatin1Char('>')) ? 2 : 1;
            } else {
                t.op = d == QLatin1Char('=') ? Op::Ge : Op::Gt;
                len = d == QLatin1Char('=') ? 2 : 1;
            }
            toks.push_back(t);
            i += len;
        } else {
            fail(QStringLiteral("unbekanntes Zeichen \"%1\"").arg(c));
        }
    }
    toks.push_back({Tok::End, {}});
    size_t at = 0;
    auto isWord = [&](const char* w) {
        return toks[at].k == Tok::Ident && toks[at].s.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    auto add = [&](FNode nd) {
        out.nodes.push_back(std::move(nd));
        return int(out.nodes.size() - 1);
    };
    std::function<int()> parseOr;
    std::function<int()> parseUnary = [&]() -> int {
        if (out.nodes.size() > 10000) fail(QStringLiteral("der Filter ist zu lang"));
        if (isWord("not")) {
            ++at;
            FNode nd;
            nd.kind = FNode::Not;
            nd.a = parseUnary();
            return add(nd);
        }
        if (toks[at].k == Tok::LParen) {
            ++at;
            const int e = parseOr();
            if (toks[at].k != Tok::RParen) fail(QStringLiteral("eine schliessende Klammer fehlt"));
            ++at;
            return e;
        }
        if (toks[at].k != Tok::Ident) fail(QStringLiteral("ein Feldname wird erwartet"));
        const QString name = toks[at].s;
        const int f = fieldIndex(name);
        if (f < 0) fail(QStringLiteral("das Feld %1 gibt es nicht").arg(name));
        ++at;
        if (toks[at].k != Tok::Op) fail(QStringLiteral("nach %1 wird ein Vergleich erwartet").arg(name));
        FNode nd;
        nd.kind = FNode::Cmp;
        nd.field = f;
        nd.op = toks[at].op;
        ++at;
        const Tok lit = toks[at];
        bool bareBool = false;
        if (lit.k == Tok::Ident && (lit.s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                                    lit.s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0))
            bareBool = true;
        if (lit.k != Tok::Str && lit.k != Tok::Number && !bareBool)
            fail(QStringLiteral("nach dem Vergleich wird ein Wert erwartet"));
        ++at;
        const FieldDef& def = defs[size_t(f)];
        switch (def.type) {
        case FieldType::Numeric:
        case FieldType::Float: {
            const QByteArray b = lit.s.toLatin1();
            double v = 0;
            const Num r = bareBool ? Num::Bad : parseNumber(b.constData(), int(b.size()), v);
            if (r == Num::Bad) fail(QStringLiteral("'%1' ist keine Zahl").arg(lit.s));
            nd.lit = r == Num::Null ? FNode::Blank : FNode::Number;
            nd.num = v;
            break;
        }
        case FieldType::Logical: {
            const QString s = lit.s.trimmed().toUpper();
            if (nd.op != Op::Eq && nd.op != Op::Ne)
                fail(QStringLiteral("logische Felder erlauben nur = und <>"));
            if (s == QLatin1String("T") || s == QLatin1String("TRUE") || s == QLatin1String("Y") ||
                s == QLatin1String("J"))
                nd.bval = true;
            else if (s == QLatin1String("F") || s == QLatin1String("FALSE") || s == QLatin1String("N"))
                nd.bval = false;
            else
                fail(QStringLiteral("'%1' ist kein logischer Wert").arg(lit.s));
            nd.lit = FNode::Bool;
            break;
        }
        case FieldType::Memo:
            fail(QStringLiteral("nach dem Memofeld %1 kann nicht gefiltert werden").arg(def.name));
            break;
        case FieldType::Character:
        case FieldType::Date: {
            QByteArray b = encodeText(lit.s);
            b.truncate(trimmedLength(b.constData(), int(b.size())));
            nd.lit = FNode::Text;
            nd.text = b;
            break;
        }
        }
        return add(nd);
    };
    auto parseAnd = [&]() -> int {
        int l = parseUnary();
        while (isWord("and")) {
            ++at;
            FNode nd;
            nd.kind = FNode::And;
            nd.a = l;
            nd.b = parseUnary();
            l = add(nd);
        }
        return l;
    };
    parseOr = [&]() -> int {
        int l = parseAnd();
        while (isWord("or")) {
            ++at;
            FNode nd;
            nd.kind = FNode::Or;
            nd.a = l;
            nd.b = parseAnd();
            l = add(nd);
        }
        return l;
    };
    if (toks.size() == 1) return out; // empty text: no condition
    out.root = parseOr();
    if (toks[at].k != Tok::End) fail(QStringLiteral("unerwarteter Text \"%1\"").arg(toks[at].s));
    return out;
}

namespace {
bool applyOp(Op op, int c) {
    switch (op) {
    case Op::Eq:
        return c == 0;
    case Op::Ne:
        return c != 0;
    case Op::Lt:
        return c < 0;
    case Op::Le:
        return c <= 0;
    case Op::Gt:
        return c > 0;
    case Op::Ge:
        return c >= 0;
    }
    return false;
}
} // namespace

bool Table::Impl::evalNode(const CompiledFilter& f, int n, const char* r) const {
    const FNode& nd = f.nodes[size_t(n)];
    switch (nd.kind) {
    case FNode::And:
        return evalNode(f, nd.a, r) && evalNode(f, nd.b, r);
    case FNode::Or:
        return evalNode(f, nd.a, r) || evalNode(f, nd.b, r);
    case FNode::Not:
        return !evalNode(f, nd.a, r);
    case FNode::Cmp:
        break;
    }
    const FieldInfo& fi = infos[size_t(nd.field)];
    const char* p = r + fi.offset;
    switch (nd.lit) {
    case FNode::Text:
        return applyOp(
            nd.op, compareBytes(p, trimmedLength(p, fi.length), nd.text.constData(), int(nd.text.size())));
    case FNode::Number: {
        double v = 0;
        // No value (or an unreadable one) matches no comparison but "<>".
        if (parseNumber(p, fi.length, v) != Num::Ok) return nd.op == Op::Ne;
        return applyOp(nd.op, v < nd.num ? -1 : (v > nd.num ? 1 : 0));
    }
    case FNode::Blank: {
        double v = 0;
        // A blank literal stands for "no value", which sorts below every number.
        const bool isNull = parseNumber(p, fi.length, v) != Num::Ok;
        return applyOp(nd.op, isNull ? 0 : 1);
    }
    case FNode::Bool: {
        const char c = p[0];
        const bool t = c == 'T' || c == 't' || c == 'Y' || c == 'y';
        const bool fl = c == 'F' || c == 'f' || c == 'N' || c == 'n';
        if (!t && !fl) return nd.op == Op::Ne;
        return nd.op == Op::Eq ? t == nd.bval : t != nd.bval;
    }
    }
    return false;
}

// --- view ----------------------------------------------------------------------------------

void Table::Impl::rebuildView() {
    view.clear();
    viewIsTag = false;
    if (!identity()) {
        if (curTag >= 0) {
            Tag& t = tags[size_t(curTag)];
            mergePending(t);
            if (!filterActive()) {
                viewIsTag = true;
            } else {
                completeOrder(t);
                // The test runs in stored order, which reads the file front to back; the index
                // order then only looks up one byte per record.
                std::vector<char> pass(count);
                for (quint32 r = 1; r <= count; ++r)
                    pass[r - 1] = passes(r);
                view.reserve(t.order.size());
                for (quint32 r : t.order)
                    if (pass[r - 1]) view.push_back(r);
            }
        } else {
            for (quint32 r = 1; r <= count; ++r)
                if (passes(r)) view.push_back(r);
        }
    }
    viewValid = true;
}

// The view as a vector of its own, for changes that the tag's order must not see.
void Table::Impl::materializeView() {
    Tag& t = tags[size_t(curTag)];
    completeOrder(t);
    view.clear();
    view.reserve(t.order.size());
    for (quint32 r : t.order)
        if (!deleted(r)) view.push_back(r);
    viewIsTag = false;
    posKnown = false;
}

void Table::Impl::ensureView() {
    if (viewValid) return;
    rebuildView();
    if (cur != 0) placeOn(cur); // the same record: no move is signalled
}

void Table::Impl::placeOn(quint32 r) {
    Q_ASSERT(r >= 1 && r <= count);
    if (identity()) {
        setCurrent(r, qint64(r) - 1);
        return;
    }
    // The view holds exactly the records that pass, so membership needs no search.
    const bool in = passes(r);
    setCurrent(r, 0);
    posKnown = false;
    offView = !in;
}

void Table::Impl::gotoFirst() {
    ensureView();
    qint64 p;
    if (findForward(0, p)) {
        setCurrent(recAt(p), p);
        bof = true;
        eof = false;
    } else {
        clearCurrent();
    }
}

qint64 Table::Impl::visibleCount() {
    ensureView();
    if (!identity() && !viewIsTag) return qint64(view.size());
    if (deletedCount < 0) {
        deletedCount = 0;
        for (quint32 r = 1; r <= count; ++r)
            if (deleted(r)) ++deletedCount;
    }
    return qint64(count) - deletedCount;
}

// --- editing -------------------------------------------------------------------------------

void Table::Impl::settle() {
    if (state == State::Edit || state == State::Insert) {
        runUpdateHandlers();
        if (modified)
            post();
        else
            q->cancel();
    }
}

void Table::Impl::touchHeaderDate() {
    aboutToWrite();
    if (dateWritten) return;
    uchar d[3];
    putHeaderDate(d);
    pwriteAll(fd, d, 3, 1, path);
    dateWritten = true;
}

void Table::Impl::writeHeaderCount(quint32 n) {
    uchar c[4];
    put32(c, n);
    pwriteAll(fd, c, 4, 4, path);
}

quint32 Table::Impl::writeMemo(const QByteArray& text) {
    const quint32 bs = memoBlockSize;
    const quint32 block =
        std::max<quint32>(std::max<quint32>(dbtNextFree, 1), quint32((dbtSize + bs - 1) / bs));
    QByteArray data;
    if (dBase3Memo) {
        data = text + QByteArray("\x1A\x1A", 2);
    } else {
        data.resize(8);
        auto* h = reinterpret_cast<uchar*>(data.data());
        h[0] = 0xFF;
        h[1] = 0xFF;
        h[2] = 0x08;
        h[3] = 0x00;
        put32(h + 4, quint32(text.size()) + 8);
        data += text;
    }
    const quint32 blocks = quint32((quint64(data.size()) + bs - 1) / bs);
    data.resize(qsizetype(blocks) * bs, '\0');
    pwriteAll(dbtFd, data.constData(), size_t(data.size()), off_t(quint64(block) * bs), dbtPath);
    dbtSize = std::max<quint64>(dbtSize, quint64(block + blocks) * bs);
    uchar nf[4];
    put32(nf, block + blocks);
    pwriteAll(dbtFd, nf, 4, 0, dbtPath);
    dbtNextFree = block + blocks;
    return block;
}

void Table::Impl::post() {
    requireWritable();
    if (state != State::Edit && state != State::Insert)
        throw TableError(QStringLiteral("Die Tabelle %1 ist nicht im Bearbeitungsmodus.").arg(tableName()));
    runUpdateHandlers();
    if (q->beforePost) q->beforePost(*q);
    buildTags(-1);
    aboutToWrite();
    const bool inserting = state == State::Insert;
    QByteArray& record = buf; // written in place: memo references and the deletion flag
    // Memos first: the record must never point at text that is not on disk yet.
    for (const auto& [f, textBytes] : memoEdits) {
        char* ref = record.data() + infos[size_t(f)].offset;
        if (textBytes.isEmpty()) {
            std::memset(ref, ' ', 10);
        } else {
            const quint32 block = writeMemo(textBytes);
            char tmp[16];
            formatInteger(block, 10, 0, tmp);
            std::memcpy(ref, tmp, 10);
        }
    }
    record[0] = ' ';
    const quint32 r = inserting ? count + 1 : cur;
    const off_t at = off_t(headerLen) + off_t(r - 1) * off_t(recLen);
    // Which fields differ from the record on disk: tags of untouched fields need no work.
    std::bitset<MaxFields + 1> changed;
    if (!inserting) {
        const char* old = rec(r);
        for (size_t f = 0; f < infos.size(); ++f) {
            const FieldInfo& fi = infos[f];
            if (std::memcmp(old + fi.offset, record.constData() + fi.offset, size_t(fi.length)) != 0)
                changed.set(f);
        }
    }
    const IndexPlan plan = planIndexUpdate(r, inserting, changed);
    // A change outside the key fields leaves the key hash as it is.
    const bool hashMoves = keyHashKnown && plan.keyFieldsChanged;
    if (hashMoves && !inserting) keyHash -= recordKeyHash(r, rec(r));
    touchHeaderDate();
    if (inserting) {
        ensureMapped(size_t(at) + recLen + 1);
        const QByteArray withEnd = record + '\x1A';
        pwriteAll(fd, withEnd.constData(), size_t(withEnd.size()), at, path);
        if (useHeap) std::memcpy(heap.data() + at, record.constData(), recLen);
        writeHeaderCount(r);
        count = r;
    } else {
        pwriteAll(fd, record.constData(), recLen, at, path);
        if (useHeap) std::memcpy(heap.data() + at, record.constData(), recLen);
    }
    if (hashMoves) keyHash += recordKeyHash(r, rec(r));
    buf.clear();
    memoEdits.clear();
    modified = false;
    updateIndexesAfterPost(r, inserting, plan);
    setState(State::Browse);
    eof = bof = false;
    Q_EMIT q->recordPosted(r, inserting);
    if (q->afterPost) q->afterPost(*q);
}

Table::Impl::IndexPlan Table::Impl::planIndexUpdate(quint32 r, bool inserted,
                                                    const std::bitset<MaxFields + 1>& changed) {
    IndexPlan plan;
    plan.oldPos.fill(IndexPlan::Unchanged);
    plan.keyFieldsChanged = inserted;
    if (inserted) return plan;
    const char* old = rec(r);
    const char* now = buf.constData();
    for (size_t i = 0; i < tags.size(); ++i) {
        Tag& t = tags[i];
        if (std::none_of(t.fields.begin(), t.fields.end(), [&](int f) { return changed.test(size_t(f)); }))
            continue;
        plan.keyFieldsChanged = true;
        char a[MaxCharKey + 8], b[MaxCharKey + 8];
        double x = 0, y = 0;
        keyOf(t, old, a, x);
        keyOf(t, now, b, y);
        if (t.type == 'N' ? x == y : std::memcmp(a, b, size_t(t.keyLen)) == 0) continue;
        if (t.isPending(r)) {
            plan.oldPos[i] = IndexPlan::Pending;
            continue;
        }
        completeOrder(t);
        cacheKeysIfWorthIt(t);
        if (t.isPending(r)) { // a damaged order was sorted again with the pending records
            plan.oldPos[i] = IndexPlan::Pending;
            continue;
        }
        const auto it = std::lower_bound(t.order.begin(), t.order.end(), r,
                                         [&t](quint32 p, quint32 q) { return t.less(p, q); });
        Q_ASSERT(it != t.order.end() && *it == r);
        plan.oldPos[i] = it - t.order.begin();
    }
    // The position in the view, while the current order still sees the old key.
    if (!identity() && viewValid && !offView && cur == r &&
        (filterActive() || (curTag >= 0 && plan.oldPos[size_t(curTag)] != IndexPlan::Unchanged)))
        plan.oldViewPos = position();
    return plan;
}

// Keeps every tag, the view and the cursor in step with record r after it was written.
void Table::Impl::updateIndexesAfterPost(quint32 r, bool inserted, const IndexPlan& plan) {
    const char* now = rec(r);
    char keyBuf[MaxCharKey + 8];
    char* const key = keyBuf;
    if (inserted && viewValid && viewIsTag) materializeView(); // the new record goes into the view only
    for (size_t i = 0; i < tags.size(); ++i) {
        Tag& t = tags[i];
        double num = 0;
        if (inserted) {
            if (t.hasKeys) {
                keyOf(t, now, key, num);
                if (t.type == 'N')
                    t.nkeys.push_back(num);
                else
                    t.ckeys.insert(t.ckeys.end(), key, key + t.keyLen);
            }
            t.pending.push_back(r);
            mdxDirty = true;
            continue;
        }
        const qint64 op = plan.oldPos[i];
        if (op == IndexPlan::Unchanged) continue;
        mdxDirty = true;
        if (t.hasKeys) {
            keyOf(t, now, key, num);
            if (t.type == 'N')
                t.nkeys[r - 1] = num;
            else
                std::memcpy(t.ckeys.data() + size_t(r - 1) * size_t(t.keyLen), key, size_t(t.keyLen));
        }
        if (op == IndexPlan::Pending) continue; // not in order yet: the new key is all it needs
        auto less = [&](quint32 a, quint32 b) { return t.less(a, b); };
        auto b = t.order.begin();
        if (op > 0 && less(r, b[op - 1])) {
            auto np = std::lower_bound(b, b + op, r, less);
            std::rotate(np, b + op, b + op + 1);
        } else if (op + 1 < qint64(t.order.size()) && less(b[op + 1], r)) {
            auto np = std::lower_bound(b + op + 1, t.order.end(), r, less);
            std::rotate(b + op, b + op + 1, np);
        }
    }
    // The view.
    if (!viewValid) {
        placeOn(r);
        return;
    }
    if (identity()) {
        setCurrent(r, qint64(r) - 1);
        return;
    }
    const qint64 oldViewPos = plan.oldViewPos;
    if (viewIsTag) { // the tag's order is the view: it has moved the record already
        if (oldViewPos >= 0) placeOn(r);
        return;
    }
    if (!inserted && !offView && oldViewPos < 0)
        return; // neither its key in this order nor the filter changed
    auto less = [&](quint32 a, quint32 b) { return viewLess(a, b); };
    if (oldViewPos >= 0 && passes(r)) {
        // Still visible: move it to its new place by rotating only the stretch in between.
        const qint64 op = oldViewPos;
        auto b = view.begin();
        qint64 np = op;
        if (op > 0 && less(r, b[op - 1])) {
            np = std::lower_bound(b, b + op, r, less) - b;
            std::rotate(b + np, b + op, b + op + 1);
        } else if (op + 1 < qint64(view.size()) && less(b[op + 1], r)) {
            np = (std::lower_bound(b + op + 1, view.end(), r, less) - b) - 1;
            std::rotate(b + op, b + op + 1, b + np + 1);
        }
        setCurrent(r, np);
        return;
    }
    if (oldViewPos >= 0) view.erase(view.begin() + oldViewPos);
    if (passes(r)) {
        auto it = std::lower_bound(view.begin(), view.end(), r, less);
        const qint64 p = it - view.begin();
        view.insert(it, r);
        setCurrent(r, p);
    } else {
        // The record left the view: it stays current, and next() goes on with its successor.
        const qint64 p = oldViewPos >= 0
                             ? oldViewPos
                             : qint64(std::lower_bound(view.begin(), view.end(), r, less) - view.begin());
        setCurrent(r, p);
        offView = true;
    }
}

void Table::Impl::checkInvariants() {
#ifndef NDEBUG
    if (!open) {
        Q_ASSERT(cur == 0);
        return;
    }
    Q_ASSERT(cur <= count);
    if (viewValid && cur != 0 && !offView && state != State::Insert) {
        if (posKnown) {
            Q_ASSERT(pos >= 0 && pos < posCount());
            Q_ASSERT(recAt(pos) == cur);
        }
    }
    if (state == State::Edit || state == State::Insert) Q_ASSERT(quint32(buf.size()) == recLen);
    for (const Tag& t : tags)
        Q_ASSERT(!t.built || t.orderSize() + t.pending.size() == count);
#endif
}

// ============================================================================================
// Table

Table::Table(QObject* parent) : QObject(parent), d(std::make_unique<Impl>(this)) {}

Table::~Table() {
    try {
        d->closeTable();
    } catch (...) {
        // Destructors never throw; the .MDX is rebuilt at the next open.
    }
}

void Table::setFileName(const QString& dbfPath) {
    d->fileName = dbfPath;
}
QString Table::fileName() const {
    return d->open ? d->path : d->fileName;
}

void Table::open(OpenMode mode) {
    if (d->open) close();
    if (d->fileName.isEmpty())
        throw TableError(QStringLiteral("Für die Tabelle ist kein Dateiname gesetzt."));
    d->openFiles(mode);
    static quint64 generations = 0;
    d->generation = ++generations;
    d->open = true;
    d->indexesLoaded = false;
    d->rebuilt = false;
    d->mdxDirty = false;
    d->tags.clear();
    d->dateWritten = false;
    d->wroteSomething = false;
    d->trusted = false;
    d->fpValidOnDisk = false;
    d->mdxOurs = false;
    d->invalidated = false;
    d->keyHashKnown = false;
    d->openPrint = d->currentPrint();
    d->deletedCount = -1;
    d->viewValid = false;
    d->viewIsTag = false;
    d->cur = 0;
    d->offView = false;
    // The chosen index and filter survive close and reopen, as table properties do. An index that
    // no longer exists is dropped rather than refusing the open (the repair must still get in).
    d->curTag = -1;
    if (!d->pendingIndexName.isEmpty()) {
        try {
            d->ensureIndexes();
        } catch (...) {
            d->closeTable();
            throw;
        }
        d->pendingIndexName.clear();
    }
    d->filter = CompiledFilter();
    if (!d->filterText.isEmpty()) {
        try {
            d->filter = d->compile(d->filterText);
        } catch (const TableError&) {
            d->filterText.clear();
        }
    }
    d->state = State::Browse;
    Q_EMIT stateChanged();
    d->gotoFirst();
    Q_EMIT dataReset();
    d->checkInvariants();
}

void Table::close() {
    if (!d->open) return;
    // The current index is remembered by name for the next open.
    if (d->curTag >= 0 && size_t(d->curTag) < d->tags.size())
        d->pendingIndexName = d->tags[size_t(d->curTag)].name;
    d->closeTable();
}

bool Table::isOpen() const {
    return d->open;
}
OpenMode Table::openMode() const {
    return d->mode;
}
State Table::state() const {
    return d->state;
}

const std::vector<FieldDef>& Table::fieldDefs() const {
    return d->defs;
}
int Table::fieldCount() const {
    return int(d->defs.size());
}
bool Table::hasField(const QString& name) const {
    return d->fieldIndex(name) >= 0;
}
int Table::fieldIndex(const QString& name) const {
    return d->fieldIndex(name);
}
Field Table::field(const QString& name) {
    const int i = d->requireField(name);
    return Field(this, d->defs[size_t(i)].name);
}
Field Table::fieldByIndex(int index) {
    if (index < 0 || size_t(index) >= d->defs.size())
        throw TableError(
            QStringLiteral("Die Tabelle %1 hat kein Feld Nr. %2.").arg(d->tableName()).arg(index + 1));
    return Field(this, d->defs[size_t(index)].name);
}

QStringList Table::tagNames() const {
    QStringList out;
    if (!d->open) return out;
    d->ensureIndexes();
    for (const Tag& t : d->tags)
        out << t.name;
    return out;
}

std::vector<TagDef> Table::tags() const {
    std::vector<TagDef> out;
    if (!d->open) return out;
    d->ensureIndexes();
    for (const Tag& t : d->tags)
        out.push_back({t.name, t.expression});
    return out;
}

void Table::addIndex(const TagDef& tag) {
    d->requireExclusive();
    d->settle();
    d->ensureIndexes();
    const QString name = tag.name.trimmed().toUpper();
    if (name.isEmpty() || name.size() > 10)
        throw TableError(
            QStringLiteral("Der Indexname \"%1\" ist ungültig (1 bis 10 Zeichen).").arg(tag.name));
    for (QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            throw TableError(QStringLiteral("Der Indexname \"%1\" ist ungültig.").arg(tag.name));
    if (d->tagIndex(name) >= 0) throw TableError(QStringLiteral("Den Index %1 gibt es bereits.").arg(name));
    if (d->tags.size() >= size_t(MaxTags))
        throw TableError(QStringLiteral("Die Tabelle hat bereits %1 Indexe.").arg(MaxTags));
    Tag t;
    t.owner = d.get();
    t.name = name;
    QString why;
    if (!d->parseExpression(tag.expression, t, &why))
        throw TableError(
            QStringLiteral("Der Indexausdruck \"%1\" ist ungültig: %2.").arg(tag.expression, why));
    std::vector<Tag*> list{&t};
    d->extractKeys(list);
    Impl::sortTag(t);
    t.built = true;
    const QString current = d->curTag >= 0 ? d->tags[size_t(d->curTag)].name : QString();
    d->tags.push_back(std::move(t));
    d->keyHashKnown = false; // it covers the key fields of the tags at open
    d->curTag = current.isEmpty() ? -1 : d->tagIndex(current);
    d->writeMdx();
}

void Table::deleteIndex(const QString& name) {
    d->requireExclusive();
    d->settle();
    d->ensureIndexes();
    const int i = d->tagIndex(name);
    if (i < 0) throw TableError(QStringLiteral("Den Index %1 gibt es nicht.").arg(name));
    if (d->curTag == i) {
        d->curTag = -1;
        d->invalidateView();
        d->ensureView();
        Q_EMIT dataReset();
    } else if (d->curTag > i) {
        --d->curTag;
    }
    d->tags.erase(d->tags.begin() + i);
    d->keyHashKnown = false; // it covers the key fields of the tags at open
    d->writeMdx();
}

void Table::emptyTable() {
    d->requireExclusive();
    if (d->state == State::Edit || d->state == State::Insert) cancel();
    d->ensureIndexes();
    for (Tag& t : d->tags) {
        t.built = true;
        t.mdxOrder = {};
        t.reader.reset();
        t.seen = {};
    }
    d->touchHeaderDate();
    // The count goes first, so that it is never ahead of the records.
    d->writeHeaderCount(0);
    d->count = 0;
    d->keyHash = 0;
    if (::ftruncate(d->fd, off_t(d->headerLen)) != 0)
        throw TableError(QStringLiteral("Die Tabelle %1 kann nicht geleert werden: %2")
                             .arg(d->tableName(), sysError(errno)));
    const char eofMark = '\x1A';
    pwriteAll(d->fd, &eofMark, 1, off_t(d->headerLen), d->path);
    if (d->useHeap) d->heap.resize(d->headerLen);
    if (d->dbtFd >= 0) {
        if (::ftruncate(d->dbtFd, 512) != 0)
            throw TableError(QStringLiteral("Die Memodatei %1 kann nicht geleert werden: %2")
                                 .arg(displayName(d->dbtPath), sysError(errno)));
        uchar nf[4];
        put32(nf, 1);
        pwriteAll(d->dbtFd, nf, 4, 0, d->dbtPath);
        d->dbtSize = 512;
        d->dbtNextFree = 1;
    }
    for (Tag& t : d->tags) {
        t.order.clear();
        t.pending.clear();
        t.ckeys.clear();
        t.nkeys.clear();
        t.hasKeys = true;
    }
    d->deletedCount = 0;
    d->clearCurrent(); // before anything looks at the old current record, which is gone
    d->invalidateView();
    d->writeMdx();
    d->gotoFirst();
    Q_EMIT dataReset();
}

bool Table::indexWasRebuilt() const {
    if (!d->open) return d->rebuilt;
    d->buildTags(-1);
    for (Tag& t : d->tags) // a trusted order is checked as it is read, to its end
        d->completeOrder(t);
    return d->rebuilt;
}

bool Table::indexTrusted() const {
    if (d->open) d->ensureIndexes();
    return d->trusted && !d->rebuilt;
}

void Table::setIndexName(const QString& tag) {
    if (!d->open) {
        d->pendingIndexName = tag;
        return;
    }
    d->settle();
    int i = -1;
    if (!tag.isEmpty()) {
        d->ensureIndexes();
        i = d->tagIndex(tag);
        if (i >= 0) d->buildTags(i);
        if (i < 0)
            throw TableError(
                QStringLiteral("Den Index %1 gibt es in der Tabelle %2 nicht.").arg(tag, d->tableName()));
    }
    d->pendingIndexName.clear();
    if (i == d->curTag && d->viewValid) return;
    d->curTag = i;
    const quint32 r = d->cur;
    d->invalidateView();
    d->rebuildView();
    if (r != 0 && d->passes(r)) {
        d->placeOn(r);
    } else if (r != 0) {
        d->gotoFirst();
    }
    d->eof = d->bof = d->cur == 0;
    Q_EMIT dataReset();
    d->checkInvariants();
}

QString Table::indexName() const {
    if (d->curTag >= 0 && size_t(d->curTag) < d->tags.size()) return d->tags[size_t(d->curTag)].name;
    return d->pendingIndexName;
}

void Table::setFilter(const QString& text) {
    if (!d->open) {
        d->filterText = text;
        d->filter = CompiledFilter();
        return;
    }
    CompiledFilter f = d->compile(text); // throws before anything changes
    if (d->filtered) d->settle();
    d->filterText = text;
    d->filter = std::move(f);
    if (d->filtered) {
        d->invalidateView();
        d->gotoFirst();
        Q_EMIT dataReset();
    }
}

QString Table::filter() const {
    return d->filterText;
}

void Table::setFiltered(bool on) {
    if (!d->open) {
        d->filtered = on;
        return;
    }
    d->settle();
    d->filtered = on;
    d->invalidateView();
    d->gotoFirst();
    Q_EMIT dataReset();
    d->checkInvariants();
}

bool Table::filtered() const {
    return d->filtered;
}

void Table::checkFilter(const QString& text) const {
    d->compile(text);
}

void Table::first() {
    d->requireOpen();
    d->settle();
    d->gotoFirst();
}

void Table::last() {
    d->requireOpen();
    d->settle();
    d->ensureView();
    qint64 p;
    if (d->findBackward(d->posCount() - 1, p)) {
        d->setCurrent(d->recAt(p), p);
        d->eof = true;
        d->bof = false;
    } else {
        d->clearCurrent();
    }
}

void Table::next() {
    d->requireOpen();
    d->settle();
    d->ensureView();
    if (d->cur == 0) {
        d->eof = true;
        return;
    }
    qint64 p;
    const qint64 at = d->identity() ? d->pos : d->position();
    if (d->findForward(d->offView ? at : at + 1, p)) {
        d->setCurrent(d->recAt(p), p);
        d->eof = d->bof = false;
    } else {
        d->eof = true;
    }
}

void Table::prior() {
    d->requireOpen();
    d->settle();
    d->ensureView();
    if (d->cur == 0) {
        d->bof = true;
        return;
    }
    qint64 p;
    if (d->findBackward((d->identity() ? d->pos : d->position()) - 1, p)) {
        d->setCurrent(d->recAt(p), p);
        d->eof = d->bof = false;
    } else {
        d->bof = true;
    }
}

int Table::moveBy(int distance) {
    int moved = 0;
    if (distance > 0) {
        while (moved < distance) {
            next();
            if (d->eof) break;
            ++moved;
        }
    } else {
        while (moved > distance) {
            prior();
            if (d->bof) break;
            --moved;
        }
    }
    return moved;
}

bool Table::eof() const {
    return !d->open || d->eof;
}
bool Table::bof() const {
    return !d->open || d->bof;
}
bool Table::isEmpty() const {
    return recordCount() == 0;
}
int Table::recordCount() const {
    if (!d->open) return 0;
    return int(d->visibleCount());
}

Bookmark Table::bookmark() const {
    if (!d->open || d->state == State::Insert) return 0;
    return d->cur;
}

void Table::gotoBookmark(Bookmark b) {
    d->requireOpen();
    d->settle();
    if (b < 1 || b > d->count || d->deleted(b))
        throw TableError(
            QStringLiteral("Der Datensatz %1 der Tabelle %2 existiert nicht.").arg(b).arg(d->tableName()));
    d->ensureView();
    d->placeOn(b);
    d->eof = d->bof = false;
}

bool Table::locate(const QStringList& fields, const QVariantList& values, LocateOptions options) {
    d->requireOpen();
    if (fields.isEmpty() || fields.size() != values.size())
        throw TableError(QStringLiteral("Die Suche braucht zu jedem Feld einen Wert."));
    struct Cond {
        int f;
        bool isNull = false;
        QByteArray text; // Windows-1252, folded when case-insensitive
        double num = 0;
        bool numOk = false;
        bool b = false;
    };
    std::vector<Cond> conds;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        Cond c;
        c.f = d->requireField(fields[i]);
        const QVariant& v = values[i];
        const FieldDef& def = d->defs[size_t(c.f)];
        c.isNull = !v.isValid() || v.isNull();
        if (def.type == FieldType::Numeric || def.type == FieldType::Float) {
            if (!c.isNull) {
                bool ok = false;
                c.num = v.toDouble(&ok);
                if (!ok) {
                    const QByteArray s = v.toString().toLatin1();
                    ok = parseNumber(s.constData(), int(s.size()), c.num) == Num::Ok;
                }
                c.numOk = ok;
            }
        } else if (def.type == FieldType::Logical) {
            c.b = v.toBool();
        } else {
            QByteArray s = d->encodeText(c.isNull ? QString() : v.toString());
            if (!options.partialKey) s.truncate(trimmedLength(s.constData(), int(s.size())));
            if (options.caseInsensitive)
                for (char& ch : s)
                    ch = char(kFold.t[uchar(ch)]);
            c.text = s;
            c.isNull = false;
        }
        conds.push_back(std::move(c));
    }
    d->settle();
    d->ensureView();

    auto matches = [&](quint32 r) {
        const char* data = d->rec(r);
        for (const Cond& c : conds) {
            const FieldDef& def = d->defs[size_t(c.f)];
            const FieldInfo& fi = d->infos[size_t(c.f)];
            const char* p = data + fi.offset;
            switch (def.type) {
            case FieldType::Numeric:
            case FieldType::Float: {
                double v = 0;
                const Num n = parseNumber(p, fi.length, v);
                if (c.isNull) {
                    if (n != Num::Null) return false;
                } else if (!c.numOk || n != Num::Ok || v != c.num) {
                    return false;
                }
                break;
            }
            case FieldType::Logical: {
                const QVariant v = d->value(data, c.f, false);
                if (c.isNull ? v.isValid() : (!v.isValid() || v.toBool() != c.b)) return false;
                break;
            }
            case FieldType::Memo: {
                QByteArray m = d->memoBytes(data, c.f);
                if (options.caseInsensitive)
                    for (char& ch : m)
                        ch = char(kFold.t[uchar(ch)]);
                if (options.partialKey ? !m.startsWith(c.text) : m != c.text) return false;
                break;
            }
            case FieldType::Character:
            case FieldType::Date: {
                const int len = trimmedLength(p, fi.length);
                const int n = int(c.text.size());
                if (options.partialKey ? len < n : len != n) return false;
                if (options.caseInsensitive) {
                    for (int k = 0; k < n; ++k)
                        if (kFold.t[uchar(p[k])] != uchar(c.text[k])) return false;
                } else if (std::memcmp(p, c.text.constData(), size_t(n)) != 0) {
                    return false;
                }
                break;
            }
            }
        }
        return true;
    };

    quint32 found = 0;
    // A tag whose key starts with the first searched field narrows the search to one key range;
    // the first match in the current order is then picked among the candidates.
    int useTag = -1;
    const Cond& c0 = conds.front();
    const FieldDef& d0 = d->defs[size_t(c0.f)];
    if (!options.caseInsensitive) {
        d->ensureIndexes();
        for (size_t i = 0; i < d->tags.size() && useTag < 0; ++i) {
            const Tag& t = d->tags[i];
            if (t.type == 'N' && t.numField == c0.f && c0.numOk && !c0.isNull) useTag = int(i);
            if (t.type == 'C' && d0.type == FieldType::Character && !t.parts.empty() &&
                t.parts[0].offset == d->infos[size_t(c0.f)].offset &&
                t.parts[0].length == d->infos[size_t(c0.f)].length)
                useTag = int(i);
        }
    }
    if (useTag >= 0) {
        d->buildTags(useTag);
        Tag& t = d->tags[size_t(useTag)];
        d->mergePending(t);
        d->completeOrder(t);
        d->cacheKeysIfWorthIt(t);
        std::vector<quint32>::iterator lo, hi;
        if (t.type == 'N') {
            lo = std::lower_bound(t.order.begin(), t.order.end(), c0.num,
                                  [&](quint32 r, double v) { return t.numKey(r) < v; });
            hi = std::upper_bound(lo, t.order.end(), c0.num,
                                  [&](double v, quint32 r) { return v < t.numKey(r); });
        } else {
            const int w = t.parts[0].length;
            QByteArray probe = c0.text;
            if (probe.size() > w) probe.clear(); // longer than the field: no match possible
            const int plen = options.partialKey ? int(probe.size()) : w;
            if (!options.partialKey) probe = probe.leftJustified(w, ' ');
            char scratch[MaxCharKey + 8];
            auto cmp = [&](quint32 r) {
                return std::memcmp(t.keyBytes(r, scratch), probe.constData(), size_t(plen));
            };
            if (c0.text.size() > w) {
                lo = hi = t.order.end();
            } else {
                lo = std::lower_bound(t.order.begin(), t.order.end(), 0,
                                      [&](quint32 r, int) { return cmp(r) < 0; });
                hi = std::upper_bound(lo, t.order.end(), 0, [&](int, quint32 r) { return cmp(r) > 0; });
            }
        }
        const bool sameOrder = useTag == d->curTag;
        for (auto it = lo; it != hi; ++it) {
            const quint32 r = *it;
            if (!d->passes(r) || !matches(r)) continue;
            if (found == 0 || d->viewLess(r, found)) found = r;
            if (sameOrder) break;
        }
    } else {
        qint64 p;
        for (qint64 from = 0; d->findForward(from, p); from = p + 1) {
            const quint32 r = d->recAt(p);
            if (matches(r)) {
                found = r;
                break;
            }
        }
    }
    if (found == 0) return false;
    d->placeOn(found);
    d->eof = d->bof = false;
    d->checkInvariants();
    return true;
}

void Table::edit() {
    d->requireWritable();
    if (d->state == State::Edit || d->state == State::Insert) return;
    if (d->cur == 0) {
        d->ensureView();
        if (d->cur == 0) { // an empty view: editing means adding, as in the original platform
            append();
            return;
        }
    }
    d->buf = QByteArray(d->rec(d->cur), d->recLen);
    d->memoEdits.clear();
    d->modified = false;
    d->setState(State::Edit);
}

void Table::append() {
    d->requireWritable();
    d->settle();
    d->ensureView();
    d->savedCur = d->cur;
    d->savedPos = d->pos;
    d->savedPosKnown = d->posKnown;
    d->savedOffView = d->offView;
    d->buf = QByteArray(int(d->recLen), ' ');
    d->memoEdits.clear();
    d->setState(State::Insert);
    if (onNewRecord) {
        try {
            onNewRecord(*this);
        } catch (...) {
            cancel();
            throw;
        }
    }
    d->modified = false; // defaults of the hook alone do not make the record worth saving
}

void Table::insert() {
    append();
}

void Table::post() {
    d->post();
    d->checkInvariants();
}

void Table::cancel() {
    if (d->state != State::Edit && d->state != State::Insert) return;
    const bool inserting = d->state == State::Insert;
    d->buf.clear();
    d->memoEdits.clear();
    d->modified = false;
    if (inserting) {
        d->cur = d->savedCur;
        d->pos = d->savedPos;
        d->posKnown = d->savedPosKnown;
        d->offView = d->savedOffView;
    }
    d->setState(State::Browse);
    Q_EMIT recordMoved();
}

void Table::deleteRecord() {
    d->requireWritable();
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    if (d->state == State::Edit) cancel();
    d->ensureView();
    if (d->cur == 0)
        throw TableError(
            QStringLiteral("Die Tabelle %1 hat keinen aktuellen Datensatz.").arg(d->tableName()));
    const quint32 r = d->cur;
    d->touchHeaderDate();
    if (d->keyHashKnown) d->keyHash -= d->recordKeyHash(r, d->rec(r));
    const char flag = '*';
    const off_t at = off_t(d->headerLen) + off_t(r - 1) * off_t(d->recLen);
    pwriteAll(d->fd, &flag, 1, at, d->path);
    if (d->useHeap) d->heap[size_t(at)] = flag;
    if (d->keyHashKnown) d->keyHash += d->recordKeyHash(r, d->rec(r));
    if (d->deletedCount >= 0) ++d->deletedCount;
    // The cursor goes on to the following record, or back to the one before at the end.
    qint64 p;
    if (d->identity()) {
        if (d->findForward(qint64(r), p)) {
            d->setCurrent(d->recAt(p), p);
            d->eof = d->bof = false;
        } else if (d->findBackward(qint64(r) - 2, p)) {
            d->setCurrent(d->recAt(p), p);
            d->eof = true;
            d->bof = false;
        } else {
            d->clearCurrent();
        }
    } else if (d->viewIsTag) { // the record stays in the tag's order, and is skipped from now on
        const qint64 at2 = d->position();
        if (d->findForward(at2 + 1, p)) {
            d->setCurrent(d->recAt(p), p);
            d->eof = d->bof = false;
        } else if (d->findBackward(at2 - 1, p)) {
            d->setCurrent(d->recAt(p), p);
            d->eof = true;
            d->bof = false;
        } else {
            d->clearCurrent();
        }
    } else {
        qint64 at2 = d->position();
        if (!d->offView) d->view.erase(d->view.begin() + at2);
        if (at2 < qint64(d->view.size())) {
            d->setCurrent(d->view[size_t(at2)], at2);
            d->eof = d->bof = false;
        } else if (!d->view.empty()) {
            d->setCurrent(d->view.back(), qint64(d->view.size()) - 1);
            d->eof = true;
            d->bof = false;
        } else {
            d->clearCurrent();
        }
    }
    Q_EMIT recordDeleted(r);
    Q_EMIT recordMoved();
    d->checkInvariants();
}

int Table::addUpdateHandler(std::function<void()> handler) {
    const int id = d->nextUpdateHandler++;
    d->updateHandlers.emplace_back(id, std::move(handler));
    return id;
}

void Table::removeUpdateHandler(int id) {
    auto& h = d->updateHandlers;
    h.erase(std::remove_if(h.begin(), h.end(), [id](const auto& e) { return e.first == id; }), h.end());
}

void Table::checkBrowseMode() {
    if (d->open) d->settle();
}

bool Table::modified() const {
    return d->modified;
}

void Table::flush() {
    // Every post is already handed to the OS with pwrite(); nothing is buffered here.
}

void Table::sync() {
    if (!d->open || d->mode == OpenMode::ReadOnly) return;
    if (::fdatasync(d->fd) != 0)
        throw TableError(QStringLiteral("Die Tabelle %1 kann nicht gesichert werden: %2")
                             .arg(d->tableName(), sysError(errno)));
    if (d->dbtFd >= 0 && ::fdatasync(d->dbtFd) != 0)
        throw TableError(QStringLiteral("Die Memodatei %1 kann nicht gesichert werden: %2")
                             .arg(displayName(d->dbtPath), sysError(errno)));
}

std::vector<Bookmark> Table::visibleRecords() const {
    std::vector<Bookmark> out;
    if (!d->open) return out;
    d->ensureView();
    if (d->identity()) {
        for (quint32 r = 1; r <= d->count; ++r)
            if (!d->deleted(r)) out.push_back(r);
        return out;
    }
    if (d->viewIsTag) {
        Tag& t = d->tags[size_t(d->curTag)];
        d->completeOrder(t);
        out.reserve(t.order.size());
        for (quint32 r : t.order)
            if (!d->deleted(r)) out.push_back(r);
        return out;
    }
    return d->view;
}

quint32 Table::physicalRecordCount() const {
    return d->open ? d->count : 0;
}

bool Table::isDeleted(Bookmark b) const {
    if (!d->open || b < 1 || b > d->count) return true;
    return d->deleted(b);
}

QVariant Table::recordValue(Bookmark b, int fieldIndex) const {
    d->requireOpen();
    if (fieldIndex < 0 || size_t(fieldIndex) >= d->defs.size())
        throw TableError(
            QStringLiteral("Die Tabelle %1 hat kein Feld Nr. %2.").arg(d->tableName()).arg(fieldIndex + 1));
    if (d->state == State::Edit && b == d->cur) return d->value(d->buf.constData(), fieldIndex, true);
    if (b < 1 || b > d->count)
        throw TableError(
            QStringLiteral("Der Datensatz %1 der Tabelle %2 existiert nicht.").arg(b).arg(d->tableName()));
    return d->value(d->rec(b), fieldIndex, false);
}

// ============================================================================================
// Field

Field::Field(Table* table, QString name) : m_table(table), m_name(std::move(name)) {}

const FieldDef& Field::def() const {
    if (!m_table) throw TableError(QStringLiteral("Das Feldobjekt ist an keine Tabelle gebunden."));
    return m_table->fieldDefs()[size_t(index())];
}

int Field::index() const {
    if (!m_table) throw TableError(QStringLiteral("Das Feldobjekt ist an keine Tabelle gebunden."));
    const auto& d = m_table->d;
    if (m_generation == d->generation && m_index >= 0) return m_index;
    m_index = d->requireField(m_name);
    m_generation = d->generation;
    return m_index;
}

bool Field::isNull() const {
    const int i = index();
    auto& d = m_table->d;
    d->requireOpen();
    return d->isNull(d->currentData(), i, true);
}

QVariant Field::value() const {
    const int i = index();
    auto& d = m_table->d;
    d->requireOpen();
    return d->value(d->currentData(), i, true);
}

QString Field::asString() const {
    const QVariant v = value();
    if (!v.isValid()) return {};
    switch (def().type) {
    case FieldType::Numeric:
    case FieldType::Float:
        return v.typeId() == QMetaType::LongLong ? QString::number(v.toLongLong())
                                                 : shortestNumber(v.toDouble());
    case FieldType::Logical:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    default:
        return v.toString();
    }
}

qint64 Field::asInteger() const {
    const QVariant v = value();
    if (!v.isValid()) return 0;
    switch (def().type) {
    case FieldType::Numeric:
    case FieldType::Float:
        return v.typeId() == QMetaType::LongLong ? v.toLongLong() : qint64(std::llround(v.toDouble()));
    case FieldType::Logical:
        return v.toBool() ? 1 : 0;
    default: {
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) return 0;
        bool ok = false;
        const qint64 n = s.toLongLong(&ok);
        if (!ok) throw TableError(QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(s));
        return n;
    }
    }
}

double Field::asFloat() const {
    const QVariant v = value();
    if (!v.isValid()) return 0;
    switch (def().type) {
    case FieldType::Numeric:
    case FieldType::Float:
        return v.toDouble();
    case FieldType::Logical:
        return v.toBool() ? 1 : 0;
    default: {
        const QByteArray s = v.toString().toLatin1();
        double x = 0;
        const Num n = parseNumber(s.constData(), int(s.size()), x);
        if (n == Num::Null) return 0;
        if (n == Num::Bad)
            throw TableError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert.").arg(v.toString()));
        return x;
    }
    }
}

bool Field::asBoolean() const {
    const QVariant v = value();
    if (!v.isValid()) return false;
    switch (def().type) {
    case FieldType::Logical:
        return v.toBool();
    case FieldType::Numeric:
    case FieldType::Float:
        return v.toDouble() != 0;
    default: {
        const QString s = v.toString().trimmed().toUpper();
        if (s.isEmpty()) return false;
        if (s == QLatin1String("T") || s == QLatin1String("TRUE") || s == QLatin1String("Y") ||
            s == QLatin1String("J"))
            return true;
        if (s == QLatin1String("F") || s == QLatin1String("FALSE") || s == QLatin1String("N")) return false;
        throw TableError(QStringLiteral("'%1' ist kein gültiger logischer Wert.").arg(v.toString()));
    }
    }
}

void Field::setAsString(const QString& v) {
    const int i = index();
    auto& d = m_table->d;
    const FieldDef& fd = d->defs[size_t(i)];
    switch (fd.type) {
    case FieldType::Character: {
        char* p = d->fieldBuf(i);
        const int w = d->infos[size_t(i)].length;
        const QByteArray b = d->encodeText(v);
        const int n = std::min(int(b.size()), w);
        std::memcpy(p, b.constData(), size_t(n));
        std::memset(p + n, ' ', size_t(w - n));
        d->changed(i);
        return;
    }
    case FieldType::Numeric:
    case FieldType::Float: {
        const QByteArray s = v.toLatin1();
        double x = 0;
        const Num n = parseNumber(s.constData(), int(s.size()), x);
        if (n == Num::Null) {
            clear();
            return;
        }
        if (n == Num::Bad)
            throw TableError(
                QStringLiteral("'%1' ist kein gültiger Zahlenwert für das Feld %2.").arg(v, fd.name));
        setAsFloat(x);
        return;
    }
    case FieldType::Logical: {
        const QString s = v.trimmed().toUpper();
        if (s.isEmpty()) {
            clear();
            return;
        }
        if (s == QLatin1String("T") || s == QLatin1String("TRUE") || s == QLatin1String("Y") ||
            s == QLatin1String("J") || s == QLatin1String("JA"))
            setAsBoolean(true);
        else if (s == QLatin1String("F") || s == QLatin1String("FALSE") || s == QLatin1String("N") ||
                 s == QLatin1String("NEIN"))
            setAsBoolean(false);
        else
            throw TableError(
                QStringLiteral("'%1' ist kein gültiger logischer Wert für das Feld %2.").arg(v, fd.name));
        return;
    }
    case FieldType::Date: {
        if (v.trimmed().isEmpty()) {
            clear();
            return;
        }
        QDate date = QDate::fromString(v.trimmed(), QStringLiteral("dd.MM.yyyy"));
        if (!date.isValid()) date = QDate::fromString(v.trimmed(), Qt::ISODate);
        if (!date.isValid()) date = QDate::fromString(v.trimmed(), QStringLiteral("yyyyMMdd"));
        if (!date.isValid()) throw TableError(QStringLiteral("'%1' ist kein gültiges Datum.").arg(v));
        setValue(date);
        return;
    }
    case FieldType::Memo:
        d->fieldBuf(i);
        d->memoEdits[i] = d->encodeText(v);
        d->changed(i);
        return;
    }
}

void Field::setAsInteger(qint64 v) {
    const int i = index();
    auto& d = m_table->d;
    const FieldDef& fd = d->defs[size_t(i)];
    switch (fd.type) {
    case FieldType::Numeric:
    case FieldType::Float: {
        char tmp[256];
        const bool fits = formatInteger(v, d->infos[size_t(i)].length, fd.decimals, tmp);
        d->putNumber(i, fits, tmp, QString::number(v));
        return;
    }
    case FieldType::Logical:
        setAsBoolean(v != 0);
        return;
    default:
        setAsString(QString::number(v));
    }
}

void Field::setAsFloat(double v) {
    const int i = index();
    auto& d = m_table->d;
    const FieldDef& fd = d->defs[size_t(i)];
    switch (fd.type) {
    case FieldType::Numeric:
    case FieldType::Float: {
        char tmp[256];
        const bool fits = formatNumber(v, d->infos[size_t(i)].length, fd.decimals, tmp);
        d->putNumber(i, fits, tmp, shortestNumber(v));
        return;
    }
    case FieldType::Logical:
        setAsBoolean(v != 0);
        return;
    default:
        setAsString(shortestNumber(v));
    }
}

void Field::setAsBoolean(bool v) {
    const int i = index();
    auto& d = m_table->d;
    const FieldDef& fd = d->defs[size_t(i)];
    if (fd.type == FieldType::Logical) {
        char* p = d->fieldBuf(i);
        p[0] = v ? 'T' : 'F';
        d->changed(i);
        return;
    }
    if (fd.type == FieldType::Numeric || fd.type == FieldType::Float) {
        setAsInteger(v ? 1 : 0);
        return;
    }
    setAsString(v ? QStringLiteral("T") : QStringLiteral("F"));
}

void Field::setValue(const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        clear();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        setAsBoolean(v.toBool());
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        setAsInteger(v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        setAsFloat(v.toDouble());
        return;
    case QMetaType::QDate: {
        const int i = index();
        auto& d = m_table->d;
        if (d->defs[size_t(i)].type == FieldType::Date) {
            char* p = d->fieldBuf(i);
            const QByteArray s = v.toDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
            if (s.size() != 8) throw TableError(QStringLiteral("Das Datum ist ungültig."));
            std::memcpy(p, s.constData(), 8);
            d->changed(i);
            return;
        }
        setAsString(v.toDate().toString(QStringLiteral("dd.MM.yyyy")));
        return;
    }
    default:
        setAsString(v.toString());
    }
}

void Field::clear() {
    const int i = index();
    auto& d = m_table->d;
    if (d->defs[size_t(i)].type == FieldType::Memo) {
        d->fieldBuf(i);
        d->memoEdits[i] = QByteArray();
        d->changed(i);
        return;
    }
    char* p = d->fieldBuf(i);
    std::memset(p, ' ', size_t(d->infos[size_t(i)].length));
    d->changed(i);
}

// ============================================================================================
// Free functions

QString resolvePath(const QString& dir, const QString& name) {
    const QDir d(dir);
    if (QFileInfo::exists(d.filePath(name))) return d.filePath(name);
    const QStringList entries = d.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return d.filePath(e);
    return d.filePath(name);
}

void createTable(const QString& dbfPath, const std::vector<FieldDef>& fields,
                 const std::vector<TagDef>& tags) {
    const QFileInfo fi(dbfPath);
    auto bad = [&](const QString& why) {
        throw TableError(
            QStringLiteral("Die Tabelle %1 kann nicht angelegt werden: %2").arg(fi.fileName(), why));
    };
    if (fields.empty() || fields.size() > size_t(MaxFields))
        bad(QStringLiteral("die Anzahl der Felder ist ungültig."));
    bool memo = false;
    int recLen = 1;
    QStringList names;
    for (const FieldDef& f : fields) {
        const QString n = f.name.toUpper();
        if (n.isEmpty() || n.size() > 10 || names.contains(n))
            bad(QStringLiteral("der Feldname \"%1\" ist ungültig.").arg(f.name));
        names << n;
        bool ok = true;
        switch (f.type) {
        case FieldType::Character:
            ok = f.length >= 1 && f.length <= 254 && f.decimals == 0;
            break;
        case FieldType::Numeric:
        case FieldType::Float:
            ok = f.length >= 1 && f.length <= 20 && f.decimals >= 0 &&
                 (f.decimals == 0 || f.decimals <= f.length - 2);
            break;
        case FieldType::Logical:
            ok = f.length == 1;
            break;
        case FieldType::Memo:
            ok = f.length == 10;
            memo = true;
            break;
        case FieldType::Date:
            ok = f.length == 8;
            break;
        }
        if (!ok) bad(QStringLiteral("die Grösse des Feldes %1 ist ungültig.").arg(f.name));
        recLen += f.length;
    }
    if (recLen > 65535) bad(QStringLiteral("die Datensätze sind zu lang."));
    const int headerLen = 32 + 32 * int(fields.size()) + 1;
    QByteArray dbf(headerLen + 1, '\0');
    auto* h = reinterpret_cast<uchar*>(dbf.data());
    h[0] = memo ? 0x8B : 0x03;
    putHeaderDate(h + 1);
    put32(h + 4, 0);
    put16(h + 8, quint32(headerLen));
    put16(h + 10, quint32(recLen));
    h[28] = tags.empty() ? 0 : 1;
    h[29] = 0x03; // Windows ANSI (code page 1252)
    for (size_t i = 0; i < fields.size(); ++i) {
        uchar* d = h + 32 + 32 * i;
        const QByteArray n = fields[i].name.toUpper().toLatin1();
        std::memcpy(d, n.constData(), size_t(n.size()));
        d[11] = uchar(char(fields[i].type));
        d[16] = uchar(fields[i].length);
        d[17] = uchar(fields[i].decimals);
        for (const TagDef& t : tags)
            if (t.name.compare(fields[i].name, Qt::CaseInsensitive) == 0 &&
                t.expression.trimmed().compare(fields[i].name, Qt::CaseInsensitive) == 0)
                d[31] = 1;
    }
    h[headerLen - 1] = 0x0D;
    h[headerLen] = 0x1A;

    const QString target = resolvePath(fi.absolutePath(), fi.fileName());
    const QString dbt = siblingPath(target, "DBT");
    const QString mdxFile = siblingPath(target, "MDX");
    QByteArray mdxBytes;
    if (!tags.empty()) {
        // The tags are checked with the same rules as addIndex, on a scratch table description.
        Table::Impl probe(nullptr);
        probe.path = target;
        int offset = 1;
        for (const FieldDef& f : fields) {
            FieldDef def = f;
            def.name = f.name.toUpper();
            probe.defs.push_back(def);
            FieldInfo info;
            info.rawType = char(f.type);
            info.offset = offset;
            info.length = f.length;
            info.memo = f.type == FieldType::Memo;
            probe.infos.push_back(info);
            offset += f.length;
        }
        std::vector<mdx::TagKeys> keys;
        QStringList tagNames;
        for (const TagDef& t : tags) {
            Tag tag;
            QString why;
            const QString tn = t.name.trimmed().toUpper();
            if (tn.isEmpty() || tn.size() > 10 || tagNames.contains(tn))
                bad(QStringLiteral("der Indexname \"%1\" ist ungültig.").arg(t.name));
            tagNames << tn;
            if (!probe.parseExpression(t.expression, tag, &why))
                bad(QStringLiteral("der Indexausdruck \"%1\" ist ungültig: %2.").arg(t.expression, why));
            mdx::TagKeys k;
            k.name = tn;
            k.expression = tag.expression.toLatin1();
            k.keyType = tag.type;
            k.keyLength = tag.keyLen;
            keys.push_back(std::move(k));
        }
        mdxBytes = mdx::build(QFileInfo(target).completeBaseName().toLatin1(), keys);
    }
    if (memo)
        writeAtomically(dbt, dbtHeader(target, false));
    else if (QFileInfo::exists(dbt))
        QFile::remove(dbt);
    if (!tags.empty())
        writeAtomically(mdxFile, mdxBytes);
    else if (QFileInfo::exists(mdxFile))
        QFile::remove(mdxFile);
    writeAtomically(target, dbf);
}

// ============================================================================================
// DataSource

DataSource::DataSource(Table* table, QObject* parent) : QObject(parent) {
    setDataSet(table);
}

void DataSource::setDataSet(Table* table) {
    disconnect(m_c1);
    disconnect(m_c2);
    disconnect(m_c3);
    disconnect(m_c4);
    disconnect(m_c5);
    disconnect(m_c6);
    m_table = table;
    if (!table) return;
    m_c1 = connect(table, &Table::recordMoved, this, &DataSource::dataChanged);
    m_c2 = connect(table, &Table::dataReset, this, &DataSource::dataChanged);
    m_c3 = connect(table, &Table::stateChanged, this, &DataSource::dataChanged);
    m_c4 = connect(table, &Table::fieldChanged, this, &DataSource::fieldChanged);
    m_c5 = connect(table, &Table::recordPosted, this, &DataSource::dataChanged);
    m_c6 = connect(table, &Table::recordDeleted, this, &DataSource::dataChanged);
}

} // namespace tbl
