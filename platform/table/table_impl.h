#pragma once
// The state behind a Table, shared by the engine's files; not part of the public interface.
//
// Reading order: table.h (the contract), then this file's Impl, whose members are grouped by
// concern, each group headed by the file that holds its logic. Writes that must keep another
// group in step (a post moves tags, view and key hash) name it where they do it.
//
// Cursor invariants (checked by checkInvariants() in debug builds):
//   Inactive  no files open, cur == 0.
//   Browse    cur is 0 (no current record) or an existing record number; unless offView, the view
//             holds cur at pos. offView means the current record left the view through a post
//             (filter no longer matches); pos is then the position of its former successor.
//   Edit      as Browse, and edit.buf holds a copy of record cur with the pending changes.
//   Insert    edit.buf holds the new record; cur/pos are the record to return to on cancel
//             (kept in edit.saved*).
#include "platform/table/dbf.h"
#include "platform/table/fileaccess.h"
#include "platform/table/filter.h"
#include "platform/table/mdx.h"
#include "platform/table/memo.h"
#include "platform/table/order.h"
#include "platform/table/table.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tbl {

constexpr int MaxTags = 47;
constexpr int MaxCharKey = 100;

inline QString displayName(const QString& path) {
    return QFileInfo(path).fileName();
}

// A sibling file of the table (".DBT", ".MDX") in the letter case of the table's own extension.
QString siblingPath(const QString& dbfPath, const char* upperExt);

// --- an index tag in memory (keys.cpp) ------------------------------------------------------------

struct KeyPart {
    int offset;
    int length;
};

// The first field of a character tag's key, folded to one letter case (see foldBytes), in an
// order of its own: folded bytes, then record number. A case-blind search finds every spelling of
// its text in one range of it, however many letter-case spellings the tag holds. Made by the
// first case-blind search through the tag and kept in step by every post after; made again when
// the tag's order was made anew (its generation changed) or records came that no post brought.
struct FoldedKeys {
    // Only so many bytes of a field are kept: a search narrows by them and looks at the records of
    // the range anyway, and names differ within them.
    static constexpr int MaxLen = 24;
    int len = 0;            // the field's width, at most MaxLen
    quint32 records = 0;    // it holds the records 1..records
    quint64 generation = 0; // the tag order's when it was made
    std::vector<char> keys; // by record number - 1, len bytes each
    Order order;

    const char* key(quint32 r) const { return keys.data() + size_t(r - 1) * size_t(len); }
    char* key(quint32 r) { return keys.data() + size_t(r - 1) * size_t(len); }
    bool less(quint32 a, quint32 b) const {
        const int c = std::memcmp(key(a), key(b), size_t(len));
        return c < 0 || (c == 0 && a < b);
    }
};

// Windows-1252 folded to one letter case in place, as the case-blind searches compare.
void foldBytes(char* p, size_t n);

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
    Order order;                   // empty while reader is set
    // A trusted .MDX (its fingerprint matches the table): the rest of the order is read from it
    // when needed, and checked as it comes (record numbers, count, and a hash of the whole order
    // with every leaf's key bytes, so that a key damaged in a leaf is not taken for the record's).
    // The part read so far is in partial, a plain vector as the leaves give it; once the order is
    // read to its end, it becomes order.
    std::unique_ptr<mdx::OrderReader> reader;
    std::vector<quint32> partial;
    quint32 total = 0;
    quint64 expectedHash = 0;
    // expectedHash is that of the tag's tree in the .MDX on disk: the fingerprint's (a trusted
    // load) or the one this session wrote. A close that leaves the trees as they are stamps it.
    bool diskHashKnown = false;
    mdx::OrderHash readHash;
    std::vector<bool> seen;
    // The keys that came with the order from the .MDX's leaves, in order position. When the order
    // is complete they become the cached keys: a search then costs a binary search in memory, not
    // a read of a record (a page of the file) at every step, nor a pass over all records.
    std::vector<char> mdxKeys;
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
    std::unique_ptr<FoldedKeys> folded; // a character tag's, once a case-blind search wanted it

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

// The key of a tag from its expression ("NAME+VORNAME", "STARTNUM") against a layout; false with
// the reason in why when the expression names an unknown field or one that cannot be a key.
bool parseKeyExpression(const QString& expr, const Layout& layout, Tag& t, QString* why);
// The key of the record bytes data: character keys into out (keyLen bytes), numeric ones into num.
void keyOf(const Tag& t, const char* data, char* out, double& num);
// Sorts the order of a tag whose keys are all cached.
void sortTag(Tag& t);
// The folded key of record r as FoldedKeys holds it: the first len bytes of t's key, folded.
void foldedKeyOf(const Tag& t, quint32 r, int len, char* out);

