#pragma once
// Saves where a command found a shared table and puts it back on every way out of the command.
//
// A command that switches the index or the filter of a table that windows and other commands share
// (the participant table above all) makes one guard at its start:
//
//     tbl::CursorGuard guard(*DM->TableTeilnehmer);
//     t.setIndexName(...); t.setFilter(...); ... walk, edit, post ...
//     guard.restore(); // throws: a failed restore on the normal path is the command's error
//
// What is saved: whether the table is open and how, the index, the filter text, the filter switch
// and the current record. What is put back, in this order: the table is opened again in its mode
// when the command closed it; a pending record is settled; index, filter text and switch are set
// (each only when it differs, so a view sees no needless reset); the saved record becomes current.
// When that record was deleted or no longer passes the filter, the first record becomes current.
// A table that was closed at the start gets its index and filter back (the engine keeps them for
// the next open) and stays as the command left it.
//
// restore() is the normal end: it throws TableError when the table cannot be put back, and the
// guard is then done. When restore() was not called (an exception is passing, or an early return)
// the destructor puts the table back itself and swallows every error, since nothing may escape a
// destructor during unwinding; a pending record is then dropped, not posted: the command failed,
// and half of its changes must not be saved by the way back.
//
// Read-only walks that must not move the shared cursor need no guard: they read through
// visibleRecords() and recordValue(), which leave the cursor where it is.
#include "platform/table/table.h"

#include <QString>

namespace tbl {

class CursorGuard {
public:
    explicit CursorGuard(Table& table);
    ~CursorGuard();
    CursorGuard(const CursorGuard&) = delete;
    CursorGuard& operator=(const CursorGuard&) = delete;

    // Puts the table back as it was saved (see above); TableError when that fails. Afterwards the
    // guard does nothing more, also when the restore failed.
    void restore();
    // Keeps the table as the command left it: the guard does nothing more.
    void dismiss() { m_done = true; }

    Table& table() const { return m_table; }

private:
    void putBack(bool unwinding);

    Table& m_table;
    bool m_open = false;
    OpenMode m_mode = OpenMode::Shared;
    QString m_index;
    QString m_filter;
    bool m_filtered = false;
    Bookmark m_record = 0;
    bool m_done = false;
};

} // namespace tbl
