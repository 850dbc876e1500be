#pragma once
// Our dBase IV table engine: real .DBF/.DBT/.MDX files and a cursor over them.
//
// Cursor states:
//   Inactive  the table is closed; only setFileName/open and the static helpers work.
//   Browse    a current record (or none when the view is empty); field values are read-only.
//   Edit      the current record is being changed in a buffer; post() writes it, cancel() drops it.
//   Insert    a new record lives only in the buffer until post(); cancel() drops it.
// Moving away from Edit/Insert (first/next/.../locate/gotoBookmark) posts a modified buffer and
// drops an unmodified one; the same happens before a filter or index switch ("settle").
//
// Every posted record goes to the OS at once (pwrite); the header's record count is written only
// after the record bytes, so a killed process never leaves a count ahead of the records.
// Indexes live in memory while the table is open; the .MDX on disk is rewritten on close when it
// changed, and an .MDX that does not match the table (stale or damaged) is detected on open and
// rebuilt in memory, so no caller ever sees a wrong order.
//
// The check on open costs a pass over every record, so an exclusive close leaves a fingerprint of
// the table in the .MDX (size, record count, header date, modification and change times in
// nanoseconds, inode), after checking every order against the records as they are then. An open
// that finds the fingerprint matching the table takes the orders as they stand and reads them a
// leaf at a time. The first write of every session voids the fingerprint on disk (synced) before
// any record changes, so a killed writer or a power loss never leaves a matching one; whatever
// another program writes changes the table's size or times; a copied table has a new inode. All
// of these are checked the long way. Shared and read-only sessions never write a fingerprint.
//
// All errors are thrown as TableError with a German message that can be shown to the user.
//
// Reading order (all in platform/table):
//   table.h         this contract.
//   table_impl.h    the state behind a Table, grouped by the file that owns each part, and the
//                   cursor's invariants.
//   dbf.h/.cpp      the .DBF layout: header, field descriptors, record bytes, numbers in them.
//   littleendian.h  the binary numbers of all three files.
//   tablefile.cpp   creating, opening (lock, mapping) and closing the files; open(), close().
//   fileaccess.h    the system calls on the files, replaceable in tests (setFileAccess()).
//   memo.h/.cpp     the memo file (.DBT).
//   field.cpp       record bytes as values; Field.
//   order.h/.cpp    the order of a tag or a view: chunks, so that one record moves in O(log n).
//   keys.cpp        index keys and the in-memory tags; addIndex(), setIndexName().
//   fingerprint.cpp whether the .MDX is trusted at open, and the fingerprint left at close.
//   mdx.h           the .MDX file: mdx.cpp writes and parses it, mdxfile.cpp reads an open one
//                   (header, an order a leaf at a time) and writes the fingerprint in place.
//   filter.h/.cpp   filter texts compiled and evaluated, as pure functions.
//   view.cpp        the view of the current order and filter, and the cursor moves.
//   locate.cpp      locate() and firstRecordMatching().
//   posting.cpp     edit, post, delete and empty: writing records and keeping tags and view in step.
//   table.cpp       the structure accessors and DataSource.
//   cursorguard.h   saving and restoring the cursor around a command (uses the public API only).
//   editguard.h     one record's change posted on commit, cancelled on every other way out.
//   bulkguard.h     the views held for the whole of a command that posts record after record.
//
// Details that callers rely on (the commands' walks and the grid are written against them):
//   - first() sets bof(), last() sets eof(); a move that succeeds clears both; an empty view has both.
//   - A post that takes the record out of the filter leaves it current; next() then goes on with the
//     record that followed it, so a walk that changes every record visits each once. A post that
//     changes the key of the current index moves the cursor with the record.
//   - deleteRecord() makes the following record current, or the one before it (with eof()) when it
//     was the last.
//   - edit() on an empty view starts an insert instead.
//   - The index and the filter are kept across close and open.
//   - Opening is cheap: the .MDX is read and checked when an order is first needed, and all tags
//     are checked against the records before the first write. An .MDX whose fingerprint matches
//     the table is not checked against the records: its orders are read a leaf at a time as views
//     and writes need them, each proved by its hash once read to its end; one that fails is
//     sorted again from the records the .MDX covered, and this session's writes go in as before.
//   - Fields of types this engine does not write (other tools' I, B, G, ...) read as text; writing
//     them is a TableError.

