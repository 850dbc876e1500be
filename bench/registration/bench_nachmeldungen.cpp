// The late-registration import and the club-list update at 100,000 and at 1,000,000
// participants, each beside its bare counterpart in the same run:
//   - importing a file with one late registration for every tenth participant (one in ten takes
//     over a registered participant without number) against appending the same records through
//     the data module's table with the same record rules; the goal is within 3x (one search per
//     line);
//   - the club-list update from every participant against a bare walk that reads the club of
//     every record.
// Every import iteration works on a fresh copy of the same tables. The import also runs through the
// program's own objects (every window of the start, the participant window hidden or shown:
// wachstum::Weg), beside the data module's figure.
//   build/bin/bench_nachmeldungen [--benchmark_filter=...]   (/1000000 for the large tables alone)
#include "bench/common/arbeitskopie.h"
#include "bench/common/qtmain.h"
#include "bench/common/wachstum.h"
#include "database/laufdatamodul.h"
#include "database/records.h"
#include "manager/registration/listenbefehle.h"
#include "manager/registration/nachmeldungen.h"
#include "manager/registration/namenslisten.h"
#include "platform/text/cp1252.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The file grows with the race: one late registration for every tenth participant.
constexpr int NachmeldungJeTeilnehmer = 10;
constexpr int Vereine = 800;

QString name(int i) {
    return QStringLiteral("Name%1").arg(i, 6, 10, QLatin1Char('0'));
}

struct Vorlage {
    QTemporaryDir dir;
    QByteArray datei; // the .TDA
    std::vector<nachmeldung::Zeile> zeilen;
    std::unique_ptr<wachstum::Arbeitskopie> kopie; // for the walks, made when first needed
};

// The tables of the size last asked for (the other size's are dropped first), without the record
// rules (LISTNAME written as they would): every tenth participant is registered without number.
void anlegen(Vorlage& v, int teilnehmer) {
    records::leereTabellenAnlegen(v.dir.path());
    {
        tbl::Table t;
        t.setFileName(QDir(v.dir.path()).filePath(records::TeilnehmerDatei));
        t.open(tbl::OpenMode::Exclusive);
        for (int i = 0; i < teilnehmer; ++i) {
            t.append();
            t.field(QStringLiteral("NAME")).setAsString(name(i));
            t.field(QStringLiteral("VORNAME")).setAsString(QStringLiteral("Eva"));
            t.field(QStringLiteral("LISTNAME")).setAsString(name(i) + QStringLiteral(" Eva"));
            t.field(QStringLiteral("JAHRGANG")).setAsString(QStringLiteral("80"));
            t.field(QStringLiteral("STARTNUM")).setAsInteger(i % 10 == 0 ? 0 : i);
            t.field(QStringLiteral("VEREIN")).setAsString(QStringLiteral("Verein %1").arg(i % Vereine));
            t.field(QStringLiteral("LAUFWERT")).setAsFloat(records::LaufwertFehlt);
            t.post();
        }
        t.close();
    }
    for (int k = 0; k < teilnehmer / NachmeldungJeTeilnehmer; ++k) {
        nachmeldung::Zeile z;
        z.startnummer = teilnehmer + k;
        const bool uebernahme = k % 10 == 0;
        z.name = uebernahme ? name(k * 10) : QStringLiteral("Spaet%1").arg(k, 6, 10, QLatin1Char('0'));
        z.vorname = QStringLiteral("Eva");
        z.jahrgang = QStringLiteral("80");
        z.sex = QStringLiteral("w");
        z.kategorie = QStringLiteral("D1");
        z.verein = QStringLiteral("Verein %1").arg(k % Vereine);
        z.strasse = QStringLiteral("Weg 1");
        z.plzOrt = QStringLiteral("3000 Bern");
        z.email = QStringLiteral("eva@example.ch");
        z.rangliste = false;
        z.bezahlt = true;
        z.startgeld = 20;
        v.zeilen.push_back(z);
    }
    v.datei = nachmeldung::schreiben(v.zeilen);
}

