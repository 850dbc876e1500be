#include "platform/table/editguard.h"

#include <cstdio>
#include <exception>

namespace tbl {

EditGuard::EditGuard(Table& table, Mode mode) : m_table(table) {
    if (mode == Mode::Append)
        table.append();
    else
        table.edit();
}

EditGuard::~EditGuard() {
    if (m_done) return;
    m_done = true;
    try {
        if (m_table.state() == State::Edit || m_table.state() == State::Insert) m_table.cancel();
    } catch (const std::exception& e) {
        // The caller reports the error that brought it here; this one only leaves a trace.
        std::fprintf(stderr, "%s\n", plat::grund(e).toLocal8Bit().constData());
    }
}

void EditGuard::commit() {
    if (m_done) return;
    m_table.post();
    m_done = true;
}

} // namespace tbl
