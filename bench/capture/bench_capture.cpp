// The finish command's cost from its time stamp to the synced line, side by side with a bare
// write() plus fdatasync() of the same bytes on the same disk. Run from a directory on the disk
// that matters (the temp files are made in the current directory):
//   build/bin/bench_capture --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "capture/zeitspeicher.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace {

QTemporaryDir arbeitsverzeichnis() {
    return QTemporaryDir(QDir::current().filePath(QStringLiteral("bench_capture_XXXXXX")));
}

// The station's finish: the time stamp, the number conversion, the time text, one write and one
// fdatasync per line.
void BM_Einlauf(benchmark::State& state) {
    QTemporaryDir dir = arbeitsverzeichnis();
    erfassung::Zeitspeicher z(dir.path());
    if (!z.starten(erfassung::jetzt()).isEmpty()) {
        state.SkipWithError("start-up failed");
        return;
    }
    const QString eingabe = QStringLiteral("23");
    for (auto _ : state) {
        const erfassung::DatumZeit f = erfassung::jetzt();
        if (!z.einlaufSchreiben(erfassung::nummerText(eingabe), f)) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * 17);
}

// The floor: the same 17 bytes ("23;hh:nn:ss:zzz" CR LF) appended and synced, nothing else.
void BM_WriteFdatasync(benchmark::State& state) {
    QTemporaryDir dir = arbeitsverzeichnis();
    const QByteArray pfad = QFile::encodeName(dir.filePath(QStringLiteral("Laufzeiten.tx$")));
    const int fd = ::open(pfad.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        state.SkipWithError("open failed");
        return;
    }
    const char zeile[] = "23;10:02:45:830\r\n";
    for (auto _ : state) {
        if (::write(fd, zeile, sizeof zeile - 1) != static_cast<ssize_t>(sizeof zeile - 1) ||
            ::fdatasync(fd) != 0) {
            state.SkipWithError("write failed");
            break;
        }
    }
    ::close(fd);
    state.SetBytesProcessed(state.iterations() * 17);
}

// Both side by side in one loop, alternating which goes first, so that the disk's drift over a run
// falls on both alike. Counters: mean microseconds of each and their ratio.
void BM_EinlaufNebenBlank(benchmark::State& state) {
    QTemporaryDir dir = arbeitsverzeichnis();
    erfassung::Zeitspeicher z(dir.path());
    if (!z.starten(erfassung::jetzt()).isEmpty()) {
        state.SkipWithError("start-up failed");
        return;
    }
    const QByteArray pfad = QFile::encodeName(dir.filePath(QStringLiteral("blank.txt")));
    const int fd = ::open(pfad.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    const char zeile[] = "23;10:02:45:830\r\n";
    const QString eingabe = QStringLiteral("23");
    double einlaufNs = 0, blankNs = 0;
    bool zuerstBlank = true;
    using Uhr = std::chrono::steady_clock;
    auto blank = [&] {
        const auto t0 = Uhr::now();
        if (::write(fd, zeile, sizeof zeile - 1) != static_cast<ssize_t>(sizeof zeile - 1) ||
            ::fdatasync(fd) != 0)
            state.SkipWithError("write failed");
        blankNs += std::chrono::duration<double, std::nano>(Uhr::now() - t0).count();
    };
    auto einlauf = [&] {
        const auto t0 = Uhr::now();
        const erfassung::DatumZeit f = erfassung::jetzt();
        if (!z.einlaufSchreiben(erfassung::nummerText(eingabe), f)) state.SkipWithError("write failed");
        einlaufNs += std::chrono::duration<double, std::nano>(Uhr::now() - t0).count();
    };
    for (auto _ : state) {
        if (zuerstBlank) {
            blank();
            einlauf();
        } else {
            einlauf();
            blank();
        }
        zuerstBlank = !zuerstBlank;
    }
    ::close(fd);
    const double n = static_cast<double>(state.iterations());
    state.counters["einlauf_us"] = einlaufNs / n / 1000.0;
    state.counters["blank_us"] = blankNs / n / 1000.0;
    state.counters["verhaeltnis"] = einlaufNs / blankNs;
}

// The station's own work per finish with the disk taken out (the write goes to the page cache, the
// sync does nothing): what the finish adds to the bare write and sync. The write itself stays, since
// the station checks after each line that its file under the name still holds every line.
void BM_EinlaufOhneDisk(benchmark::State& state) {
    QTemporaryDir dir = arbeitsverzeichnis();
    erfassung::Zeitspeicher z(dir.path());
    z.starten(erfassung::jetzt());
    z.Laufzeiten().setZugriff(
        {[](int fd, const void* p, size_t n) { return ::write(fd, p, n); }, [](int) { return 0; }});
    const QString eingabe = QStringLiteral("23");
    for (auto _ : state) {
        const erfassung::DatumZeit f = erfassung::jetzt();
        benchmark::DoNotOptimize(z.einlaufSchreiben(erfassung::nummerText(eingabe), f));
    }
}

BENCHMARK(BM_EinlaufNebenBlank)->UseRealTime();
BENCHMARK(BM_EinlaufOhneDisk);
BENCHMARK(BM_WriteFdatasync)->UseRealTime();
BENCHMARK(BM_Einlauf)->UseRealTime();
BENCHMARK(BM_WriteFdatasync)->UseRealTime()->Name("BM_WriteFdatasync/again");

} // namespace

BENCHMARK_MAIN();