Vorlage& vorlage(int teilnehmer) {
    return wachstum::jeGroesse<Vorlage>(teilnehmer, anlegen);
}

// A fresh copy per iteration, in LISTNAME order as the import window shows it.
template <class F>
void jeFrisch(benchmark::State& state, F befehl, wachstum::Weg weg = wachstum::Weg::Datenmodul) {
    Vorlage& v = vorlage(int(state.range(0)));
    v.kopie.reset();
    wachstum::jeFrisch(
        state, v.dir.path(), true,
        [](TDM& dm) { dm.TableTeilnehmer->setIndexName(QStringLiteral("LISTNAME")); }, befehl, weg);
    state.SetItemsProcessed(state.iterations() * qint64(v.zeilen.size()));
}

void importNachmeldungen(benchmark::State& state, wachstum::Weg weg) {
    const Vorlage& v = vorlage(int(state.range(0)));
    jeFrisch(
        state,
        [&](TDM& dm) {
            const nachmeldung::Importergebnis e = nachmeldung::importieren(dm, nachmeldung::lesen(v.datei));
            if (e.neu + e.uebernommen != int(v.zeilen.size())) state.SkipWithError("not every row imported");
        },
        weg);
}

// The same records appended through the same table and record rules, nothing searched.
void BM_Bare_Append(benchmark::State& state) {
    const Vorlage& v = vorlage(int(state.range(0)));
    jeFrisch(state, [&](TDM& dm) {
        tbl::Table& t = *dm.TableTeilnehmer;
        for (const nachmeldung::Zeile& z : v.zeilen) {
            t.append();
            nachmeldung::zeileSpeichern(dm, z);
            t.post();
        }
    });
}

TDM& kopie(benchmark::State& state) {
    Vorlage& v = vorlage(int(state.range(0)));
    if (!v.kopie) {
        v.kopie = std::make_unique<wachstum::Arbeitskopie>(v.dir.path(), false);
        v.kopie->dm().TableTeilnehmer->setIndexName(QStringLiteral("LISTNAME"));
    }
    return v.kopie->dm();
}

void BM_Clubliste_Aktualisieren(benchmark::State& state) {
    TDM& dm = kopie(state);
    wachstum::Spitze spitze(state);
    const QStringList liste = namenslisten::lesen("Verein 1\r\nVerein 2\r\n");
    for (auto _ : state) {
        const QStringList neu = namenslisten::ergaenzen(
            liste, listenbefehle::alleWerte(*dm.TableTeilnehmer, dm.TableTeilnehmerVEREIN));
        benchmark::DoNotOptimize(namenslisten::schreiben(neu));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Reads the club of every participant and nothing else.
void BM_Bare_Walk(benchmark::State& state) {
    const tbl::Table& t = *kopie(state).TableTeilnehmer;
    wachstum::Spitze spitze(state);
    const int f = t.fieldIndex(QStringLiteral("VEREIN"));
    for (auto _ : state) {
        qsizetype laenge = 0;
        for (tbl::Bookmark b = 1; b <= t.physicalRecordCount(); ++b)
            laenge += t.recordValue(b, f).toString().size();
        benchmark::DoNotOptimize(laenge);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

int main(int argc, char** argv) {
    return wachstum::qtMain(argc, argv, [] {
        std::vector<wachstum::Eintrag> e;
        wachstum::aufAllenWegen(e, "BM_Import_Nachmeldungen", importNachmeldungen);
        e.push_back({"BM_Bare_Append", BM_Bare_Append});
        e.push_back({"BM_Clubliste_Aktualisieren", BM_Clubliste_Aktualisieren, 0});
        e.push_back({"BM_Bare_Walk", BM_Bare_Walk, 0});
        wachstum::registrieren(e);
    });
}
