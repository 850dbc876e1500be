/*
 * Adds and removes marker tokens in memos, first as plain text functions and then over the
 * participant table. markerSetzen() selects records with gewaehlt(), lets mitMarker() or
 * ohneMarker() work out the new memo and saves only where one comes back. Both rest on
 * markerStelle(), so adding and removing agree on when a marker is present.
 */
#include "manager/registration/memowerkzeug.h"

#include "database/laufdatamodul.h"
#include "platform/table/bulkguard.h"
#include "platform/table/editguard.h"
#include "platform/table/table.h"

#include <cmath>
#include <vector>

namespace memowerkzeug {

namespace {
const QLatin1Char Strich('/');
}

bool markerGueltig(const QString& marker) {
    for (const QChar c : marker)
        if (c != QLatin1Char(' ')) return true;
    return false;
}

qsizetype markerStelle(const QString& memo, const QString& marker) {
    const QString s = marker + Strich;
    // In "XA/A/" the marker A is first hit at 1, behind an X, and passed over; the search goes on
    // from 2 and returns 3.
    for (qsizetype p = memo.indexOf(s); p >= 0; p = memo.indexOf(s, p + 1))
        if (p == 0 || memo.at(p - 1) == Strich) return p;
    return -1;
}

std::optional<QString> mitMarker(const QString& memo, const QString& marker) {
    if (markerStelle(memo, marker) >= 0) return std::nullopt;
    return marker + Strich + memo;
}

std::optional<QString> ohneMarker(const QString& memo, const QString& marker) {
    const qsizetype p = markerStelle(memo, marker);
    if (p < 0) return std::nullopt;
    QString m = memo;
    // The extra character is the marker's own "/": taking A out of "VIP/A/Rest" removes two
    // characters at 4 and leaves "VIP/Rest".
    m.remove(p, marker.size() + 1);
    return m;
}

bool gewaehlt(Auswahl auswahl, const QVariant& startnummer, const QString& zielzeit) {
    switch (auswahl) {
    case Auswahl::Finisher:
        // A finish time is recorded: the text compares greater than three blanks.
        return startnummer.isValid() && std::llround(startnummer.toDouble()) > 0 &&
               zielzeit > QStringLiteral("   ");
    case Auswahl::Gemeldete:
        return startnummer.isValid() && std::llround(startnummer.toDouble()) >= 0;
    case Auswahl::Alle:
        return true;
    }
    return false;
}

int markerSetzen(TDM& dm, Auswahl auswahl, const QString& marker, bool hinzufuegen) {
    if (!markerGueltig(marker)) return 0;
    tbl::Table& t = *dm.TableTeilnehmer;
    t.checkBrowseMode();
    tbl::BulkGuard halten(t);
    const int fNummer = dm.TableTeilnehmerSTARTNUM.index();
    const int fZiel = dm.TableTeilnehmerZIELZEIT.index();
    const int fMemo = dm.TableTeilnehmerMEMO1.index();
    // MEMO1 is in no index key: saving a memo moves nobody in the order being walked.
    const std::vector<tbl::Bookmark> folge = t.visibleRecords();
    int geaendert = 0;
    // The list was taken before the first save, so moving the cursor inside the loop does not
    // disturb the walk.
    for (const tbl::Bookmark b : folge) {
        if (!gewaehlt(auswahl, t.recordValue(b, fNummer), t.recordValue(b, fZiel).toString())) continue;
        const QString memo = t.recordValue(b, fMemo).toString();
        const std::optional<QString> neu = hinzufuegen ? mitMarker(memo, marker) : ohneMarker(memo, marker);
        // The memo is already as wanted: no save, and it is not counted.
        if (!neu) continue;
        t.gotoBookmark(b);
        tbl::EditGuard satz(t);
        dm.TableTeilnehmerMEMO1.setAsString(*neu);
        satz.commit();
        ++geaendert;
    }
    return geaendert;
}

} // namespace memowerkzeug
