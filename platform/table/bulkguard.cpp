/*
 * Starts a bulk hold on a table and ends it on destruction; a table destroyed in between is
 * skipped.
 */
#include "platform/table/bulkguard.h"

#include "platform/text/fehler.h"

namespace tbl {

BulkGuard::BulkGuard(Table& table) : m_table(&table) {
    table.beginBulk();
}

BulkGuard::~BulkGuard() {
    if (!m_table) return;
    try {
        m_table->endBulk();
    } catch (...) {
        plat::verschluckt("Die Anzeige der Tabelle konnte nicht nachgeführt werden");
    }
}

} // namespace tbl
