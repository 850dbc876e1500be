#pragma once
// Changes one record so that a failure never leaves it half set and pending.
//
// A command that sets fields of one record opens the change with a guard and posts through it:
//
//     tbl::EditGuard satz(t);                 // edit(); or EditGuard(t, EditGuard::Mode::Append)
//     feld.setAsString(...); ...              // may throw (a refused value, a full disk)
//     satz.commit();                          // post(); throws as post() does
//
// When the scope is left without a successful commit() (an exception between the first set and
// the post, a post that failed, an early return), the destructor cancels the pending change, so
// the next move cannot save half of it by the way. A cancel that fails there is swallowed, since
// nothing may escape a destructor during unwinding; it leaves one line with its German message on
// stderr. The guard works on the table's current record and moves nothing.
//
// A guard only ever owns the change it began. Table::edit() on a record already in edit or insert
// returns without starting anything, so a guard made then would post or drop a change that
// someone else began (a form's typing): an Edit guard over a pending change is refused with a
// TableError and leaves that change pending as it was. An Append guard settles a pending change
// first, as every move does (saved when changed, dropped otherwise), and then owns only its new
// record. Every command settles the table (a move, gotoBookmark, locate) before it opens a guard.
#include "platform/table/table.h"

namespace tbl {

class EditGuard {
public:
    enum class Mode { Edit, Append };

    // edit() or append() on the table; TableError as those throw it, and for an Edit guard over a
    // change already pending (no guard is then made).
    explicit EditGuard(Table& table, Mode mode = Mode::Edit);
    ~EditGuard();
    EditGuard(const EditGuard&) = delete;
    EditGuard& operator=(const EditGuard&) = delete;

    // Posts the change; afterwards the guard does nothing more. When post() throws, the change is
    // still pending and the guard cancels it on leaving the scope.
    void commit();

    Table& table() const { return m_table; }

private:
    Table& m_table;
    bool m_done = false;
};

} // namespace tbl
