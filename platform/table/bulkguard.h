#pragma once
// Holds the views of a table for the whole of a command that posts record after record.
//
// A grid or a bound control that followed every post of a walk over 100,000 participants would
// lay out its rows and texts 100,000 times for a result that nobody sees until the walk ends. A
// bulk command makes one guard on each table it walks, before anything else that it guards:
//
//     tbl::BulkGuard halten(t);          // t.beginBulk()
//     tbl::CursorGuard ordnung(t);       // restored before the hold ends
//     ... walk, edit, post ...
//                                        // ~BulkGuard: t.endBulk(); the views catch up once
//
// Meanwhile no row insert, move or change and no control refresh reaches the widgets; when the
// outermost guard of the table ends, on every way out of the command, each view catches up once
// (Table::bulkEnded). Guards nest: a command that calls another holds the table once. Without
// views the guard costs two calls and a counter.
//
// A view that fails while it catches up (a damaged table that cannot be read) is not allowed to
// escape the destructor: the failure leaves one line on stderr, and the view shows what it could.
#include "platform/table/table.h"

#include <QPointer>

namespace tbl {

class BulkGuard {
public:
    explicit BulkGuard(Table& table);
    ~BulkGuard();
    BulkGuard(const BulkGuard&) = delete;
    BulkGuard& operator=(const BulkGuard&) = delete;

private:
    QPointer<Table> m_table; // a table destroyed meanwhile holds nothing any more
};

} // namespace tbl
