#pragma once
// The database copy's group copy under the names the manager's code uses: the one all-or-none group
// copy with rollback is text::copyFilesAtomically (platform/text/cp1252.h), which says what it
// guarantees.
#include "platform/text/cp1252.h"

#include <QString>

#include <utility>
#include <vector>

namespace dateigruppe {

struct Datei {
    QString quelle;
    QString ziel;
};

using Umbenennen = text::Rename;

// True when every target now holds its source's bytes. On false, *fehler holds a German reason
// and no target has changed.
inline bool kopieren(const std::vector<Datei>& dateien, QString* fehler, const Umbenennen& umbenennen = {}) {
    std::vector<std::pair<QString, QString>> paare;
    paare.reserve(dateien.size());
    for (const Datei& d : dateien)
        paare.emplace_back(d.quelle, d.ziel);
    return text::copyFilesAtomically(paare, fehler, umbenennen);
}

} // namespace dateigruppe
