#pragma once
// One capture station per data directory. Two stations appending to the same Laufzeiten.tx$ would
// race: the emptying in one ("Speicher initialisieren", the export) cuts the file under the other,
// and finishes are lost. The station therefore holds an advisory lock (flock) on a lock file in its
// data directory for its whole life, as the table engine does on its tables; the kernel drops it
// when the process ends in any way, so a crashed station leaves no stale lock behind.
//
// The lock file is only opened, never written: a refused second station has changed nothing.
#include "platform/text/fehler.h"

#include <QString>

namespace erfassung {

class Stationssperre {
public:
    enum class Ergebnis {
        Gesperrt,     // this station holds the directory
        Belegt,       // another station holds it: do not start
        NichtMoeglich // the medium offers no lock (or the lock file cannot be made): start, but warn
    };

    // The lock file's name in the data directory.
    static inline const QString Dateiname = QStringLiteral(".TirraskoPro.lock");

    Stationssperre() = default;
    ~Stationssperre();
    Stationssperre(const Stationssperre&) = delete;
    Stationssperre& operator=(const Stationssperre&) = delete;

    // Takes the lock of `verzeichnis` without waiting. meldung() then holds the German text for
    // Belegt and NichtMoeglich.
    Ergebnis sperren(const QString& verzeichnis);
    const QString& meldung() const { return m_meldung; }

private:
    int m_fd = -1;
    QString m_meldung;
};

// What a killed table replacement ("Datenbank aktualisieren") or export of an earlier run left in
// verzeichnis, settled at the start by the station that holds the directory, before its tables
// open: a participant group half replaced is completed or put back, hidden temporary and old
// files go, a backup copy moved aside comes back. Returns the lines for the start to show.
plat::Meldungen startAufraeumen(const QString& verzeichnis);

} // namespace erfassung
