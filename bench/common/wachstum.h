#pragma once
// What the bulk-command benchmarks share: the two table sizes they run at, the peak memory of each
// run, and the registration that runs every benchmark at the smaller size before the larger one.
//
// Sizes: 100,000 and 1,000,000 participants, the stated capacity of one installation. The variable
// QUORVEL_BENCH_GROESSEN (comma-separated) chooses others, e.g. "1000,10000" for a quick look.
//
// Peak memory: the kernel's high-water mark of resident memory is reset when the measurement
// starts (after the fixture is made) and read when it ends, so peak_MB is the largest the process
// got while the benchmark ran, data of the fixture that stayed resident included. Each size's data
// is dropped before the next size is made, so the 1M figure does not carry the 100k tables.
#include <QByteArray>
#include <QFile>
#include <QList>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wachstum {

constexpr int Klein = 100000;
constexpr int Gross = 1000000;

inline std::vector<int> groessen() {
    std::vector<int> g;
    const QByteArray wert = qgetenv("QUORVEL_BENCH_GROESSEN");
    for (const QByteArray& teil : wert.split(','))
        if (const int n = teil.trimmed().toInt(); n > 0) g.push_back(n);
    if (g.empty()) g = {Klein, Gross};
    return g;
}

// A value of /proc/self/status in kB ("VmHWM:", "VmRSS:"), -1 when unreadable.
inline qint64 statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').front().toLongLong();
    return -1;
}

// Hands every page the fixture left dirty (tables made, copies of hundreds of megabytes) to the disk
// before the measurement starts. Otherwise the kernel writes them back while the command runs and
// holds its writes back for them: on this shared machine a key change at a million records once
// took 32 ms a post right after the fixtures were made, 10 us otherwise.
inline void rueckstauSchreiben() {
    ::sync();
}

// With QUORVEL_PERF_STEUERUNG naming the control FIFO of `perf record --control=fifo:… -D -1`,
// perf samples the measured part alone (the tables made and copied outside it would swamp it):
//   mkfifo /tmp/ctl && QUORVEL_PERF_STEUERUNG=/tmp/ctl perf record --control=fifo:/tmp/ctl -D -1 -g …
class PerfSteuerung {
public:
    PerfSteuerung() {
        const QByteArray pfad = qgetenv("QUORVEL_PERF_STEUERUNG");
        if (!pfad.isEmpty()) {
            m_fifo.setFileName(QString::fromLocal8Bit(pfad));
            (void)m_fifo.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        }
    }
    void an() { senden("enable\n"); }
    void aus() { senden("disable\n"); }

private:
    void senden(const char* befehl) {
        if (m_fifo.isOpen()) m_fifo.write(befehl);
    }
    QFile m_fifo;
};

// Resets the high-water mark now; the destructor puts it into the counter peak_MB.
class Spitze {
public:
    explicit Spitze(benchmark::State& state) : m_state(state) {
        rueckstauSchreiben();
        zuruecksetzen();
        m_perf.an();
    }
    ~Spitze() {
        m_perf.aus();
        m_state.counters["peak_MB"] = double(statusKb("VmHWM:")) / 1024.0;
    }
    Spitze(const Spitze&) = delete;
    Spitze& operator=(const Spitze&) = delete;
    static void zuruecksetzen() {
        QFile f(QStringLiteral("/proc/self/clear_refs"));
        if (f.open(QIODevice::WriteOnly)) f.write("5");
    }

private:
    benchmark::State& m_state;
    PerfSteuerung m_perf;
};

// The data of the size last asked for, made by `machen(T&, size)` when the size changes; the other
// size's data is dropped first, so its files and pages are gone before the next size is made.
template <class T> struct Vorrat {
    static inline std::unique_ptr<T> daten;
    static inline int groesse = 0;
};

template <class T, class M> T& jeGroesse(int teilnehmer, M machen) {
    std::unique_ptr<T>& v = Vorrat<T>::daten;
    if (v && Vorrat<T>::groesse == teilnehmer) return *v;
    v.reset();
    v = std::make_unique<T>();
    Vorrat<T>::groesse = teilnehmer;
    machen(*v, teilnehmer);
    return *v;
}

// One benchmark of the growth set: a name and the function that runs at a size (state.range(0)).
struct Eintrag {
    std::string name;
    std::function<void(benchmark::State&)> lauf;
    int iterationenKlein = 3; // at 1,000,000 always one: several take a minute there today
};

// Registers every entry at every size, all of the smaller size first, so that each size's data is
// made once and dropped before the next. QUORVEL_BENCH_ITERATIONEN sets the iterations of every
// entry that counts its own at every size (e.g. 1 for a run where a command takes minutes).
inline void registrieren(const std::vector<Eintrag>& eintraege) {
    const int iterationen = qEnvironmentVariableIntValue("QUORVEL_BENCH_ITERATIONEN");
    for (const int n : groessen())
        for (const Eintrag& e : eintraege) {
            benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(e.name.c_str(), e.lauf);
            b->Arg(n)->Unit(benchmark::kMillisecond);
            if (e.iterationenKlein > 0)
                b->Iterations(iterationen > 0 ? iterationen : n >= Gross ? 1 : e.iterationenKlein);
        }
}

} // namespace wachstum
