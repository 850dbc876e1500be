#pragma once
// The duplicate start-number check without its window: which start numbers above 0 more than one
// participant holds. Times are stored in the participant found by its start number, so the time
// reading, the hand entry and the late-registration import ask this before they rely on it; the
// report window (laufdoppeltestartnummer.h) shows its lines.
//
// Numbers are compared as whole numbers (the nearest one), never as texts.
//
// Effect on the shared participant table: afterwards it is in index NAME with its filter off,
// whatever index and filter it had; a pending record has been settled and the first participant
// in NAME order is current.
#include <QString>
#include <QStringList>

#include <vector>

class TDM;

namespace startnummern {

// Two neighbours in start-number order that hold the same number: three holders of 7 give the
// pairs (A, B) and (B, C).
struct DoppelteNummer {
    qint64 nummer = 0;
    QString frueher; // LISTNAME of the earlier holder in STARTNUM order
    QString spaeter;
};

struct Pruefergebnis {
    std::vector<DoppelteNummer> paare; // ascending by number
    bool frei() const { return paare.empty(); }
    // "Startnummer 12 gefunden bei: Muster Hans und Beispiel Anna", one per pair.
    QStringList zeilen() const;
};

Pruefergebnis doppelteSuchen(TDM& dm);

} // namespace startnummern
