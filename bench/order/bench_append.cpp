// Appending one participant to a table of 100,000 and of 1,000,000 in NAME order, as the
// registration window does: the record goes to the file, into the five indexes and into the view.
//   build/bin/bench_append
#include "database/records.h"
#include "platform/table/table.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_Table_Append(benchmark::State& state) {
    QTemporaryDir dir;
    const QString dbf = dir.filePath(records::TeilnehmerDatei);
    tbl::createTable(dbf, records::teilnehmerFelder(), records::teilnehmerTags());
    tbl::Table t;
    t.setFileName(dbf);
    t.open(tbl::OpenMode::Exclusive);
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) {
        t.append();
        t.field(QStringLiteral("NAME"))
            .setAsString(QStringLiteral("N%1").arg((i * 7919) % n, 7, 10, QLatin1Char('0')));
        t.field(QStringLiteral("STARTNUM")).setAsInteger(i + 1);
        t.post();
    }
    t.setIndexName(QStringLiteral("NAME"));
    t.first();
    int i = 0;
    for (auto _ : state) {
        t.append();
        t.field(QStringLiteral("NAME")).setAsString(QStringLiteral("M%1").arg(i, 7, 10, QLatin1Char('0')));
        t.field(QStringLiteral("STARTNUM")).setAsInteger(n + ++i);
        t.post();
    }
    t.close();
}

} // namespace

BENCHMARK(BM_Table_Append)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
