// The searches of the participant window through their tags, and the memory of an exclusive
// session's close, at 100,000 and at 1,000,000 participants.
//   - the start-number search (the lowest record holding a number, among those the filter shows),
//     beside the walk of the visible records that it replaced;
//   - the case-blind searches by name (LISTNAME order) and by club (VEREIN order), each for a
//     text typed in capitals, as the search dialog passes it; the name in club order; the first
//     search, which makes the folded keys; and a name that every record spells otherwise;
//   - the trusted open (the fingerprint of the last exclusive close matches): the first record in
//     NAME order (one leaf read), the last in LISTNAME order (the whole order read and proved by
//     its hash), and an exclusive open with one post (every order read, as before any write);
//   - open, 1000 posts that each change a key, close: peak_MB is the high-water mark of resident
//     memory over that session alone (the table's mapping included), beside the files' size.
//   build/bin/bench_tags [--benchmark_filter=...]      (/1000000 for the large table alone)
#include "bench/common/wachstum.h"
#include "database/records.h"
#include "platform/table/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>

namespace {

constexpr int Klein = 100000;
constexpr int Gross = 1000000;

struct Data {
    int participants = 0;
    QTemporaryDir dir;
    QString dbf;
};

const QStringList& surnames() {
    static const QStringList s = {
        QStringLiteral("Müller"),    QStringLiteral("Meier"),  QStringLiteral("Schmid"),
        QStringLiteral("Keller"),    QStringLiteral("Weber"),  QStringLiteral("Huber"),
        QStringLiteral("Schneider"), QStringLiteral("Meyer"),  QStringLiteral("Steiner"),
        QStringLiteral("Fischer"),   QStringLiteral("Gerber"), QStringLiteral("Brunner"),
        QStringLiteral("Ägerter"),   QStringLiteral("Bühler"), QStringLiteral("Küng"),
        QStringLiteral("Lüthi")};
    return s;
}

// The stem of every name in the set with many spellings: each record spells it in its own letter
// case, so that a case-blind search meets as many spellings as records.
const QString& stem() {
    static const QString s = QStringLiteral("schneiderhubermeier");
    return s;
}

QString randomCase(const QString& s, QRandomGenerator& rng) {
    QString w;
    for (const QChar ch : s)
        w += rng.bounded(2) ? ch.toUpper() : ch;
    return w;
}

// Participants with a surname and a number (about 16 equal names per thousand), unique start
// numbers in shuffled order, 500 clubs; with manySpellings every surname is the stem in a letter
// case of its own instead. One set per size and kind, made when first needed.
Data& data(int participants, bool manySpellings = false) {
    static std::map<std::pair<int, bool>, std::unique_ptr<Data>> sets;
    std::unique_ptr<Data>& d = sets[{participants, manySpellings}];
    if (d) return *d;
    d = std::make_unique<Data>();
    d->participants = participants;
    d->dbf = d->dir.filePath(records::TeilnehmerDatei);
    tbl::createTable(d->dbf, records::teilnehmerFelder(), records::teilnehmerTags());
    QRandomGenerator rng(2024);
    std::vector<int> numbers(static_cast<size_t>(participants));
    for (int i = 0; i < participants; ++i)
        numbers[size_t(i)] = i + 1;
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
    tbl::Table t;
    t.setFileName(d->dbf);
    t.open(tbl::OpenMode::Exclusive);
    const tbl::Field name = t.field(QStringLiteral("NAME")), vorname = t.field(QStringLiteral("VORNAME")),
                     listname = t.field(QStringLiteral("LISTNAME")),
                     verein = t.field(QStringLiteral("VEREIN")),
                     startnum = t.field(QStringLiteral("STARTNUM")),
                     laufwert = t.field(QStringLiteral("LAUFWERT")),
                     kategorie = t.field(QStringLiteral("KATEGORIE"));
    for (int i = 0; i < participants; ++i) {
        const QString n = manySpellings ? randomCase(stem(), rng)
                                        : surnames()[int(rng.bounded(surnames().size()))] +
                                              QString::number(rng.bounded(1000));
        const QString v = QStringLiteral("Vorname%1").arg(rng.bounded(50));
        t.append();
        tbl::Field(name).setAsString(n);
        tbl::Field(vorname).setAsString(v);
        tbl::Field(listname).setAsString(n + QLatin1Char(' ') + v);
        tbl::Field(verein).setAsString(QStringLiteral("Verein %1").arg(rng.bounded(500)));
        tbl::Field(kategorie).setAsString(i % 20 == 0 ? QStringLiteral("M3") : QStringLiteral("H1"));
        tbl::Field(startnum).setAsInteger(numbers[size_t(i)]);
        tbl::Field(laufwert).setAsFloat(0.01 + rng.generateDouble() * 0.05);
        t.post();
    }
    t.close(); // writes the .MDX with its fingerprint
    return *d;
}

// Resets the kernel's high-water mark of resident memory; peak() reads it.
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}
double peakMb() {
    return double(wachstum::statusKb("VmHWM:")) / 1024.0;
}

