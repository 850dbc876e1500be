// The public face of the engine: Table's structure accessors and DataSource. The rest of Table's
// methods live with their concern (see the reading order in table.h).
#include "platform/table/table_impl.h"

namespace tbl {

TableError::TableError(const QString& message) : plat::Fehler(message) {}

const std::vector<FieldDef>& Table::fieldDefs() const {
    return d->layout.defs;
}

int Table::fieldCount() const {
    return int(d->layout.defs.size());
}

bool Table::hasField(const QString& name) const {
    return d->fieldIndex(name) >= 0;
}

int Table::fieldIndex(const QString& name) const {
    return d->fieldIndex(name);
}

Field Table::field(const QString& name) {
    const int i = d->requireField(name);
    return Field(this, d->layout.defs[size_t(i)].name);
}

Field Table::fieldByIndex(int index) {
    if (index < 0 || size_t(index) >= d->layout.defs.size())
        throw TableError(QStringLiteral("Die Tabelle %1 hat kein Feld Nr. %2.")
                             .arg(d->tableName(), QString::number(index + 1)));
    return Field(this, d->layout.defs[size_t(index)].name);
}

void Table::beginBulk() {
    if (d->bulkHolds++ == 0) Q_EMIT bulkBegun();
}

void Table::endBulk() {
    Q_ASSERT(d->bulkHolds > 0);
    if (d->bulkHolds <= 0 || --d->bulkHolds > 0) return;
    Q_EMIT bulkEnded();
}

bool Table::inBulk() const {
    return d->bulkHolds > 0;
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
    disconnect(m_c7);
    disconnect(m_c8);
    m_table = table;
    if (!table) return;
    // While a bulk command holds the table, nothing of it reaches the controls: bulkEnded tells
    // them once that everything may have changed.
    const auto daten = [this] {
        if (m_table && !m_table->inBulk()) Q_EMIT dataChanged();
    };
    m_c1 = connect(table, &Table::recordMoved, this, daten);
    m_c2 = connect(table, &Table::dataReset, this, daten);
    m_c3 = connect(table, &Table::stateChanged, this, daten);
    m_c4 = connect(table, &Table::fieldChanged, this, [this](int index) {
        if (m_table && !m_table->inBulk()) Q_EMIT fieldChanged(index);
    });
    m_c5 = connect(table, &Table::recordPosted, this, daten);
    m_c6 = connect(table, &Table::recordDeleted, this, daten);
    m_c7 = connect(table, &Table::bulkBegun, this, &DataSource::bulkBegun);
    m_c8 = connect(table, &Table::bulkEnded, this, &DataSource::bulkEnded);
}

} // namespace tbl
