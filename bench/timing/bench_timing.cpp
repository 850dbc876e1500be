// The run-time computation over 100,000 participants in 60 categories, side by side with the
// literal algorithm it replaces (the stepped conversion of both times and one post per
// participant) and a bare sequential read of the same records; and reading a time file of 10,000
// finishes into review lines and storing them, against a bare read of the file and one locate per
// line. Every side runs through the data module's tables with their record rules.
//   build/bin/bench_timing [--benchmark_filter=...]
// Goals: the first computation at least 100 times faster than the literal one; a recomputation
// over unchanged data within 3 times the bare read; reading and storing within 3 times the bare
// read and locate.
#include "database/laufdatamodul.h"
#include "database/records.h"
#include "database/zeittext.h"
#include "manager/timing/laufzeiten.h"
#include "platform/text/cp1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int Teilnehmer = 100000;
constexpr int Kategorien = 60;
constexpr int Einlaeufe = 10000;
const QString KeineZeit = QStringLiteral("keine Zeit");
const QString Aufgegeben = QStringLiteral("aufgegeben");

QString code(int k) {
    return QString(QChar(u'A' + k / 10)) + QString::number(k % 10);
}

QString zeitText(qint64 ms) {
    return zeit::ZeitText(zeit::TagesBruchteil(ms));
}

// The pristine tables: every participant with a start number and a category; nine in ten with a
// finish time, one in twenty with an own start, none with a run time yet. `mitZiel` false leaves
// every finish time empty (the tables a time file is read into).
QString vorlage(bool mitZiel) {
    static QTemporaryDir dirs[2];
    QTemporaryDir& dir = dirs[mitZiel ? 1 : 0];
    const QString pfad = dir.path();
    if (QFile::exists(QDir(pfad).filePath(records::TeilnehmerDatei))) return pfad;
    records::leereTabellenAnlegen(pfad);
    std::mt19937 zufall(7);
    {
        tbl::Table k;
        k.setFileName(QDir(pfad).filePath(records::KategorienDatei));
        k.open(tbl::OpenMode::Exclusive);
        for (int i = 0; i < Kategorien; ++i) {
            k.append();
            k.field(QStringLiteral("CODE")).setAsString(code(i));
            k.field(QStringLiteral("STARTZEIT"))
                .setAsString(zeitText(9 * 3600000LL + i * 61000LL + zufall() % 1000));
            k.post();
        }
        k.close();
    }
    tbl::Table t;
    t.setFileName(QDir(pfad).filePath(records::TeilnehmerDatei));
    t.open(tbl::OpenMode::Exclusive);
    for (int n = 1; n <= Teilnehmer; ++n) {
        t.append();
        t.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Name%1").arg(zufall() % 20000));
        t.field(QStringLiteral("VORNAME")).setAsString(QStringLiteral("Vorname%1").arg(n));
        t.field(QStringLiteral("LISTNAME"))
            .setAsString(t.field(QStringLiteral("NAME")).asString() + QStringLiteral(" Vorname%1").arg(n));
        t.field(QStringLiteral("KATEGORIE")).setAsString(code(n % Kategorien));
        t.field(QStringLiteral("STARTNUM")).setAsInteger(n);
        t.field(QStringLiteral("LAUFWERT")).setAsFloat(records::LaufwertFehlt);
        if (n % 20 == 0)
            t.field(QStringLiteral("STARTZEIT")).setAsString(zeitText(9 * 3600000LL + zufall() % 3600000));
        if (mitZiel && n % 10 != 0)
            t.field(QStringLiteral("ZIELZEIT")).setAsString(zeitText(10 * 3600000LL + zufall() % 10800000));
        t.post();
    }
    t.close(); // leaves the fingerprint: every copy opens without a check of its orders
    return pfad;
}

// A working copy of the pristine tables, opened by a data module as the program does.
struct Arbeit {
    QTemporaryDir dir;
    std::unique_ptr<TDM> dm;
    // With `warm`, one record is posted unchanged before the measurement: the first write of a
    // session completes every index tag and voids the index fingerprint on disk (synced), once per
    // session, whatever command writes first.
    explicit Arbeit(bool mitZiel, bool warm = false) {
        const QString quelle = vorlage(mitZiel);
        for (const QString& name : QDir(quelle).entryList(QDir::Files))
            QFile::copy(QDir(quelle).filePath(name), dir.filePath(name));
        QDir::setCurrent(dir.path());
        dm = std::make_unique<TDM>();
        (void)dm->DataModuleCreate();
        dm->TableTeilnehmer->setIndexName(QStringLiteral("NAME"));
        if (warm) {
            dm->TableTeilnehmer->first();
            dm->TableTeilnehmer->edit();
            dm->TableTeilnehmer->post();
        }
    }
    ~Arbeit() {
        dm.reset();
        QDir::setCurrent(QDir::tempPath());
    }
};

