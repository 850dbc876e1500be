// The late-registration import and the club-list update over 100,000 participants, each beside
// its bare counterpart in the same run:
//   - importing a file of 10,000 late registrations (one in ten takes over a registered
//     participant without number) against appending the same 10,000 records through the data
//     module's table with the same record rules; the goal is within 3x (one search per line);
//   - the club-list update from every participant against a bare walk that reads the club of
//     every record.
// Every import iteration works on a fresh copy of the same tables.
//   build/bin/bench_nachmeldungen [--benchmark_filter=...]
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

constexpr int Teilnehmer = 100000;
constexpr int Nachmeldungen = 10000;
constexpr int Vereine = 800;

const QString Dateien[] = {QStringLiteral("Teilnehmer.DBF"), QStringLiteral("Teilnehmer.DBT"),
                           QStringLiteral("Teilnehmer.MDX"), QStringLiteral("Kategorien.DBF")};

QString name(int i) {
    return QStringLiteral("Name%1").arg(i, 6, 10, QLatin1Char('0'));
}

struct Vorlage {
    QTemporaryDir dir;
    QByteArray datei; // the .TDA
    std::vector<nachmeldung::Zeile> zeilen;
};

// The tables once, without the record rules (LISTNAME written as they would): every tenth
// participant is registered without number.
Vorlage& vorlage() {
    static std::unique_ptr<Vorlage> v;
    if (v) return *v;
    v = std::make_unique<Vorlage>();
    records::leereTabellenAnlegen(v->dir.path());
    {
        tbl::Table t;
        t.setFileName(QDir(v->dir.path()).filePath(records::TeilnehmerDatei));
        t.open(tbl::OpenMode::Exclusive);
        for (int i = 0; i < Teilnehmer; ++i) {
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
    }
    for (int k = 0; k < Nachmeldungen; ++k) {
        nachmeldung::Zeile z;
        z.startnummer = Teilnehmer + k;
        const bool uebernahme = k % 10 == 0;
        z.name = uebernahme ? name(k * 10) : QStringLiteral("Spaet%1").arg(k, 5, 10, QLatin1Char('0'));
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
        v->zeilen.push_back(z);
    }
    v->datei = nachmeldung::schreiben(v->zeilen);
    return *v;
}

// A fresh copy of the tables, opened by a data module as the program opens them.
struct Kopie {
    QTemporaryDir dir;
    std::unique_ptr<TDM> dm;
    QString alt = QDir::currentPath();
    Kopie() {
        for (const QString& n : Dateien)
            QFile::copy(QDir(vorlage().dir.path()).filePath(n), QDir(dir.path()).filePath(n));
        QDir::setCurrent(dir.path());
        dm = std::make_unique<TDM>();
        dm->DataModuleCreate();
        dm->TableTeilnehmer->setIndexName(QStringLiteral("LISTNAME"));
    }
    ~Kopie() {
        dm.reset();
        QDir::setCurrent(alt);
    }
};

void BM_Import_Nachmeldungen(benchmark::State& state) {
    const QByteArray datei = vorlage().datei;
    for (auto _ : state) {
        state.PauseTiming();
        auto k = std::make_unique<Kopie>();
        state.ResumeTiming();
        const nachmeldung::Importergebnis e = nachmeldung::importieren(*k->dm, nachmeldung::lesen(datei));
        benchmark::DoNotOptimize(e.neu);
        state.PauseTiming();
        if (e.neu + e.uebernommen != Nachmeldungen) state.SkipWithError("not every row imported");
        k.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Nachmeldungen);
}

// The same records appended through the same table and record rules, nothing searched.
void BM_Bare_Append(benchmark::State& state) {
    const std::vector<nachmeldung::Zeile>& zeilen = vorlage().zeilen;
    for (auto _ : state) {
        state.PauseTiming();
        auto k = std::make_unique<Kopie>();
        state.ResumeTiming();
        TDM& dm = *k->dm;
        tbl::Table& t = *dm.TableTeilnehmer;
        for (const nachmeldung::Zeile& z : zeilen) {
            t.append();
            nachmeldung::zeileSpeichern(dm, z);
            t.post();
        }
        state.PauseTiming();
        k.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Nachmeldungen);
}

void BM_Clubliste_Aktualisieren(benchmark::State& state) {
    Kopie k;
    const QStringList liste = namenslisten::lesen("Verein 1\r\nVerein 2\r\n");
    for (auto _ : state) {
        const QStringList neu = namenslisten::ergaenzen(
            liste, listenbefehle::alleWerte(*k.dm->TableTeilnehmer, k.dm->TableTeilnehmerVEREIN));
        benchmark::DoNotOptimize(namenslisten::schreiben(neu));
    }
    state.SetItemsProcessed(state.iterations() * Teilnehmer);
}

// Reads the club of every participant and nothing else.
void BM_Bare_Walk(benchmark::State& state) {
    Kopie k;
    const tbl::Table& t = *k.dm->TableTeilnehmer;
    const int f = t.fieldIndex(QStringLiteral("VEREIN"));
    for (auto _ : state) {
        qsizetype laenge = 0;
        for (tbl::Bookmark b = 1; b <= t.physicalRecordCount(); ++b)
            laenge += t.recordValue(b, f).toString().size();
        benchmark::DoNotOptimize(laenge);
    }
    state.SetItemsProcessed(state.iterations() * Teilnehmer);
}

} // namespace

BENCHMARK(BM_Import_Nachmeldungen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Bare_Append)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Clubliste_Aktualisieren)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_Walk)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