#include "platform/table/fileaccess.h"
#include "platform/text/fehler.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tbl {

class TableError : public plat::Fehler {
public:
    explicit TableError(const QString& message);
};

// Thrown by close() when the records and memos are on disk but the .MDX could not be written (a
// full disk): the tables are whole, the index on disk is the old one with its fingerprint voided,
// and the next open rebuilds it from the records.
class IndexNotSavedError : public TableError {
public:
    using TableError::TableError;
};

enum class FieldType : char {
    Character = 'C',
    Numeric = 'N',
    Float = 'F',
    Logical = 'L',
    Memo = 'M',
    Date = 'D'
};

struct FieldDef {
    QString name; // upper case, at most 10 characters
    FieldType type = FieldType::Character;
    int length = 0;
    int decimals = 0;
};

// An index tag of the production index: a field name ("LISTNAME") or a concatenation of
// character fields ("NAME+VORNAME"). Ascending, equal keys allowed, equal keys in record order.
struct TagDef {
    QString name;
    QString expression;
};

enum class OpenMode { Shared, Exclusive, ReadOnly };
enum class State { Inactive, Browse, Edit, Insert };

// Physical record number, 1-based; 0 means "no record".
using Bookmark = quint32;

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false; // a text field matches when its value begins with the searched text
};

// Creates a new, empty dBase IV table: the .DBF (version 0x8B with a memo field, else 0x03),
// a .DBT when a memo field exists, and an .MDX holding the given tags. Existing files are replaced.
void createTable(const QString& dbfPath, const std::vector<FieldDef>& fields,
                 const std::vector<TagDef>& tags = {});

// File names in a data directory are matched without regard to letter case: returns the path of
// the existing entry of dir whose name equals name ignoring case, or dir + "/" + name when none does.
QString resolvePath(const QString& dir, const QString& name);

// A text as a literal of the filter syntax: in single quotes, every quote inside it doubled.
QString filterLiteral(const QString& text);

class Table;

// A field object: a handle by name that stays valid across close and reopen of its table.
// Reading works in every open state; writing needs Edit or Insert (else TableError).
// "No value" (blank N/F/L/D field, empty memo) is distinct from 0, false and "".
class Field {
public:
    Field() = default;
    Field(Table* table, QString name);

    QString fieldName() const { return m_name; }
    Table* table() const { return m_table; }
    bool isValid() const { return m_table != nullptr; }
    const FieldDef& def() const;
    int index() const; // position in the record, 0-based

    bool isNull() const;
    // Text without trailing blanks; numbers in C locale without needless zeros ("12", "0.999999");
    // logicals "True"/"False"; no value gives "".
    QString asString() const;
    qint64 asInteger() const; // no value gives 0
    double asFloat() const;   // no value gives 0
    bool asBoolean() const;   // no value gives false
    QVariant value() const;   // an invalid QVariant for no value

    void setAsString(const QString& v); // cut to the field width for C fields; parsed for N/F/L
    void setAsInteger(qint64 v);
    void setAsFloat(double v);
    void setAsBoolean(bool v);
    void setValue(const QVariant& v); // invalid QVariant clears
    void clear();                     // no value

private:
    Table* m_table = nullptr;
    QString m_name;
    // The position of the field, valid while the table's layout generation is unchanged.
    mutable int m_index = -1;
    mutable quint64 m_generation = 0;
};

class Table : public QObject {
    Q_OBJECT
public:
    explicit Table(QObject* parent = nullptr);
    ~Table() override; // closes (a pending buffer is dropped) and emits nothing

    // --- opening and closing ---------------------------------------------------------------
    void setFileName(const QString& dbfPath); // resolved case-insensitively when opened
    QString fileName() const;
    // Exclusive holds an OS lock that refuses every other opener, also in another process.
    // Shared and ReadOnly refuse only while someone holds the table exclusively. Of the shared
    // sessions one at a time writes: the first edit(), append(), insert(), post() or deleteRecord()
    // of a shared session is a TableError while another session writes, or when another session has
    // changed the table since this one opened it (its count and orders would overwrite that change).
    void open(OpenMode mode = OpenMode::Shared);
    void close(); // drops a pending buffer; writes the .MDX when it changed; fdatasync
    // Reading what is left of a damaged table, for the repair; takes effect at the next open and
    // only with ReadOnly. A record count beyond the file's end is cut to the whole records there
    // (recordsCutOff() tells how many the header counted in vain), and a memo file that is missing
    // or too short to open leaves every memo unreadable (TableError when read) instead of
    // refusing the table.
    void setSalvage(bool on);
    quint32 recordsCutOff() const;
    bool isOpen() const;
    OpenMode openMode() const;
    State state() const;