// Runs `arbeit` once per iteration on a fresh working copy; making the copy, opening and closing
// the tables are no part of the measurement.
template <class F> void jeFrisch(benchmark::State& state, bool mitZiel, bool warm, F arbeit) {
    std::unique_ptr<Arbeit> a;
    for (auto _ : state) {
        state.PauseTiming();
        a.reset();
        a = std::make_unique<Arbeit>(mitZiel, warm);
        state.ResumeTiming();
        arbeit(*a->dm);
    }
    a.reset(); // after the timed loop
}

// The literal algorithm: a cursor walk, a category lookup per participant, the stepped conversion
// of both times, and one post per participant whether anything changed or not.
void woertlich(TDM& dm) {
    tbl::Table& t = *dm.TableTeilnehmer;
    tbl::Table& k = *dm.TableKategorie;
    const QLatin1String dreiBlanks("   ");
    for (t.first(); !t.eof(); t.next()) {
        if (dm.TableTeilnehmerSTARTNUM.asFloat() <= 0) continue;
        const QString ziel = dm.TableTeilnehmerZIELZEIT.asString();
        const QString eigen = dm.TableTeilnehmerSTARTZEIT.asString();
        if (ziel > dreiBlanks) {
            if (!k.locate({QStringLiteral("CODE")}, {dm.TableTeilnehmerKATEGORIE.asString()}, {true, false}))
                continue;
            double start = 0;
            if (eigen > dreiBlanks)
                start = zeit::ZeitAusTextReferenz(eigen, true);
            else if (dm.TableKategorieSTARTZEIT.asString() > dreiBlanks)
                start = zeit::ZeitAusTextReferenz(dm.TableKategorieSTARTZEIT.asString(), true);
            const double finish = zeit::ZeitAusTextReferenz(ziel, true);
            t.edit();
            if (start > 1e-7) {
                double r = finish - start;
                if (r < 0) r += 1;
                QString text = zeit::ZeitText(r);
                text[8] = QLatin1Char(',');
                dm.TableTeilnehmerLAUFWERT.setAsFloat(r);
                dm.TableTeilnehmerLAUFZEIT.setAsString(text.left(10));
            }
            t.post();
        } else {
            t.edit();
            dm.TableTeilnehmerLAUFZEIT.setAsString(eigen > dreiBlanks ? Aufgegeben : KeineZeit);
            t.post();
        }
    }
}

void BM_Berechnung_Erste(benchmark::State& state) {
    jeFrisch(state, true, false, [&](TDM& dm) {
        state.counters["geschrieben"] =
            laufzeiten::LaufzeitenBerechnen(dm, KeineZeit, Aufgegeben).geschrieben;
    });
}

void BM_Berechnung_Woertlich(benchmark::State& state) {
    jeFrisch(state, true, false, woertlich);
}

// A computed table: what the list commands find when they compute again before printing.
Arbeit& berechnet() {
    static std::unique_ptr<Arbeit> a;
    if (!a) {
        a = std::make_unique<Arbeit>(true);
        laufzeiten::LaufzeitenBerechnen(*a->dm, KeineZeit, Aufgegeben);
    }
    return *a;
}

void BM_Berechnung_Wiederholt(benchmark::State& state) {
    Arbeit& a = berechnet();
    for (auto _ : state) {
        const laufzeiten::Berechnung b = laufzeiten::LaufzeitenBerechnen(*a.dm, KeineZeit, Aufgegeben);
        if (b.geschrieben != 0) state.SkipWithError("a recomputation wrote records");
    }
}

