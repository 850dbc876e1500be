// Index rebuild and repair of the participant table.
//
// The repair never works on the live files: it copies what the engine can still read from a backup
// into a new table in a private work directory beside them, and only a complete copy replaces the
// live files. Until then every failure leaves Teilnehmer.DBF/.DBT/.MDX exactly as they were.
#include "database/laufdatamodul.h"

#include "platform/table/bulkguard.h"
#include "platform/table/cursorguard.h"
#include "platform/table/editguard.h"
#include "platform/text/cp1252.h"
#include "platform/text/fehler.h"
#include "platform/text/systemfehler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace {

bool vorhanden(const QString& dir, const QString& name) {
    return QFileInfo::exists(tbl::resolvePath(dir, name));
}

// Closes a table on every path out of a block; a failing close must not mask the first error.
struct SchliessenGarantiert {
    tbl::Table* t;
    ~SchliessenGarantiert() {
        try {
            t->close();
        } catch (...) {
            plat::verschluckt("Die Tabelle konnte nicht geschlossen werden");
        }
    }
};

} // namespace

bool TDM::TagsVollstaendig(const tbl::Table& t) {
    const std::vector<tbl::TagDef> da = t.tags();
    for (const tbl::TagDef& soll : records::teilnehmerTags()) {
        const bool gefunden = std::any_of(da.begin(), da.end(), [&](const tbl::TagDef& tag) {
            return tag.name.compare(soll.name, Qt::CaseInsensitive) == 0 &&
                   tag.expression.compare(soll.expression, Qt::CaseInsensitive) == 0;
        });
        if (!gefunden) return false;
    }
    return true;
}

void TDM::TagsNeuAufbauen(tbl::Table& t) {
    // A tag that is already missing (the usual damage) is simply not deleted.
    const QStringList tags = t.tagNames();
    for (const tbl::TagDef& soll : records::teilnehmerTags()) {
        for (const QString& tag : tags) {
            if (tag.compare(soll.name, Qt::CaseInsensitive) == 0) {
                t.deleteIndex(tag);
                break;
            }
        }
    }
    for (const tbl::TagDef& tag : records::teilnehmerTags())
        t.addIndex(tag);
}

void TDM::IndexeNeuAufbauen() {
    tbl::Table* t = TableTeilnehmer;
    try {
        // Also on a closed table: the engine keeps filter and index for the next open.
        t->setFiltered(false);
        t->setIndexName(QString());
        t->close();
        t->open(tbl::OpenMode::Exclusive);
        TagsNeuAufbauen(*t);
        t->close();
        t->open(tbl::OpenMode::Shared);
        t->setIndexName(QStringLiteral("LISTNAME"));
    } catch (...) {
        // Keep the table usable for the rest of the run when the engine still opens it.
        try {
            if (!t->isOpen()) t->open(tbl::OpenMode::Shared);
        } catch (...) {
            plat::verschluckt("Die Teilnehmertabelle konnte nicht wieder geöffnet werden");
        }
        throw;
    }
}

int TDM::naechsteSicherung(const QString& dir) {
    int n = 1;
    while (vorhanden(dir, QStringLiteral("TeilnehmerCorrupt%1.dbf").arg(n)))
        ++n;
    return n;
}

void TDM::ReparaturResteEntfernen(const QString& dir) {
    // Only the names the repair itself makes (QTemporaryDir's six random characters), so that a
    // folder of the user's that merely begins alike is never touched.
    const QStringList reste = QDir(dir).entryList({QStringLiteral("TeilnehmerReparatur-??????")},
                                                  QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& rest : reste) {
        QDir arbeit(QDir(dir).filePath(rest));
        if (!arbeit.removeRecursively())
            plat::spur(QStringLiteral("Das Arbeitsverzeichnis ") + QDir::toNativeSeparators(arbeit.path()) +
                       QStringLiteral(" einer abgebrochenen Reparatur kann nicht entfernt werden."));
    }
}

