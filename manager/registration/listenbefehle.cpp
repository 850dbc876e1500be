/*
 * Builds name lists and clipboard text from the participant table, and moves such lists between
 * memory and their text files. The path that dateiPfad() gives is what laden() and speichern()
 * work on, while alleWerte() and alleEmailadressen() only read the table. Nothing is kept between
 * calls, and failures to write leave as plat::Fehler.
 */
#include "manager/registration/listenbefehle.h"

#include "database/laufdatamodul.h"
#include "manager/registration/namenslisten.h"
#include "platform/table/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/datei.h"
#include "platform/text/fehler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace listenbefehle {

QString dateiPfad(const TDM& dm, const QString& name) {
    return tbl::resolvePath(dm.Verzeichnis, name);
}

std::optional<QStringList> laden(const QString& pfad) {
    if (!QFileInfo::exists(pfad)) return std::nullopt;
    // A list read only in part must stop here: the update would write the part back, and the
    // names not read would be gone.
    return namenslisten::lesen(text::dateiLesen(pfad));
}

void speichern(const QString& pfad, const QStringList& liste) {
    QString grund;
    if (!text::writeFileAtomically(pfad, namenslisten::schreiben(liste), &grund))
        throw plat::Fehler(
            QStringLiteral("Die Datei %1 konnte nicht geschrieben werden; sie ist unverändert.\r%2")
                .arg(QDir::toNativeSeparators(pfad), grund));
}

// Walks the physical record numbers and skips deleted ones instead of asking visibleRecords(), so
// neither filter nor index decides what comes back. Equal and empty values stay in the result.
std::vector<QString> alleWerte(const tbl::Table& t, const tbl::Field& feld) {
    const int f = feld.index();
    std::vector<QString> werte;
    const quint32 n = t.physicalRecordCount();
    werte.reserve(n);
    // Record numbers start at 1, so n itself is still a record.
    for (tbl::Bookmark b = 1; b <= n; ++b)
        if (!t.isDeleted(b)) werte.push_back(t.recordValue(b, f).toString());
    // A new record not saved yet lives only in the buffer.
    if (t.state() == tbl::State::Insert) werte.push_back(feld.asString());
    return werte;
}

QString alleEmailadressen(const TDM& dm, const std::function<bool(const QString& memo)>& passt) {
    const tbl::Table& t = *dm.TableTeilnehmer;
    const int fEmail = dm.TableTeilnehmerEMAIL.index();
    const int fMemo = dm.TableTeilnehmerMEMO1.index();
    QString text;
    for (const tbl::Bookmark b : t.visibleRecords()) {
        const QString adresse = t.recordValue(b, fEmail).toString();
        // Tested before the memo is read, so passt() is not asked about participants without an
        // address.
        if (!namenslisten::istName(adresse)) continue;
        if (!passt(t.recordValue(b, fMemo).toString())) continue;
        text += adresse + QStringLiteral("; ");
    }
    return text;
}

} // namespace listenbefehle
