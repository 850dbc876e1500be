#include "platform/table/cursorguard.h"
#include "platform/text/fehler.h"

namespace tbl {

CursorGuard::CursorGuard(Table& table) : m_table(table) {
    m_open = table.isOpen();
    if (m_open) m_mode = table.openMode();
    m_index = table.indexName();
    m_filter = table.filter();
    m_filtered = table.filtered();
    m_record = table.bookmark();
}

CursorGuard::~CursorGuard() {
    if (m_done) return;
    m_done = true;
    try {
        putBack(true);
    } catch (...) {
        // Nothing may leave a destructor; the table stays as far as the way back got, and the
        // caller reports the error that brought it here.
        plat::verschluckt("Die Tabelle konnte nicht zurückgestellt werden");
    }
}

void CursorGuard::restore() {
    if (m_done) return;
    m_done = true;
    putBack(false);
}

void CursorGuard::putBack(bool unwinding) {
    Table& t = m_table;
    if (!m_open) {
        // The engine keeps index and filter of a closed table for its next open.
        if (!t.isOpen()) {
            t.setIndexName(m_index);
            t.setFilter(m_filter);
            t.setFiltered(m_filtered);
        }
        return;
    }
    if (!t.isOpen()) t.open(m_mode);
    if (t.state() == State::Edit || t.state() == State::Insert) {
        if (unwinding)
            t.cancel();
        else
            t.checkBrowseMode();
    }
    if (t.indexName().compare(m_index, Qt::CaseInsensitive) != 0) t.setIndexName(m_index);
    if (t.filter() != m_filter) t.setFilter(m_filter);
    if (t.filtered() != m_filtered) t.setFiltered(m_filtered);

    const bool visible = m_record != 0 && !t.isDeleted(m_record) && t.rowOf(m_record) >= 0;
    if (!visible)
        t.first(); // an empty view leaves no record current
    else if (t.bookmark() != m_record)
        t.gotoBookmark(m_record);
}

} // namespace tbl
