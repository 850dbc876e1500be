/*
 * Supplies report rows from a table, either by its own cursor or from a list of bookmarks taken
 * once at the start.
 */
#include "manager/printing/tabellenzeilen.h"

#include <algorithm>

QVariant TabellenZeilen::wert(const QString& feld) const {
    if (!m_table->isOpen() || m_table->bookmark() == 0) return {};
    auto it = m_felder.find(feld);
    // The field is looked up by name once and then kept, while its value is read afresh for each
    // record.
    if (it == m_felder.end()) it = m_felder.insert(feld, m_table->field(feld));
    return it->value();
}

void GeteilteZeilen::first() {
    m_saetze.clear();
    m_pos = 0;
    if (!m_table->isOpen()) return;
    m_table->checkBrowseMode();
    m_saetze = m_table->visibleRecords();
    const int i = m_table->fieldIndex(m_feld);
    // Being stable, the partition keeps the index order within both parts.
    std::stable_partition(m_saetze.begin(), m_saetze.end(),
                          [&](tbl::Bookmark b) { return m_vorne(m_table->recordValue(b, i).toString()); });
    gehe();
}

void GeteilteZeilen::next() {
    ++m_pos;
    gehe();
}

void GeteilteZeilen::gehe() {
    if (m_pos < m_saetze.size()) m_table->gotoBookmark(m_saetze[m_pos]);
}
