#include "tests/database/dm/dmfixture.h"

namespace dmtest {

void DmTest::TearDown() {
    m_dm.reset(); // the tables close while the data directory is still current
    DatenverzeichnisTest::TearDown();
}

void DmTest::starten() {
    m_dm = std::make_unique<TDM>();
    ui::zeigen(m_dm->DataModuleCreate()); // as the program start shows them
}

} // namespace dmtest
