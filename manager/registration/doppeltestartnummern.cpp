#include "manager/registration/doppeltestartnummern.h"

#include "database/laufdatamodul.h"

#include <cmath>

namespace startnummern {

QStringList Pruefergebnis::zeilen() const {
    QStringList z;
    z.reserve(qsizetype(paare.size()));
    for (const DoppelteNummer& p : paare)
        z.append(
            QStringLiteral("Startnummer %1 gefunden bei: %2 und %3").arg(p.nummer).arg(p.frueher, p.spaeter));
    return z;
}

Pruefergebnis doppelteSuchen(TDM& dm) {
    tbl::Table& t = *dm.TableTeilnehmer;
    t.setFiltered(false); // settles a pending participant first
    t.setIndexName(QStringLiteral("STARTNUM"));

    // Holders of one number stand next to each other in STARTNUM order. The records are read
    // without moving the cursor: the walk is one pass over the order.
    const int fNummer = dm.TableTeilnehmerSTARTNUM.index();
    const int fName = dm.TableTeilnehmerLISTNAME.index();
    Pruefergebnis ergebnis;
    bool vorher = false;
    qint64 vorherNummer = 0;
    QString vorherName;
    for (const tbl::Bookmark b : t.visibleRecords()) {
        const qint64 nummer = std::llround(t.recordValue(b, fNummer).toDouble());
        if (nummer <= 0) continue; // 0 is still to be numbered, -1 takes no part
        const QString name = t.recordValue(b, fName).toString();
        if (vorher && nummer == vorherNummer) ergebnis.paare.push_back({nummer, vorherName, name});
        vorher = true;
        vorherNummer = nummer;
        vorherName = name;
    }

    t.setIndexName(QStringLiteral("NAME"));
    t.first();
    return ergebnis;
}

} // namespace startnummern
