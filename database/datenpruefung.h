#pragma once
// The data test's checks of both tables of the data module, without any window: what the test finds,
// as the lines of its report. The data test window (manager/shell/laufdatentest.h) shows them.
//
// The run leaves both tables unfiltered and the participant table in NAME order, and saves the
// records whose STARTNUM or STARTGELD had no value with 0 in it; nothing else changes.
#include <QString>
#include <QStringList>

class TDM;

namespace datenpruefung {

struct Bericht {
    QStringList zeilen; // the report, one line each, ending with the count of messages
    int meldungen = 0;  // errors and warnings found
};

// One whole run over dm's tables; dm nullptr reports that there are no tables. Never throws: an
// error that stops the run is the last message of the report.
Bericht pruefen(TDM* dm);

} // namespace datenpruefung
