#include "tests/manager/shell/shellfixture.h"

namespace shelltest {

void ShellTest::TearDown() {
    beenden(); // the tables close while the data directory is still current
    DatenverzeichnisTest::TearDown();
}

void ShellTest::starten() {
    m_objekte = std::make_unique<ProgrammObjekte>();
}

void ShellTest::beenden() {
    m_objekte.reset();
}

} // namespace shelltest
