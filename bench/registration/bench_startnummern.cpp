// Start numbers over 100,000 participants in 60 categories: numbering by category, by club and
// the duplicate check, against a bare walk of the same records that writes one number into each.
// Every side runs through the data module's table with its record rules, so each post costs the
// same; the commands should stay within a few times the bare walk (one ordered pass each, no
// search per participant).
//   build/bin/bench_registration [--benchmark_filter=...]
#include "database/laufdatamodul.h"
#include "database/records.h"
#include "manager/registration/doppeltestartnummern.h"
#include "manager/registration/ruecksetzen.h"
#include "manager/registration/startnummernzuteilung.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int Teilnehmer = 100000;
constexpr int Kategorien = 60;
constexpr int Vereine = 500;

struct Daten {
    QTemporaryDir dir;
    std::unique_ptr<TDM> dm;
};

QString code(int k) {
    return QString(QChar(u'A' + k / 10)) + QString::number(k % 10);
}

Daten& daten() {
    static std::unique_ptr<Daten> d;
    if (d) return *d;
    d = std::make_unique<Daten>();
    records::leereTabellenAnlegen(d->dir.path());
    {
        tbl::Table k;
        k.setFileName(QDir(d->dir.path()).filePath(records::KategorienDatei));
        k.open(tbl::OpenMode::Exclusive);
        for (int i = 0; i < Kategorien; ++i) {
            k.append();
            k.field(QStringLiteral("CODE")).setAsString(code(i));
            k.field(QStringLiteral("SEX")).setAsString(QStringLiteral("u"));
            k.field(QStringLiteral("KATEGORIE")).setAsString(QStringLiteral("Kategorie %1").arg(i));
            k.field(QStringLiteral("DRUCKEN")).setAsBoolean(i % 6 != 5); // 50 of 60 selected
            k.post();
        }
    }
    {
        static const char* namen[] = {"Müller", "Meier",     "Schmid",  "Keller",  "Weber",
                                      "Huber",  "Schneider", "Meyer",   "Steiner", "Fischer",
                                      "Gerber", "Brunner",   "Baumann", "Frei"};
        static const char* vornamen[] = {"Anna",   "Hans", "Peter",  "Maria",
                                         "Daniel", "Ruth", "Thomas", "Sandra"};
        std::mt19937 zufall(42);
        tbl::Table t;
        t.setFileName(QDir(d->dir.path()).filePath(records::TeilnehmerDatei));
        t.open(tbl::OpenMode::Exclusive);
        for (int i = 0; i < Teilnehmer; ++i) {
            const QString name =
                QString::fromUtf8(namen[zufall() % std::size(namen)]) + QString::number(zufall() % 1000);
            const QString vorname = QString::fromUtf8(vornamen[zufall() % std::size(vornamen)]);
            const int kat = int(zufall() % Kategorien);
            t.append();
            t.field(QStringLiteral("NAME")).setAsString(name);
            t.field(QStringLiteral("VORNAME")).setAsString(vorname);
            t.field(QStringLiteral("LISTNAME")).setAsString(name + QLatin1Char(' ') + vorname);
            // Some codes typed in lower case: they belong to their category all the same.
            t.field(QStringLiteral("KATEGORIE")).setAsString(i % 50 == 0 ? code(kat).toLower() : code(kat));
            t.field(QStringLiteral("VEREIN"))
                .setAsString(QStringLiteral("Verein %1").arg(zufall() % Vereine));
            t.field(QStringLiteral("STARTNUM")).setAsInteger(i % 100 == 0 ? -1 : 0);
            t.post();
        }
    }
    QDir::setCurrent(d->dir.path());
    d->dm = std::make_unique<TDM>();
    d->dm->DataModuleCreate();
    if (d->dm->TabellenFehler) throw std::runtime_error("tables did not open");
    return *d;
}

// Back to "nobody numbered" outside the measured time.
void zuruecksetzen(TDM& dm) {
    ruecksetzen::felderZuruecksetzen(dm, ruecksetzen::Befehl::StartnummernLoeschen);
}

void BM_NummernNachKategorie(benchmark::State& state) {
    TDM& dm = *daten().dm;
    for (auto _ : state) {
        state.PauseTiming();
        zuruecksetzen(dm);
        state.ResumeTiming();
        benchmark::DoNotOptimize(startnummern::zuteilen(dm, startnummern::Folge::Kategorie));
    }
}

void BM_NummernNachClub(benchmark::State& state) {
    TDM& dm = *daten().dm;
    for (auto _ : state) {
        state.PauseTiming();
        zuruecksetzen(dm);
        state.ResumeTiming();
        benchmark::DoNotOptimize(startnummern::zuteilen(dm, startnummern::Folge::Club));
    }
}

void BM_DoppelteStartnummern(benchmark::State& state) {
    TDM& dm = *daten().dm;
    zuruecksetzen(dm);
    startnummern::zuteilen(dm, startnummern::Folge::Club);
    for (auto _ : state)
        benchmark::DoNotOptimize(startnummern::doppelteSuchen(dm));
}

// The bare walk: LISTNAME order, one number into each record, through the same table and rules.
void BM_BlankerLauf(benchmark::State& state) {
    TDM& dm = *daten().dm;
    tbl::Table& t = *dm.TableTeilnehmer;
    for (auto _ : state) {
        t.setFiltered(false);
        t.setIndexName(QStringLiteral("LISTNAME"));
        int n = 0;
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            dm.TableTeilnehmerSTARTNUM.setAsInteger(++n);
            t.post();
        }
        benchmark::DoNotOptimize(n);
    }
}

BENCHMARK(BM_BlankerLauf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NummernNachKategorie)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NummernNachClub)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DoppelteStartnummern)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
