// Index rebuild and repair of the participant table.
//
// The repair never works on the live files: it copies what the engine can still read from a backup
// into a new table in a private work directory beside them, and only a complete copy replaces the
// live files. Until then every failure leaves Teilnehmer.DBF/.DBT/.MDX exactly as they were.
#include "database/laufdatamodul.h"

#include "platform/table/cursorguard.h"
#include "platform/text/cp1252.h"
#include "platform/text/fehler.h"
#include "platform/text/systemfehler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

#include <cerrno>
#include <cstdio>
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

plat::Meldungen TDM::TeilnehmerReparieren() {
    ReparaturNummer = 0;
    ReparaturFehlendeWerte = 0;

    tbl::Table* live = TableTeilnehmer;
    const QString dir = QFileInfo(live->fileName()).absolutePath();

    if (live->isOpen() && (live->state() == tbl::State::Edit || live->state() == tbl::State::Insert))
        live->checkBrowseMode(); // saved with the record rules, so it is in the backup and the copy
    // The live table's place in the run, put back when the repair gives up. Made before the close:
    // a close that fails has closed the table all the same.
    tbl::CursorGuard zustand(*live);
    try {
        live->close();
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

    int n = 1;
    while (vorhanden(dir, QStringLiteral("TeilnehmerCorrupt%1.dbf").arg(n)))
        ++n;

    const QString dbf = tbl::resolvePath(dir, QStringLiteral("Teilnehmer.dbf"));
    const QString dbt = tbl::resolvePath(dir, QStringLiteral("Teilnehmer.dbt"));
    const QString mdx = tbl::resolvePath(dir, QStringLiteral("Teilnehmer.mdx"));
    const bool mdxDa = QFileInfo::exists(mdx);

    // A missing .MDX is the commonest damage and no reason to skip the copy: the rebuild makes new
    // tags. Without the table or its memo file there is nothing to copy from.
    if (QFileInfo::exists(dbf) && QFileInfo::exists(dbt)) {
        const auto sicherung = [&](const char* ext) {
            return tbl::resolvePath(dir,
                                    QStringLiteral("TeilnehmerCorrupt%1.%2").arg(n).arg(QLatin1String(ext)));
        };
        const QString bDbf = sicherung("dbf");
        const QString bDbt = sicherung("dbt");
        const QString bMdx = sicherung("mdx");

        bool liveVeraendert = false; // only when putting the backups back failed as well
        try {
            std::vector<std::pair<QString, QString>> kopien{{dbf, bDbf}, {dbt, bDbt}};
            if (mdxDa) kopien.emplace_back(mdx, bMdx);
            QString fehler;
            if (!text::copyFilesAtomically(kopien, &fehler))
                throw tbl::TableError(QStringLiteral("Die Sicherungskopie %1 kann nicht angelegt werden: %2")
                                          .arg(QDir::toNativeSeparators(bDbf), fehler));
            ReparaturNummer = n;

            QTemporaryDir arbeit(QDir(dir).filePath(QStringLiteral("TeilnehmerReparatur-XXXXXX")));
            if (!arbeit.isValid())
                throw tbl::TableError(QStringLiteral("Im Datenverzeichnis kann nicht geschrieben werden: %1")
                                          .arg(arbeit.errorString()));
            // Same file name as the live table, so that the base name inside .DBT and .MDX fits.
            const QString neuDbf = QDir(arbeit.path()).filePath(QFileInfo(dbf).fileName());

            {
                SchliessenGarantiert zu2{Table2};
                SchliessenGarantiert zu1{Table1};
                // Read-only: the backup stays byte for byte what the live files were.
                Table2->setFileName(bDbf);
                Table2->open(tbl::OpenMode::ReadOnly);
                Table2->setIndexName(QString());
                tbl::createTable(neuDbf, Table2->fieldDefs(), Table2->tags());
                Table1->setFileName(neuDbf);
                Table1->open(tbl::OpenMode::Exclusive);

                const std::vector<tbl::FieldDef> felder = Table2->fieldDefs();
                int kopiert = 0;
                if (!Table2->isEmpty()) {
                    for (Table2->first(); !Table2->eof(); Table2->next()) {
                        Table1->append();
                        for (int i = 0; i < int(felder.size()); ++i) {
                            try {
                                const QVariant wert = Table2->fieldByIndex(i).value();
                                Table1->field(felder[size_t(i)].name).setValue(wert);
                            } catch (const tbl::TableError&) {
                                // An unreadable value or a field the new table lacks: this field
                                // stays empty, the record is kept.
                                ++ReparaturFehlendeWerte;
                            }
                        }
                        Table1->post();
                        ++kopiert;
                        if (ReparaturSchritt) ReparaturSchritt(kopiert);
                    }
                }
                Table2->close();
                Table1->close(); // writes the tags and syncs the new files
            }

            // The complete copy replaces the live files. The table file goes last, so the set is
            // only taken as repaired when everything else is in place; a failed rename puts the
            // backups back over what was already replaced.
            const QString neuDbt = tbl::resolvePath(arbeit.path(), QFileInfo(dbt).fileName());
            const QString neuMdx = tbl::resolvePath(arbeit.path(), QFileInfo(mdx).fileName());
            std::vector<std::pair<QString, QString>> tausch{
                {neuDbt, dbt},
                {neuMdx, mdxDa ? mdx : QDir(dir).filePath(QFileInfo(neuMdx).fileName())},
                {neuDbf, dbf},
            };
            std::vector<std::pair<QString, QString>> zurueck; // backup -> live for what was replaced
            bool neueMdx = false;
            for (const auto& [von, nach] : tausch) {
                if (!QFileInfo::exists(von)) continue; // no tags at all: the rebuild creates the .MDX
                if (std::rename(QFile::encodeName(von).constData(), QFile::encodeName(nach).constData()) !=
                    0) {
                    const QString ursache = text::systemFehler(errno);
                    if (!text::copyFilesAtomically(zurueck)) liveVeraendert = true;
                    if (neueMdx) QFile::remove(tausch[1].second);
                    throw tbl::TableError(QStringLiteral("%1 kann nicht ersetzt werden: %2")
                                              .arg(QDir::toNativeSeparators(nach), ursache));
                }
                if (nach == dbt)
                    zurueck.emplace_back(bDbt, dbt);
                else if (nach == dbf)
                    zurueck.emplace_back(bDbf, dbf);
                else if (mdxDa)
                    zurueck.emplace_back(bMdx, mdx);
                else
                    neueMdx = true;
            }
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
                plat::verschluckt("Die Teilnehmertabelle konnte nicht wieder geöffnet werden");
            }
            const QString folge =
                liveVeraendert
                    ? QStringLiteral("Die ursprünglichen Dateien liegen in TeilnehmerCorrupt%1.dbf, .dbt "
                                     "und .mdx.")
                          .arg(n)
                    : QStringLiteral("Die Tabelle ist unverändert.");
            throw tbl::TableError(
                QStringLiteral("Die Teilnehmertabelle konnte nicht repariert werden:\r%1\r%2")
                    .arg(plat::grund(e), folge));
        }
    }

    // The rebuild leaves the table in its own order and without a filter.
    zustand.dismiss();
    IndexeNeuAufbauen();

    plat::Meldungen meldungen;
    if (ReparaturFehlendeWerte > 0) {
        const QString verlust = ReparaturFehlendeWerte == 1
                                    ? QStringLiteral("konnte 1 Feldwert")
                                    : QStringLiteral("konnten %1 Feldwerte").arg(ReparaturFehlendeWerte);
        meldungen.push_back({plat::Meldung::Art::Warnung,
                             QStringLiteral("Bei der Reparatur %1 nicht übernommen werden.\r"
                                            "Die ursprünglichen Daten liegen in TeilnehmerCorrupt%2.dbf.")
                                 .arg(verlust)
                                 .arg(ReparaturNummer)});
    }
    return meldungen;
}
