/*
 * Puts a table into an edit or a new record and cancels that change on destruction unless commit
 * has posted it.
 */
#include "platform/table/editguard.h"

#include "platform/text/fehler.h"

#include <QFileInfo>

namespace tbl {

EditGuard::EditGuard(Table& table, Mode mode) : m_table(table) {
    if (mode == Mode::Append) {
        table.append();
        return;
    }
    // Taking over a change begun elsewhere would let this guard's destructor cancel it.
    if (table.state() == State::Edit || table.state() == State::Insert)
        throw TableError(QStringLiteral("In der Tabelle %1 ist eine Änderung begonnen, die noch nicht "
                                        "gespeichert oder verworfen ist.")
                             .arg(QFileInfo(table.fileName()).fileName()));
    table.edit();
}

EditGuard::~EditGuard() {
    if (m_done) return;
    m_done = true;
    try {
        if (m_table.state() == State::Edit || m_table.state() == State::Insert) m_table.cancel();
    } catch (...) {
        // The caller reports the error that brought it here; this one only leaves a trace.
        plat::verschluckt("Die begonnene Änderung konnte nicht verworfen werden");
    }
}

void EditGuard::commit() {
    if (m_done) return;
    m_table.post();
    // Set only after post has returned: if post throws, the destructor still cancels what is
    // pending.
    m_done = true;
}

} // namespace tbl