// The bare read: the same fields of the same records in the same order, nothing computed.
void BM_BlossesLesen(benchmark::State& state) {
    Arbeit& a = berechnet();
    tbl::Table& t = *a.dm->TableTeilnehmer;
    const int felder[] = {
        t.fieldIndex(QStringLiteral("STARTNUM")),  t.fieldIndex(QStringLiteral("KATEGORIE")),
        t.fieldIndex(QStringLiteral("STARTZEIT")), t.fieldIndex(QStringLiteral("ZIELZEIT")),
        t.fieldIndex(QStringLiteral("LAUFZEIT")),  t.fieldIndex(QStringLiteral("LAUFWERT"))};
    for (auto _ : state) {
        qsizetype summe = 0;
        for (const tbl::Bookmark b : t.visibleRecords())
            for (const int f : felder)
                summe += t.recordValue(b, f).toString().size();
        benchmark::DoNotOptimize(summe);
    }
}

// The same read through the cursor, as a plain walk of first() and next() with field objects.
void BM_BlossesLesen_Cursor(benchmark::State& state) {
    Arbeit& a = berechnet();
    TDM& dm = *a.dm;
    tbl::Table& t = *dm.TableTeilnehmer;
    for (auto _ : state) {
        qsizetype summe = 0;
        for (t.first(); !t.eof(); t.next())
            summe +=
                dm.TableTeilnehmerSTARTNUM.asString().size() + dm.TableTeilnehmerKATEGORIE.asString().size() +
                dm.TableTeilnehmerSTARTZEIT.asString().size() + dm.TableTeilnehmerZIELZEIT.asString().size() +
                dm.TableTeilnehmerLAUFZEIT.asString().size() + dm.TableTeilnehmerLAUFWERT.asString().size();
        benchmark::DoNotOptimize(summe);
    }
}

// A time file as the capture station exports it: category starts, then 10,000 finishes of
// random start numbers.
QString zeitdatei() {
    static QTemporaryDir dir;
    const QString pfad = dir.filePath(QStringLiteral("Lauf.txt"));
    if (QFile::exists(pfad)) return pfad;
    QStringList zeilen;
    zeilen.append(QStringLiteral("Startzeit;09:30:00:125;Kategorie A0/A1/A2"));
    std::mt19937 zufall(11);
    std::vector<int> nummern(Teilnehmer);
    for (int i = 0; i < Teilnehmer; ++i)
        nummern[static_cast<std::size_t>(i)] = i + 1;
    std::shuffle(nummern.begin(), nummern.end(), zufall);
    for (int i = 0; i < Einlaeufe; ++i)
        zeilen.append(QStringLiteral("%1;%2")
                          .arg(nummern[static_cast<std::size_t>(i)])
                          .arg(zeitText(10 * 3600000LL + i * 700)));
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly) || f.write(text::encodeLines(zeilen)) < 0) std::abort();
    return pfad;
}

void BM_Einlesen_LesenUndSpeichern(benchmark::State& state) {
    const QString datei = zeitdatei();
    jeFrisch(state, false, state.range(0) != 0, [&](TDM& dm) {
        const laufzeiten::Einlesung e = laufzeiten::zeitdateiLesen(datei);
        if (!laufzeiten::pruefzeilenPruefen(e.pruefzeilen).isEmpty()) state.SkipWithError("bad lines");
        laufzeiten::pruefzeilenSpeichern(dm, e.pruefzeilen,
                                         {[](const QString&) {}, [](const QString&) { return true; }});
    });
}

void BM_Einlesen_BlossesLesenUndSuchen(benchmark::State& state) {
    const QString datei = zeitdatei();
    jeFrisch(state, false, state.range(0) != 0, [&](TDM& dm) {
        QFile f(datei);
        if (!f.open(QIODevice::ReadOnly)) state.SkipWithError("file");
        int gefunden = 0;
        for (const QString& z : text::splitLines(text::decode(f.readAll()))) {
            const qsizetype semi = z.indexOf(QLatin1Char(';'));
            if (dm.TableTeilnehmer->locate({QStringLiteral("STARTNUM")}, {z.left(semi).toInt()})) ++gefunden;
        }
        benchmark::DoNotOptimize(gefunden);
    });
}

} // namespace

BENCHMARK(BM_Berechnung_Erste)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Berechnung_Woertlich)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Berechnung_Wiederholt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlossesLesen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlossesLesen_Cursor)->Unit(benchmark::kMillisecond);
// Argument 1: the session has written before (see Arbeit).
BENCHMARK(BM_Einlesen_LesenUndSpeichern)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(0)->Arg(1);
BENCHMARK(BM_Einlesen_BlossesLesenUndSuchen)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(0)->Arg(1);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