    // --- structure -------------------------------------------------------------------------
    const std::vector<FieldDef>& fieldDefs() const;
    int fieldCount() const;
    bool hasField(const QString& name) const;
    int fieldIndex(const QString& name) const; // -1 when unknown; names ignore case
    Field field(const QString& name);          // TableError when unknown
    Field fieldByIndex(int index);

    QStringList tagNames() const;
    std::vector<TagDef> tags() const;
    void addIndex(const TagDef& tag); // needs an exclusive open; replaces nothing (TableError when it exists)
    void deleteIndex(const QString& name); // needs an exclusive open; TableError when missing
    void emptyTable();                     // needs an exclusive open; keeps structure and tags
    bool indexWasRebuilt() const; // the .MDX was missing, stale or damaged at open (checks every tag)
    // The .MDX carried the fingerprint of exactly this table state (left by the last exclusive
    // close), so its orders are used without reading the records.
    bool indexTrusted() const;

    // --- order -----------------------------------------------------------------------------
    // "" is stored order. Settles a pending record and keeps the current record.
    void setIndexName(const QString& tag);
    QString indexName() const;

    // --- filter ----------------------------------------------------------------------------
    // Filter texts: comparisons "FIELD op literal" with op one of = <> < <= > >=, literals in single
    // quotes (a quote inside doubled) or bare numbers, joined by "and"/"or", optional "not" and
    // parentheses; field names and keywords ignore case. Against a numeric field a quoted literal is
    // read as a number ("STARTNUM > '0'"). Texts compare without trailing blanks, case-sensitive,
    // bytewise in Windows-1252 like the index keys. A numeric field without value passes only "<>"
    // against a number; against a blank literal ('' or ' ') it counts as lower than every number, so
    // "STARTNUM = ''" finds the fields without value. Logical fields take 'T'/'F' with = and <>.
    // An unknown field or a malformed text is a TableError, never "match all".
    // Setting the text while filtered, and every setFiltered(), settles a pending record and then
    // makes the first record of the new order current.
    void setFilter(const QString& text);
    QString filter() const;
    void setFiltered(bool on);
    bool filtered() const;
    // Parses a filter text against this table's fields without applying it (TableError when bad).
    void checkFilter(const QString& text) const;

    // --- position --------------------------------------------------------------------------
    void first();
    void last();
    void next();              // past the last record: eof() becomes true, the record stays
    void prior();             // before the first: bof() becomes true, the record stays
    int moveBy(int distance); // returns the distance moved
    bool eof() const;
    bool bof() const;
    bool isEmpty() const;
    int recordCount() const;       // records visible in the current filter
    Bookmark bookmark() const;     // current record, 0 when none
    void gotoBookmark(Bookmark b); // TableError when the record does not exist or is deleted
    // Searches the current order and filter from the first record; makes the match current.
    bool locate(const QStringList& fields, const QVariantList& values, LocateOptions options = {});
    // The match with the lowest record number among the records the current filter shows, compared
    // as locate() does; 0 when none. Settles a pending record; the cursor stays where it is.
    Bookmark firstRecordMatching(const QStringList& fields, const QVariantList& values,
                                 LocateOptions options = {});

    // --- editing ---------------------------------------------------------------------------
    void edit();
    void append(); // a new empty record in the buffer; runs the new-record hook
    void insert(); // same as append (dBase appends physically)
    void post();   // runs the before-post hook, writes, updates indexes, runs the after-post hook
    void cancel();
    void deleteRecord();    // sets the deletion flag; deleted records are hidden
    void checkBrowseMode(); // settle: post when modified, else cancel
    bool modified() const;

    // Test hook: the system calls this table makes on its files from now on (FileAccess::system()
    // unless set), so that a test can make a write fail.
    void setFileAccess(FileAccess access);

    void flush(); // everything written so far is handed to the OS (it already is after each post)
    void sync();  // fdatasync of the table files