// ------------------------------------------------------------------------------------------------
class Table::Impl {
public:
    explicit Impl(Table* q) : q(q) { memo.io = &io; }
    ~Impl() { releaseFiles(); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    Table* q;

    // --- the session and its files (tablefile.cpp) ------------------------------------------------
    FileAccess io = FileAccess::system();
    QString fileName; // as set
    QString path;     // resolved at open
    OpenMode mode = OpenMode::Shared;
    State state = State::Inactive;
    bool open = false;
    quint64 generation = 0; // changes at every open: cached field positions are checked against it
    int fd = -1;
    const char* map = nullptr;
    size_t mapLen = 0;
    std::vector<char> heap; // used instead of the mapping where mmap is not possible
    bool useHeap = false;
    Layout layout;
    quint32 count = 0;
    MemoFile memo;
    QString mdxPath;
    bool dateWritten = false;
    bool wroteSomething = false;
    bool salvage = false;    // setSalvage(): read what is left of a damaged table
    quint32 cutOff = 0;      // records the header counted beyond the file's end (salvage only)
    bool writerLock = false; // a shared session's write lock, held from its first change to the close
    // A sync of this session that failed before the close's own (the fingerprint's): the close
    // reports it, even when its own sync then succeeds.
    struct SyncFailure {
        QString file;
        int err = 0;
    } syncFailure;

    void openFiles(OpenMode m);
    void mapRecords(quint64 fileSize);
    void ensureMapped(size_t bytes);
    void releaseFiles();
    void closeTable(bool signal = true); // signal: false from the destructor, which emits nothing
    void takeWriterLock();

    // --- indexes (keys.cpp) ---------------------------------------------------------------------
    bool indexesLoaded = false;
    bool rebuilt = false;
    bool mdxDirty = false;
    std::vector<Tag> tags;
    int curTag = -1;
    QString pendingIndexName; // chosen before the indexes were loaded

    void extractKeys(std::vector<Tag*>& list); // also counts the deleted records on the way
    void ensureIndexes();                      // loads the tag definitions and the .MDX orders
    void buildTags(int tag);                   // -1: all; every write needs all tags built
    quint32 orderAt(Tag& t, size_t i) {
        if (t.reader) {
            if (i >= t.partial.size()) readOrder(t, i + 1);
            if (t.reader) return t.partial[i];
        }
        return t.order[i];
    }
    void completeOrder(Tag& t) {
        if (t.reader) readOrder(t, std::numeric_limits<size_t>::max());
    }
    void readOrder(Tag& t, size_t want);
    void keysFromMdx(Tag& t); // the complete order's keys from mdxKeys
    void mergePending(Tag& t);
    void cacheKeysIfWorthIt(Tag& t) {
        if (!t.hasKeys && t.keysRead > count) {
            std::vector<Tag*> list{&t};
            extractKeys(list);
        }
    }
    bool orderMatches(const Tag& t, const std::vector<quint32>& o) const;
    bool orderMatches(const Tag& t, const Order& o) const;
    // The tag's folded keys, made (again) when missing or out of step (locate.cpp).
    FoldedKeys& foldedKeys(Tag& t);
    bool foldedKeysReady(const Tag& t) const {
        return t.folded && t.folded->generation == t.order.generation() && t.folded->records == count;
    }
    // Keeps t's folded keys, if any, in step with record r just written (appended, or its key
    // changed); drops them when they missed something.
    void keepFolded(Tag& t, quint32 r, bool inserted);
    void writeMdx(const mdx::Stamp* stamp = nullptr);
    // The key bytes of record r as an .MDX leaf holds them (keyLen bytes, in scratch or cached).
    static const char* leafKey(const Tag& t, quint32 r, char* scratch);
    // The fingerprint's hash of t's complete order with the keys the records give.
    static quint64 leafHash(const Tag& t);
    void updateTagFlags();
    int tagIndex(const QString& name) const {
        for (size_t i = 0; i < tags.size(); ++i)
            if (tags[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
        return -1;
    }

    // --- the .MDX fingerprint (fingerprint.cpp) ---------------------------------------------------
    // The orders are trusted when it matches the table as opened; the first write of a session
    // voids it on disk, and an exclusive close writes a new one.
    struct Trust {
        mdx::Fingerprint openPrint; // the table as it was at open
        bool trusted = false;       // the orders come from the .MDX on the strength of its fingerprint
        bool fpValidOnDisk = false; // the .MDX on disk holds a fingerprint that matches the table
        bool mdxOurs = false;       // the .MDX was written by this engine (it may hold a fingerprint)
        bool invalidated = false;   // this session has voided the fingerprint before its first write
        int mdxFd = -1;             // the trusted .MDX, read by the tags' order readers
        // A trusted session keeps the stamp's key hash up to date through its own writes (post and
        // delete in posting.cpp); the key fields it covers are those of the tags at open.
        bool keyHashKnown = false;
        quint64 keyHash = 0;
        std::vector<KeyPart> hashParts;
    } trust;

    bool loadTrusted(); // the tags of an .MDX whose fingerprint matches, their orders read on demand
    mdx::Fingerprint currentPrint() const;
    std::vector<KeyPart> keyFieldParts() const;
    quint64 recordKeyHash(quint32 r, const char* data) const;
    quint64 sumKeyHashes() const;
    void aboutToWrite();
    void finishIndexes(); // on close
    std::optional<mdx::Stamp> prepareStamp();
    bool checkOrdersAgainstRecords();
    bool keysUnchangedByOthers();

    // --- the filter (filter.h; switched in view.cpp) ----------------------------------------------
    QString filterText;
    CompiledFilter filter;
    bool filtered = false;
    // Texts already compiled against this open's layout, newest last: a window that sets one of a
    // few texts again and again (the categories of a woman, then of a man) parses each once.
    // Emptied at every open and close, since the next file may lay its fields out otherwise.
    std::vector<std::pair<QString, CompiledFilter>> compiledFilters;
    static constexpr size_t CompiledFiltersKept = 8;
    CompiledFilter compiled(const QString& text); // TableError as compileFilter

    bool passes(quint32 r) const {
        return !deleted(r) && (!filterActive() || evalFilter(filter, filter.root, layout.infos, rec(r)));
    }

    // --- the view and the cursor (view.cpp) -------------------------------------------------------
    bool viewValid = false;
    // Without a filter, the view of an index is the tag's own order (deleted records included,
    // skipped while moving like in stored order), so that showing its first records reads no more.
    bool viewIsTag = false;
    // The view is an order of its own (view) although neither index nor filter asks for one: the
    // records' rows were wanted while some records are deleted, which the implicit views cannot
    // count without a pass (see rowsWanted).
    bool ownView = false;
    Order view;
    // Someone asked for the rows' count (a grid): from then on posts and deletes announce the
    // record's row before and after, and the view keeps what it needs to answer in O(log n).
    bool rowsWanted = false;
    // Bulk holds that have begun and not ended (BulkGuard). While one lasts no view follows single
    // posts, so nobody needs their rows.
    int bulkHolds = 0;
    bool rowsAnnounced() const { return rowsWanted && bulkHolds == 0; }
    qint64 deletedCount = -1; // unknown
    quint32 cur = 0;
    qint64 pos = 0;
    // A jump (bookmark, locate) leaves the position in a sorted view unknown until a move needs it:
    // random access then costs no binary search.
    bool posKnown = true;
    bool offView = false;
    bool eof = true, bof = true;

    bool viewLess(quint32 a, quint32 b) const {
        return curTag >= 0 ? tags[size_t(curTag)].less(a, b) : a < b;
    }
    void invalidateView() {
        viewValid = false;
        viewIsTag = false;
        ownView = false;
    }
    // No index, no filter, no order of its own: position = record number - 1.
    bool storedView() const { return identity() && !ownView; }
    void ensureView();
    void rebuildView();
    void materializeView();
    qint64 posCount() const {
        if (storedView()) return qint64(count);
        return viewIsTag ? qint64(tags[size_t(curTag)].orderSize()) : qint64(view.size());
    }
    quint32 recAt(qint64 p) {
        if (storedView()) return quint32(p + 1);
        return viewIsTag ? orderAt(tags[size_t(curTag)], size_t(p)) : view[size_t(p)];
    }
    bool visibleAt(qint64 p) {
        if (storedView()) return !deleted(quint32(p + 1));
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
            const Order* v = &view;
            if (viewIsTag) {
                completeOrder(tags[size_t(curTag)]);
                v = &tags[size_t(curTag)].order;
            }
            if (curTag >= 0) cacheKeysIfWorthIt(tags[size_t(curTag)]);
            pos = qint64(v->lowerBound(cur, [&](quint32 a, quint32 b) { return viewLess(a, b); }));
            posKnown = true;
        }
        return pos;
    }
    // Signals the move, so callers set eof and bof before they call it.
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
    // Rows: positions among the visible records. rowOfRecord is -1 for a record that is not
    // visible. The implicit views count rows by position only while no record is deleted; with
    // deleted records, prepareRows makes the view an order of its own first (one pass).
    void prepareRows();
    qint64 rowOfRecord(quint32 r);
    quint32 recordAtRow(qint64 row);

    // --- the edit buffer and writing (posting.cpp) ------------------------------------------------
    struct EditBuffer {
        QByteArray buf;                      // the record being edited or inserted, recLen bytes
        std::map<int, QByteArray> memoEdits; // field -> new text (Windows-1252), empty = none
        bool modified = false;
        quint32 savedCur = 0; // Insert: where cancel returns
        qint64 savedPos = 0;
        bool savedPosKnown = true;
        bool savedOffView = false;
    } edit;
    // Bound controls' pending text, written into the buffer before it is posted or dropped.
    std::vector<std::pair<int, std::function<void()>>> updateHandlers;
    int nextUpdateHandler = 1;

    void runUpdateHandlers() {
        if (updateHandlers.empty()) return;
        const auto handlers = updateHandlers; // a handler may add or remove handlers
        for (const auto& h : handlers)
            if (state == State::Edit || state == State::Insert) h.second();
    }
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
        if (!layout.infos[size_t(f)].writable)
            throw TableError(QStringLiteral("Das Feld %1 hat einen Typ, der nicht geschrieben werden kann.")
                                 .arg(layout.defs[size_t(f)].name));
        return edit.buf.data() + layout.infos[size_t(f)].offset;
    }
    void changed(int f) {
        edit.modified = true;
        Q_EMIT q->fieldChanged(f);
    }
    // Stores a number already formatted to the field's width, or refuses one that did not fit.
    void putNumber(int f, bool fits, const char* text, const QString& shown) {
        char* p = fieldBuf(f);
        const FieldDef& fd = layout.defs[size_t(f)];
        const int w = layout.infos[size_t(f)].length;
        if (!fits)
            throw TableError(
                QStringLiteral("Der Wert %1 passt nicht in das Feld %2 (%3 Stellen, %4 Dezimalen).")
                    .arg(shown, fd.name, QString::number(w), QString::number(fd.decimals)));
        std::memcpy(p, text, size_t(w));
        changed(f);
    }
    void post();
    void writeHeaderCount(quint32 n);
    void touchHeaderDate();
    // Where record r stands in the orders its change moves it in, found before the record is
    // written (keys that are not cached are read from the record itself).
    struct IndexPlan {
        std::array<qint64, MaxTags> oldPos; // per tag: Unchanged, Pending, or the position in its order
        bool keyFieldsChanged = false;      // a field of some tag, whether or not its key moved
        qint64 oldViewPos = -1;
        qint64 oldRow = -1; // the record's row before the post, when rowsWanted
        static constexpr qint64 Unchanged = -2;
        static constexpr qint64 Pending = -1;
    };
    IndexPlan planIndexUpdate(quint32 r, bool inserted, const std::bitset<MaxFields + 1>& changed);
    void updateIndexesAfterPost(quint32 r, bool inserted, const IndexPlan& plan);
    void checkInvariants();
    quint64 invariantBudget = 0; // the calls' share of the next full check (see checkInvariants)

    // --- field values (field.cpp) -----------------------------------------------------------------
    QByteArray memoBytes(const char* data, int f) const;
    QVariant value(const char* data, int f) const;
    bool isNull(const char* data, int f) const;

    // --- shared by all ----------------------------------------------------------------------------
    QString tableName() const { return displayName(path.isEmpty() ? fileName : path); }

    [[noreturn]] void damaged(const QString& detail) const { throwDamaged(tableName(), detail); }

    void requireOpen() const {
        if (!open) throw TableError(QStringLiteral("Die Tabelle %1 ist nicht geöffnet.").arg(tableName()));
    }
    void requireWritable() {
        requireOpen();
        if (mode == OpenMode::ReadOnly)
            throw TableError(QStringLiteral("Die Tabelle %1 ist nur zum Lesen geöffnet.").arg(tableName()));
        if (mode == OpenMode::Shared && !writerLock) takeWriterLock();
    }
    void requireExclusive() const {
        requireOpen();
        if (mode != OpenMode::Exclusive)
            throw TableError(QStringLiteral("Für diese Aktion muss die Tabelle %1 exklusiv geöffnet sein.")
                                 .arg(tableName()));
    }

    const char* base() const { return useHeap ? heap.data() : map; }
    // A memo field of some record refers to a block at or beyond the memo file's end.
    bool memoRefBeyondEnd() const;
    const char* rec(quint32 r) const { return base() + layout.headerLen + size_t(r - 1) * layout.recLen; }
    bool deleted(quint32 r) const { return rec(r)[0] == '*'; }
    bool filterActive() const { return filtered && filter.root >= 0; }
    bool identity() const { return curTag < 0 && !filterActive(); }

    // The current record's bytes: the buffer while editing, else the record, else null.
    const char* currentData() const {
        if (state == State::Edit || state == State::Insert) return edit.buf.constData();
        if (cur == 0) return nullptr;
        return rec(cur);
    }

    int fieldIndex(const QString& name) const { return layout.fieldIndex(name); }
    int requireField(const QString& name) const {
        const int i = fieldIndex(name);
        if (i < 0)
            throw TableError(
                QStringLiteral("Das Feld %1 gibt es in der Tabelle %2 nicht.").arg(name, tableName()));
        return i;
    }
};

// --- keys of a tag that may not be cached -----------------------------------------------------------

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

} // namespace tbl
