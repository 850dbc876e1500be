// The grid over 100,000 participants: opening it and showing its last screenful, side by side with
// a bare read of the same screenful through the engine. The grid reads cells only as they are
// painted, so the table's size must not show in its cost.
//   build/bin/bench_dbui [--benchmark_filter=...]
#include "database/records.h"
#include "platform/dbui/dbui.h"

#include <QHeaderView>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Breite = 1000;
constexpr int Hoehe = 700;

struct Daten {
    QTemporaryDir dir;
    QString dbf;
};

// Participants with names, clubs and categories spread like a real race; NAME order as the window
// shows them.
const QString& tabelle(int anzahl) {
    static std::map<int, std::unique_ptr<Daten>> daten;
    auto& d = daten[anzahl];
    if (d) return d->dbf;
    d = std::make_unique<Daten>();
    d->dbf = d->dir.filePath(records::TeilnehmerDatei);
    tbl::createTable(d->dbf, records::teilnehmerFelder(), records::teilnehmerTags());
    const QStringList namen = {
        QStringLiteral("Müller"),    QStringLiteral("Meier"),  QStringLiteral("Schmid"),
        QStringLiteral("Keller"),    QStringLiteral("Weber"),  QStringLiteral("Huber"),
        QStringLiteral("Schneider"), QStringLiteral("Meyer"),  QStringLiteral("Steiner"),
        QStringLiteral("Fischer"),   QStringLiteral("Gerber"), QStringLiteral("Brunner"),
        QStringLiteral("Ägerter"),   QStringLiteral("Zürcher")};
    const QStringList vornamen = {QStringLiteral("Anna"),  QStringLiteral("Hans"), QStringLiteral("Urs"),
                                  QStringLiteral("Eva"),   QStringLiteral("Beat"), QStringLiteral("Jürg"),
                                  QStringLiteral("Käthi"), QStringLiteral("René"), QStringLiteral("Lea"),
                                  QStringLiteral("Nina")};
    QRandomGenerator rng(2024);
    tbl::Table t;
    t.setFileName(d->dbf);
    t.open(tbl::OpenMode::Exclusive);
    for (int i = 0; i < anzahl; ++i) {
        const QString name = namen[int(rng.bounded(namen.size()))];
        const QString vorname = vornamen[int(rng.bounded(vornamen.size()))];
        t.append();
        t.field(QStringLiteral("NAME")).setAsString(name);
        t.field(QStringLiteral("VORNAME")).setAsString(vorname);
        t.field(QStringLiteral("JAHRGANG")).setAsString(QString::number(50 + rng.bounded(50)));
        t.field(QStringLiteral("SEX"))
            .setAsString(rng.bounded(2) ? QStringLiteral("m") : QStringLiteral("w"));
        t.field(QStringLiteral("KATEGORIE")).setAsString(QStringLiteral("M%1").arg(rng.bounded(5) + 1));
        t.field(QStringLiteral("STARTNUM")).setAsInteger(i + 1);
        t.field(QStringLiteral("VEREIN")).setAsString(QStringLiteral("Verein %1").arg(rng.bounded(500)));
        t.field(QStringLiteral("STRASSE")).setAsString(QStringLiteral("Hauptstrasse 1"));
        t.field(QStringLiteral("PLZ_ORT")).setAsString(QStringLiteral("3000 Bern"));
        t.field(QStringLiteral("LISTNAME")).setAsString(name + QLatin1Char(' ') + vorname);
        t.field(QStringLiteral("RANGLISTE")).setAsBoolean(false);
        t.field(QStringLiteral("BEZAHLT")).setAsBoolean(true);
        t.field(QStringLiteral("STARTGELD")).setAsInteger(25);
        t.field(QStringLiteral("ZIELZEIT")).setAsString(QStringLiteral("09:41:07:052"));
        t.post();
    }
    t.close();
    return d->dbf;
}

struct Offen {
    tbl::Table t;
    tbl::DataSource quelle{&t};
    explicit Offen(int anzahl) {
        t.setFileName(tabelle(anzahl));
        t.open(tbl::OpenMode::Shared);
        t.setIndexName(QStringLiteral("NAME"));
        t.first();
    }
};

// Opening the grid view (model and view, shown) on the open table and jumping to the last record:
// the grid scrolls there and paints that screenful.
void BM_Grid_OpenAndShowLast(benchmark::State& state) {
    Offen o(int(state.range(0)));
    QImage bild(Breite, Hoehe, QImage::Format_ARGB32_Premultiplied);
    int zeilen = 0;
    for (auto _ : state) {
        dbui::DBGrid grid;
        grid.resize(Breite, Hoehe);
        grid.setDataSource(&o.quelle);
        grid.show();
        o.t.last();
        grid.render(&bild); // paints now, as the first expose would
        benchmark::DoNotOptimize(bild.constBits());
        zeilen = grid.verticalHeader()->visualIndexAt(grid.viewport()->height() - 1) -
                 grid.verticalHeader()->visualIndexAt(0) + 1;
        state.PauseTiming();
        o.t.first();
        state.ResumeTiming();
    }
    state.counters["zeilen"] = zeilen;
}

// The same without the widget: the model opened on the table, and the cells of the last screenful
// read through it as the view would ask for them.
void BM_Model_OpenAndReadLast(benchmark::State& state) {
    Offen o(int(state.range(0)));
    constexpr int Zeilen = 30;
    for (auto _ : state) {
        dbui::RecordModel m(&o.quelle);
        const int n = m.rowCount();
        for (int r = n - Zeilen; r < n; ++r)
            for (int c = 0; c < m.columnCount(); ++c)
                benchmark::DoNotOptimize(m.data(m.index(r, c)));
    }
}

// The bare read: the same 30 records of the end of NAME order, every field, through the engine.
void BM_Engine_ReadScreenful(benchmark::State& state) {
    Offen o(int(state.range(0)));
    constexpr int Zeilen = 30;
    std::vector<tbl::Bookmark> letzte;
    o.t.last();
    for (int i = 0; i < Zeilen; ++i) {
        letzte.insert(letzte.begin(), o.t.bookmark());
        o.t.prior();
    }
    const int felder = o.t.fieldCount();
    for (auto _ : state)
        for (tbl::Bookmark b : letzte)
            for (int f = 0; f < felder; ++f)
                benchmark::DoNotOptimize(o.t.recordValue(b, f));
}

// Painting one screenful of an already open grid: what the view costs whatever the table's size.
void BM_Grid_PaintScreenful(benchmark::State& state) {
    Offen o(int(state.range(0)));
    dbui::DBGrid grid;
    grid.resize(Breite, Hoehe);
    grid.setDataSource(&o.quelle);
    grid.show();
    o.t.last();
    QImage bild(Breite, Hoehe, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        grid.render(&bild);
        benchmark::DoNotOptimize(bild.constBits());
    }
}

} // namespace

BENCHMARK(BM_Engine_ReadScreenful)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Model_OpenAndReadLast)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Grid_PaintScreenful)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Grid_OpenAndShowLast)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
