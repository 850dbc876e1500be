#pragma once
// A report's rows over a table of our engine: the table's own cursor in its current index and
// filter, and the current record's field values by name.
#include "platform/report/report.h"
#include "platform/table/table.h"

#include <QHash>

#include <functional>
#include <vector>

class TabellenZeilen final : public rpt::RowSource {
public:
    explicit TabellenZeilen(tbl::Table* table) : m_table(table) {}
    void first() override { m_table->first(); }
    bool atEnd() const override { return !m_table->isOpen() || m_table->eof() || m_table->isEmpty(); }
    void next() override { m_table->next(); }

    // A field of the current record as Field::value() gives it (QVariant() for an empty field or
    // when the table has no current record).
    QVariant wert(const QString& feld) const;

private:
    tbl::Table* m_table;
    mutable QHash<QString, tbl::Field> m_felder;
};

// The rows of the table's current index and filter in two parts: first those whose field `feld`
// passes `vorne`, then the rest, each part in the current order. The order is taken when the run
// begins; each row is made the table's current record as the run reaches it.
class GeteilteZeilen final : public rpt::RowSource {
public:
    GeteilteZeilen(tbl::Table* table, QString feld, std::function<bool(const QString&)> vorne)
        : m_table(table), m_feld(std::move(feld)), m_vorne(std::move(vorne)) {}
    void first() override;
    bool atEnd() const override { return m_pos >= m_saetze.size(); }
    void next() override;

private:
    void gehe();
    tbl::Table* m_table;
    QString m_feld;
    std::function<bool(const QString&)> m_vorne;
    std::vector<tbl::Bookmark> m_saetze;
    size_t m_pos = 0;
};
