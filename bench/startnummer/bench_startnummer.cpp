// Start-number sheets of the all-assigned mode into one PDF, 100 to 10,000 sheets, against a bare
// QPdfWriter that draws the same texts and bars at fixed places: the sheets must stay within
// twice the bare cost, and the cost per sheet flat. Run: build/bin/bench_startnummer
#include "database/laufdatamodul.h"
#include "database/records.h"
#include "manager/printing/startnummerndruck.h"
#include "platform/table/table.h"

#include <QBuffer>
#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The largest sheet count registered at the end of the file equals this number. A larger one would
// ask for start numbers that no participant here has.
constexpr int Teilnehmer = 10000;

// A data directory with 10 categories and 10,000 participants numbered 1 to 10,000, and the data
// module over it, made once for the whole run.
struct Daten {
    // Members are destroyed in reverse order, so the data module goes before the directory that
    // holds its tables is removed.
    QTemporaryDir dir;
    std::unique_ptr<TDM> dm;
    Daten() {
        records::leereTabellenAnlegen(dir.path());
        {
            // Both tables live only in this block. They are closed and destroyed before the data
            // module is created over the same files.
            tbl::Table k;
            k.setFileName(QDir(dir.path()).filePath(records::KategorienDatei));
            k.open(tbl::OpenMode::Exclusive);
            for (int i = 0; i < 10; ++i) {
                k.append();
                k.field(QStringLiteral("CODE")).setAsString(QStringLiteral("K%1").arg(i));
                k.field(QStringLiteral("KATEGORIE")).setAsString(QStringLiteral("Kategorie %1").arg(i));
                k.field(QStringLiteral("DRUCKEN")).setAsBoolean(true);
                k.post();
            }
            k.close();
            tbl::Table t;
            t.setFileName(QDir(dir.path()).filePath(records::TeilnehmerDatei));
            t.open(tbl::OpenMode::Exclusive);
            for (int i = 1; i <= Teilnehmer; ++i) {
                t.append();
                t.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Nachname%1").arg(i));
                t.field(QStringLiteral("VORNAME")).setAsString(QStringLiteral("Vorname"));
                t.field(QStringLiteral("JAHRGANG")).setAsString(QStringLiteral("%1").arg(50 + i % 50));
                t.field(QStringLiteral("VEREIN")).setAsString(QStringLiteral("Turnverein %1").arg(i % 97));
                // The code matches one of K0 to K9 written above, so each category gets 1,000
                // participants.
                t.field(QStringLiteral("KATEGORIE")).setAsString(QStringLiteral("K%1").arg(i % 10));
                // Numbers run against the record order: the first record gets 10,000 and the last
                // gets 1. The sheets for numbers 1 to 100 therefore belong to the last 100
                // records.
                t.field(QStringLiteral("STARTNUM")).setAsFloat(Teilnehmer + 1 - i);
                t.post();
            }
            t.close();
        }
        // The data module is given no path, so the current directory must already be the one with
        // the tables when DataModuleCreate runs. It stays set for the rest of the process.
        QDir::setCurrent(dir.path());
        dm = std::make_unique<TDM>();
        dm->DataModuleCreate();
        dm->Titel = QStringLiteral("Dorflauf Quorvel");
        dm->Datum = QStringLiteral("12. Mai 2024");
        dm->Veranstalter = QStringLiteral("TV Beispiel");
    }
};

// Built on the first call.
Daten& daten() {
    static Daten d;
    return d;
}

// Shared by both benchmarks, so that resolution and page size are equal. Both call it before
// painting starts, so the first page already has them.
void schreiber(QPdfWriter& w) {
    w.setResolution(1200);
    w.setPageSize(QPageSize(QPageSize::A4));
}

void BM_StartnummernAlleInEinPdf(benchmark::State& state) {
    // This call builds the tables if needed, before the loop and so outside the measured time.
    TDM& dm = *daten().dm;
    const int n = int(state.range(0));
    const StartnummernLayout layout; // every line ticked; no picture loaded
    const startnummern::DruckLayout druck = startnummern::druckLayout(layout, QImage());
    const startnummern::Kopf kopf{dm.Veranstalter, dm.Titel, dm.Datum};
    for (auto _ : state) {
        QBuffer puffer;
        puffer.open(QIODevice::WriteOnly);
        QPdfWriter w(&puffer);
        schreiber(w);
        // Selecting the sheets for start numbers 1 to n is repeated in every iteration, so its
        // cost is part of the figure.
        const auto blaetter = startnummern::blaetter(dm, startnummern::Modus::Alle, {1, n});
        startnummern::drucken(w, druck, kopf, blaetter);
        benchmark::DoNotOptimize(puffer.size());
    }
    // The inverted rate gives seconds per sheet: 1,000 sheets in 2 s per iteration show as 0.002.
    state.counters["Blatt"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same texts and bars, drawn at fixed places with no layout, no table walk, no page model.
void BM_BlosserPdfWriter(benchmark::State& state) {
    const int n = int(state.range(0));
    const QFont arial(QStringLiteral("Arial"), 12);
    for (auto _ : state) {
        QBuffer puffer;
        puffer.open(QIODevice::WriteOnly);
        QPdfWriter w(&puffer);
        schreiber(w);
        QPainter p(&w);
        p.setFont(arial);
        for (int i = 1; i <= n; ++i) {
            // The writer starts with its first page open, so n sheets need n - 1 page breaks.
            if (i > 1) w.newPage();
            const QString nummer = QString::number(i);
            // Sheet 123 gives K3123.
            p.drawText(4000, 1200, QStringLiteral("K") + QString::number(i % 10) + nummer);
            p.drawText(4000, 2000, QStringLiteral("12. Mai 2024"));
            p.drawText(4000, 4000, QStringLiteral("TV Beispiel"));
            p.drawText(4000, 5000, QStringLiteral("Dorflauf Quorvel"));
            p.drawText(
                4000, 5500,
                QStringLiteral("Vorname Nachname%1, %2, Turnverein %3").arg(i).arg(50 + i % 50).arg(i % 97));
            // One arg() call fills both %1 places: sheet 123 gives "K3  Kategorie 3".
            p.drawText(4000, 6000, QStringLiteral("K%1  Kategorie %1").arg(i % 10));
            // Encoding happens inside the loop, so it counts towards the bare cost.
            const blatt::Barcode code = blatt::code39(nummer);
            for (const blatt::Barcode::Balken& b : code.balken)
                p.fillRect(QRect(6000 + int(b.x * 28), 1400, int(b.breite * 28), 400), Qt::black);
        }
        // Ending the painter completes the PDF in the buffer, so the size read next is that of the
        // whole document.
        p.end();
        benchmark::DoNotOptimize(puffer.size());
    }
    state.counters["Blatt"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Both sides run the same three counts, so their results can be compared pair by pair.
BENCHMARK(BM_StartnummernAlleInEinPdf)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlosserPdfWriter)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
