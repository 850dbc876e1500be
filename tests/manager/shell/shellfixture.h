#pragma once
// The data directory of tests/common/tabellen.h with the whole start of QuorvelPro in it, and the
// answers to the modal dialogs a command opens (tests/common/dialoge.h).
#include "database/laufdatamodul.h"
#include "database/records.h"
#include "manager/shell/programmstart.h"
#include "tests/common/dialoge.h"
#include "tests/common/tabellen.h"

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace shelltest {

using testutil::dateiInhalt;
using testutil::dateiSchreiben;
using testutil::datensaetzeAnhaengen;
using testutil::Meldung;

using testutil::abbrechen;
using testutil::Antwort;
using testutil::dateiWaehlen;
using testutil::mitDialogen;

class ShellTest : public testutil::DatenverzeichnisTest {
protected:
    void TearDown() override;

    void starten(); // the whole start order in the data directory
    void beenden();

    std::unique_ptr<ProgrammObjekte> m_objekte;
};

} // namespace shelltest