namespace {

// The live files of the participant table and what the repair makes of them.
struct ReparaturDateien {
    QString dir, dbf, dbt, mdx; // the live files; dbt and mdx may be missing
    bool dbtDa = false, mdxDa = false;
    int n = 0; // the backup number
    QString sicherung(const char* ext) const {
        return tbl::resolvePath(dir, QStringLiteral("TeilnehmerCorrupt%1.").arg(n) + QLatin1String(ext));
    }
};

ReparaturDateien reparaturDateien(const QString& dir, int n) {
    ReparaturDateien d;
    d.dir = dir;
    d.n = n;
    d.dbf = tbl::resolvePath(dir, QStringLiteral("Teilnehmer.dbf"));
    // A missing memo or index file gets the letter case of the table's own extension.
    const bool klein = QFileInfo(d.dbf).suffix() == QLatin1String("dbf");
    const auto geschwister = [&](const char* ext) {
        const QString e = QString::fromLatin1(ext);
        const QString pfad = tbl::resolvePath(dir, QStringLiteral("Teilnehmer.") + e);
        return QFileInfo::exists(pfad)
                   ? pfad
                   : QDir(dir).filePath(QStringLiteral("Teilnehmer.") + (klein ? e : e.toUpper()));
    };
    d.dbt = geschwister("dbt");
    d.mdx = geschwister("mdx");
    d.dbtDa = QFileInfo::exists(d.dbt);
    d.mdxDa = QFileInfo::exists(d.mdx);
    return d;
}

// The live files as they are, under the backup names of N; a missing memo or index file has no
// backup.
void sicherungAnlegen(const ReparaturDateien& d) {
    std::vector<std::pair<QString, QString>> kopien{{d.dbf, d.sicherung("dbf")}};
    if (d.dbtDa) kopien.emplace_back(d.dbt, d.sicherung("dbt"));
    if (d.mdxDa) kopien.emplace_back(d.mdx, d.sicherung("mdx"));
    QString fehler;
    if (!text::copyFilesAtomically(kopien, &fehler))
        throw tbl::TableError(QStringLiteral("Die Sicherungskopie %1 kann nicht angelegt werden: %2")
                                  .arg(QDir::toNativeSeparators(d.sicherung("dbf")), fehler));
}

// One live file replaced by its new copy; sicherung is empty when the live file did not exist.
struct Tausch {
    QString neu, live, sicherung;
};

// The complete copy replaces the live files, the table file last, so the set is only taken as
// repaired when everything else is in place. A failed rename puts back what was already replaced
// (from the backups; a file that was not there before is removed again); liveVeraendert tells
// when even that failed.
void liveErsetzen(const std::vector<Tausch>& tausch, bool& liveVeraendert) {
    std::vector<const Tausch*> ersetzt;
    for (const Tausch& t : tausch) {
        if (!QFileInfo::exists(t.neu)) continue; // no tags at all: the rebuild creates the .MDX
        if (std::rename(QFile::encodeName(t.neu).constData(), QFile::encodeName(t.live).constData()) == 0) {
            ersetzt.push_back(&t);
            continue;
        }
        const QString ursache = text::systemFehler(errno);
        std::vector<std::pair<QString, QString>> zurueck;
        for (const Tausch* e : ersetzt) {
            if (e->sicherung.isEmpty())
                QFile::remove(e->live);
            else
                zurueck.emplace_back(e->sicherung, e->live);
        }
        if (!text::copyFilesAtomically(zurueck)) liveVeraendert = true;
        throw tbl::TableError(QStringLiteral("%1 kann nicht ersetzt werden: %2")
                                  .arg(QDir::toNativeSeparators(t.live), ursache));
    }
}

} // namespace

void TDM::LiveSchliessen(tbl::CursorGuard& zustand) {
    try {
        TableTeilnehmer->close();
    } catch (const std::exception& e) {
        // The table is closed all the same (the database copy knows this too): it is opened again
        // where it stood, and nothing of the repair has happened yet.
        try {
            zustand.restore();
        } catch (const std::exception&) {
            plat::verschluckt("Die Teilnehmertabelle konnte nicht wieder geöffnet werden");
        }
        throw tbl::TableError(QStringLiteral("Die Teilnehmertabelle konnte nicht repariert werden:\r%1\r"
                                             "Die Tabelle ist unverändert.")
                                  .arg(plat::grund(e)));
    }
}

void TDM::DatensaetzeKopieren(const QString& sicherungDbf, const QString& neuDbf) {
    SchliessenGarantiert zu2{Table2};
    SchliessenGarantiert zu1{Table1};
    // Read-only, so the backup stays byte for byte what the live files were; leniently, so that a
    // table cut short or without its memo file still gives up every whole record.
    Table2->setFileName(sicherungDbf);
    Table2->setSalvage(true);
    Table2->open(tbl::OpenMode::ReadOnly);
    ReparaturFehlendeSaetze = int(Table2->recordsCutOff());
    Table2->setIndexName(QString());
    std::vector<tbl::TagDef> tags;
    try {
        tags = Table2->tags();
    } catch (const std::exception&) {
        tags = records::teilnehmerTags(); // an unreadable index: the rebuild makes the five anew
    }
    tbl::createTable(neuDbf, Table2->fieldDefs(), tags);
    Table1->setFileName(neuDbf);
    Table1->open(tbl::OpenMode::Exclusive);
    tbl::BulkGuard halten(*Table1); // whatever may show the spare table follows once

    const std::vector<tbl::FieldDef> felder = Table2->fieldDefs();
    int kopiert = 0;
    if (!Table2->isEmpty()) {
        for (Table2->first(); !Table2->eof(); Table2->next()) {
            // A post that fails leaves no half-set record for the close to write by the way.
            tbl::EditGuard satz(*Table1, tbl::EditGuard::Mode::Append);
            for (int i = 0; i < int(felder.size()); ++i) {
                try {
                    const QVariant wert = Table2->fieldByIndex(i).value();
                    Table1->field(felder[size_t(i)].name).setValue(wert);
                } catch (const tbl::TableError&) {
                    // An unreadable value or a field the new table lacks: this field stays
                    // empty, the record is kept.
                    ++ReparaturFehlendeWerte;
                }
            }
            satz.commit();
            ++kopiert;
            if (ReparaturSchritt) ReparaturSchritt(kopiert);
        }
    }
    Table2->close();
    Table2->setSalvage(false);
    Table1->close(); // writes the tags and syncs the new files
}