struct OpenTable {
    tbl::Table t;
    explicit OpenTable(const Data& d, const char* index, bool filtered = false) {
        t.setFileName(d.dbf);
        t.open(tbl::OpenMode::Shared);
        t.setIndexName(QString::fromLatin1(index));
        if (filtered) {
            t.setFilter(QStringLiteral("KATEGORIE = 'H1'"));
            t.setFiltered(true);
        }
    }
};

// --- the searches ----------------------------------------------------------------------------------

void BM_Suche_Startnummer(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    OpenTable o(d, "LISTNAME");
    QRandomGenerator rng(1);
    for (auto _ : state) {
        const tbl::Bookmark b =
            o.t.firstRecordMatching({QStringLiteral("STARTNUM")}, {double(rng.bounded(d.participants) + 1)});
        o.t.gotoBookmark(b);
        benchmark::DoNotOptimize(b);
    }
}

// What the start-number search did before: a walk of the visible records.
void BM_Suche_StartnummerDurchWalk(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    OpenTable o(d, "LISTNAME");
    const int feld = o.t.fieldIndex(QStringLiteral("STARTNUM"));
    QRandomGenerator rng(1);
    for (auto _ : state) {
        const double nummer = double(rng.bounded(d.participants) + 1);
        tbl::Bookmark treffer = 0;
        for (const tbl::Bookmark b : o.t.visibleRecords()) {
            const QVariant v = o.t.recordValue(b, feld);
            if (v.isValid() && v.toDouble() == nummer && (!treffer || b < treffer)) treffer = b;
        }
        o.t.gotoBookmark(treffer);
        benchmark::DoNotOptimize(treffer);
    }
}

QString suchtext(const char* feld, QRandomGenerator& rng) {
    return std::string(feld) == "VEREIN" ? QStringLiteral("VEREIN %1").arg(rng.bounded(500))
                                         : surnames()[int(rng.bounded(surnames().size()))].toUpper() +
                                               QString::number(rng.bounded(1000));
}

// index: the current order; feld: the searched field. The first case-blind search through a tag
// makes its folded keys: it is made before the clock (BM_Suche_ErsteSuche measures it).
void suche(benchmark::State& state, const char* index, const char* feld, bool filtered) {
    Data& d = data(int(state.range(0)));
    OpenTable o(d, index, filtered);
    QRandomGenerator rng(3);
    const tbl::LocateOptions opt{.caseInsensitive = true, .partialKey = true};
    o.t.locate({QString::fromLatin1(feld)}, {suchtext(feld, rng)}, opt);
    int gefunden = 0;
    for (auto _ : state)
        gefunden += o.t.locate({QString::fromLatin1(feld)}, {suchtext(feld, rng)}, opt);
    state.counters["found"] = double(gefunden) / double(state.iterations());
}

void BM_Suche_Name(benchmark::State& state) {
    suche(state, "LISTNAME", "LISTNAME", false);
}
void BM_Suche_NameGefiltert(benchmark::State& state) {
    suche(state, "LISTNAME", "LISTNAME", true);
}
void BM_Suche_Verein(benchmark::State& state) {
    suche(state, "VEREIN", "VEREIN", false);
}
// The name searched while the club is the current order: the first match in club order.
void BM_Suche_NameInVereinsordnung(benchmark::State& state) {
    suche(state, "VEREIN", "LISTNAME", false);
}

// Open, and the first case-blind name search, which makes the tag's folded keys.
void BM_Suche_ErsteSuche(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    QRandomGenerator rng(3);
    for (auto _ : state) {
        OpenTable o(d, "LISTNAME");
        benchmark::DoNotOptimize(o.t.locate({QStringLiteral("LISTNAME")}, {suchtext("LISTNAME", rng)},
                                            {.caseInsensitive = true, .partialKey = true}));
    }
}