    // Bound controls hand over what the user typed but has not assigned yet: post() and every
    // settle (a move, a filter or index switch, checkBrowseMode) run each handler first, while the
    // record is still in Edit or Insert. A handler that refuses the text throws; the post or the
    // move then does not happen and the record stays pending. Handlers run in the order added.
    int addUpdateHandler(std::function<void()> handler); // returns an id for removeUpdateHandler
    void removeUpdateHandler(int id);

    // A command that posts record after record holds the views for its whole run (BulkGuard,
    // bulkguard.h): grids and bound controls then take no notice of single posts, moves and
    // resets, and catch up once when the outermost hold ends (bulkEnded). The table itself works
    // as always and sends all its signals (its data sources forward none of them meanwhile), but
    // recordPosted and recordDeleted carry RowUnknown: nobody follows the rows, so they are not
    // looked up. Holds nest; the table's own state (open or closed, order, filter) ends none.
    void beginBulk();
    void endBulk(); // emits bulkEnded when the outermost hold ends
    bool inBulk() const;

    // Hooks, run on this table's own records (Table1/Table2 of the repair set none).
    std::function<void(Table&)> onNewRecord;
    std::function<void(Table&)> beforePost;
    std::function<void(Table&)> afterPost;

    // --- random read access for views (grids) and lookups, without moving the cursor ---------
    std::vector<Bookmark> visibleRecords() const; // current order and filter, as a copy
    // Rows of the current order and filter without a copy, each in O(log n): the number of rows
    // (as recordCount()), the row of a record (-1 when it is not visible) and the record of a row
    // (0 past the end). The first call may cost one pass over the table (counting deleted
    // records, or, when there are some, giving the view an order of its own). From the first
    // count() on (a grid's first question), recordPosted and recordDeleted carry the record's rows.
    int count() const;
    int rowOf(Bookmark b) const;
    Bookmark recordAt(int row) const;
    static constexpr int RowUnknown = -2;
    quint32 physicalRecordCount() const; // records in the file, deleted ones included
    bool isDeleted(Bookmark b) const;
    // As Field::value(); the buffer for the current record while editing. Throws TableError for a
    // value that cannot be read (a damaged number or memo), as Field::value() does.
    QVariant recordValue(Bookmark b, int fieldIndex) const;

    class Impl;

Q_SIGNALS:
    void recordMoved();           // another record became current (or none)
    void stateChanged();          // browse/edit/insert/inactive
    void fieldChanged(int index); // a field of the buffer was assigned
    // Views reload everything: open, close, filter, index, empty, a tag added or removed.
    void dataReset();
    // One record was written by post(): its values changed, an inserted record joined the table, or
    // a changed key moved it in the current order. Views re-read that record (and, when its place in
    // the order may have changed, their list of records) instead of reloading everything.
    // oldRow and newRow are its rows in the current order and filter before and after (-1 where it
    // is not visible); every other record keeps its order. Both are RowUnknown until someone asked
    // for count(), so that a table nobody shows pays nothing for them.
    void recordPosted(tbl::Bookmark record, bool inserted, int oldRow, int newRow);
    // One record was deleted; it is hidden from now on. oldRow as for recordPosted.
    void recordDeleted(tbl::Bookmark record, int oldRow);
    // The outermost bulk hold began or ended. At the end views show the table as it now is: each
    // model resets once, each grid follows the current record once, each control shows it once.
    void bulkBegun();
    void bulkEnded();

private:
    friend class Field;
    std::unique_ptr<Impl> d;
};

// A data source: what data-aware widgets and grids bind to. It follows its table's signals. The
// table may go first (a table and its data sources are often siblings under one parent, destroyed
// in either order): dataSet() is then null, never a dangling pointer.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(Table* table = nullptr, QObject* parent = nullptr);
    Table* dataSet() const { return m_table.data(); }
    void setDataSet(Table* table);

Q_SIGNALS:
    // Record moved, data reset, a record posted or deleted, or state changed; and a field of the
    // buffer assigned. Neither while a bulk command holds the table (Table::beginBulk).
    void dataChanged();
    void fieldChanged(int index);
    // The table's bulkBegun and bulkEnded: at the end, the controls show the table as it now is.
    void bulkBegun();
    void bulkEnded();

private:
    QPointer<Table> m_table;
    QMetaObject::Connection m_c1, m_c2, m_c3, m_c4, m_c5, m_c6, m_c7, m_c8;
};

} // namespace tbl