plat::Meldungen TDM::ReparaturMeldungen() const {
    QStringList verluste;
    if (ReparaturFehlendeSaetze > 0)
        verluste << (ReparaturFehlendeSaetze == 1
                         ? QStringLiteral(
                               "1 Datensatz, der nur noch zum Teil in der Datei stand, konnte nicht "
                               "übernommen werden.")
                         : QStringLiteral("%1 Datensätze, die nicht mehr in der Datei standen, konnten nicht "
                                          "übernommen werden.")
                               .arg(ReparaturFehlendeSaetze));
    if (ReparaturFehlendeWerte > 0)
        verluste << QStringLiteral("Bei der Reparatur %1 nicht übernommen werden.")
                        .arg(ReparaturFehlendeWerte == 1
                                 ? QStringLiteral("konnte 1 Feldwert")
                                 : QStringLiteral("konnten %1 Feldwerte").arg(ReparaturFehlendeWerte));
    if (verluste.isEmpty()) return {};
    return {{plat::Meldung::Art::Warnung,
             verluste.join(QLatin1Char('\r')) +
                 QStringLiteral("\rDie ursprünglichen Daten liegen in TeilnehmerCorrupt%1.dbf.")
                     .arg(ReparaturNummer)}};
}

plat::Meldungen TDM::TeilnehmerReparieren() {
    ReparaturNummer = 0;
    ReparaturFehlendeWerte = 0;
    ReparaturFehlendeSaetze = 0;

    tbl::Table* live = TableTeilnehmer;
    const QString dir = QFileInfo(live->fileName()).absolutePath();
    // Closed, replaced, opened and its tags rebuilt: the windows reload once, at the end.
    tbl::BulkGuard halten(*live);

    if (live->isOpen() && (live->state() == tbl::State::Edit || live->state() == tbl::State::Insert))
        live->checkBrowseMode(); // saved with the record rules, so it is in the backup and the copy
    // The live table's place in the run, put back when the repair gives up. Made before the close:
    // a close that fails has closed the table all the same.
    tbl::CursorGuard zustand(*live);
    LiveSchliessen(zustand);

    // What a repair killed midway left; the live files were never touched by it.
    ReparaturResteEntfernen(dir);
    const ReparaturDateien d = reparaturDateien(dir, naechsteSicherung(dir));

    // A missing memo or index file is no reason to skip the copy: the memos are counted as lost,
    // the rebuild makes new tags. Without the table file there is nothing to copy from.
    if (QFileInfo::exists(d.dbf)) {
        bool liveVeraendert = false; // only when putting the backups back failed as well
        try {
            sicherungAnlegen(d);
            ReparaturNummer = d.n;

            QTemporaryDir arbeit(QDir(dir).filePath(QStringLiteral("TeilnehmerReparatur-XXXXXX")));
            if (!arbeit.isValid())
                throw tbl::TableError(QStringLiteral("Im Datenverzeichnis kann nicht geschrieben werden: %1")
                                          .arg(arbeit.errorString()));
            // Same file name as the live table, so that the base name inside .DBT and .MDX fits.
            const QString neuDbf = QDir(arbeit.path()).filePath(QFileInfo(d.dbf).fileName());
            DatensaetzeKopieren(d.sicherung("dbf"), neuDbf);

            const auto neu = [&](const QString& live) {
                return tbl::resolvePath(arbeit.path(), QFileInfo(live).fileName());
            };
            liveErsetzen({{neu(d.dbt), d.dbt, d.dbtDa ? d.sicherung("dbt") : QString()},
                          {neu(d.mdx), d.mdx, d.mdxDa ? d.sicherung("mdx") : QString()},
                          {neuDbf, d.dbf, d.sicherung("dbf")}},
                         liveVeraendert);
        } catch (const std::exception& e) {
            try {
                zustand.restore();
            } catch (const std::exception&) {
                // The table stays as far as it got; the original error is reported below.
                plat::verschluckt("Die Teilnehmertabelle konnte nicht zurückgestellt werden");
            }
            try {
                if (!live->isOpen()) live->open(tbl::OpenMode::Exclusive);
            } catch (const std::exception&) {
                // A table that did not open before the repair (the start's offer) stays closed.
            }
            const QString folge =
                liveVeraendert
                    ? QStringLiteral("Die ursprünglichen Dateien liegen in TeilnehmerCorrupt%1.dbf, .dbt "
                                     "und .mdx.")
                          .arg(d.n)
                    : QStringLiteral("Die Tabelle ist unverändert.");
            throw tbl::TableError(
                QStringLiteral("Die Teilnehmertabelle konnte nicht repariert werden:\r%1\r%2")
                    .arg(plat::grund(e), folge));
        }
    }

    // The rebuild leaves the table in its own order and without a filter.
    zustand.dismiss();
    IndexeNeuAufbauen();
    return ReparaturMeldungen();
}