// Every record spells the same name in a letter case of its own. In turns: a prefix that every
// record holds, a longer one that some hold, and one that none holds, in the name's order and
// while the club is the current order. The folded keys that the last needs are made before the
// clock (at 1M about a second: the tag's order is nowhere near the folded one here).
void vieleSchreibweisen(benchmark::State& state, const char* index) {
    Data& d = data(int(state.range(0)), true);
    OpenTable o(d, index);
    const tbl::LocateOptions opt{.caseInsensitive = true, .partialKey = true};
    const QString texte[] = {stem().left(6).toUpper(), stem().left(14),
                             stem().toUpper() + QStringLiteral("X")};
    QRandomGenerator rng(5);
    for (const QString& text : texte) // the folded keys are made before the clock
        o.t.locate({QStringLiteral("LISTNAME")}, {text}, opt);
    int gefunden = 0, i = 0;
    for (auto _ : state)
        gefunden += o.t.locate({QStringLiteral("LISTNAME")}, {randomCase(texte[i++ % 3], rng)}, opt);
    state.counters["found"] = double(gefunden) / double(state.iterations());
}
void BM_Suche_VieleSchreibweisen(benchmark::State& state) {
    vieleSchreibweisen(state, "LISTNAME");
}
void BM_Suche_VieleSchreibweisenInVereinsordnung(benchmark::State& state) {
    vieleSchreibweisen(state, "VEREIN");
}

// --- the trusted open ---------------------------------------------------------------------------------

void BM_Offen_VertrautErsterSatz(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    for (auto _ : state) {
        tbl::Table t;
        t.setFileName(d.dbf);
        t.open(tbl::OpenMode::Shared);
        t.setIndexName(QStringLiteral("NAME"));
        t.first();
        benchmark::DoNotOptimize(t.bookmark());
        if (!t.indexTrusted()) state.SkipWithError("not trusted");
    }
}

void BM_Offen_VertrautGanzeOrdnung(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    for (auto _ : state) {
        tbl::Table t;
        t.setFileName(d.dbf);
        t.open(tbl::OpenMode::Shared);
        t.setIndexName(QStringLiteral("LISTNAME"));
        t.last();
        benchmark::DoNotOptimize(t.bookmark());
        if (!t.indexTrusted()) state.SkipWithError("not trusted");
    }
}

void BM_Offen_ExklusivEinPost(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    for (auto _ : state) {
        tbl::Table t;
        t.setFileName(d.dbf);
        t.open(tbl::OpenMode::Exclusive);
        t.first();
        t.edit();
        t.field(QStringLiteral("STARTGELD")).setAsInteger(20);
        t.post();
        state.PauseTiming();
        t.close(); // puts the fingerprint back for the next round
        state.ResumeTiming();
    }
}

// --- open, 1000 key changes, close -------------------------------------------------------------------

void BM_Sitzung_SchluesselAendernUndSchliessen(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    double peak = 0;
    QRandomGenerator rng(5);
    for (auto _ : state) {
        resetPeak();
        tbl::Table t;
        t.setFileName(d.dbf);
        t.open(tbl::OpenMode::Exclusive);
        for (int i = 0; i < 1000; ++i) {
            t.gotoBookmark(tbl::Bookmark(rng.bounded(d.participants) + 1));
            t.edit();
            t.field(QStringLiteral("LAUFWERT")).setAsFloat(0.01 + rng.generateDouble() * 0.05);
            t.field(QStringLiteral("LISTNAME")).setAsString(QStringLiteral("Neu%1").arg(rng.bounded(100000)));
            t.post();
        }
        t.close();
        peak = std::max(peak, peakMb());
    }
    qint64 bytes = 0;
    for (const char* ext : {".DBF", ".DBT", ".MDX"})
        bytes += QFileInfo(d.dbf.left(d.dbf.size() - 4) + QLatin1String(ext)).size();
    state.counters["peak_MB"] = peak;
    state.counters["files_MB"] = double(bytes) / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK(BM_Suche_Startnummer)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Suche_StartnummerDurchWalk)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Suche_Name)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Suche_NameGefiltert)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Suche_Verein)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Suche_NameInVereinsordnung)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Suche_ErsteSuche)->Arg(Klein)->Arg(Gross)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Suche_VieleSchreibweisen)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Suche_VieleSchreibweisenInVereinsordnung)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Offen_VertrautErsterSatz)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Offen_VertrautGanzeOrdnung)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Offen_ExklusivEinPost)->Arg(Klein)->Arg(Gross)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sitzung_SchluesselAendernUndSchliessen)
    ->Arg(Klein)
    ->Arg(Gross)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
