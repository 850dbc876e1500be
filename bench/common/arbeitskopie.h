#pragma once
// A working copy of a data directory of tables, opened by a data module as the program opens it.
// The bulk-command benchmarks make one per iteration outside the measured time, so every run of a
// command starts from the same tables whatever ran before (and --benchmark_repetitions works).
//
// A copy has a new inode, so the index fingerprint no longer matches and the session's first write
// would check every order against the records, a one-time cost of the session whatever command
// writes first. With `warm` one record is posted unchanged before the measurement, which pays it.
#include "bench/common/wachstum.h"
#include "database/laufdatamodul.h"
#include "platform/table/table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace wachstum {

inline void dateienKopieren(const QString& quelle, const QString& ziel) {
    for (const QString& name : QDir(quelle).entryList(QDir::Files))
        if (!QFile::copy(QDir(quelle).filePath(name), QDir(ziel).filePath(name)))
            throw std::runtime_error("copy of the tables failed");
}

class Arbeitskopie {
public:
    Arbeitskopie(const QString& quelle, bool warm) {
        if (!m_dir.isValid()) throw std::runtime_error("no temporary directory");
        dateienKopieren(quelle, m_dir.path());
        QDir::setCurrent(m_dir.path());
        m_dm = std::make_unique<TDM>();
        (void)m_dm->DataModuleCreate();
        if (m_dm->TabellenFehler) throw std::runtime_error("tables did not open");
        if (warm) {
            tbl::Table& t = *m_dm->TableTeilnehmer;
            t.first();
            t.edit();
            t.post();
        }
    }
    ~Arbeitskopie() {
        m_dm.reset();
        QDir::setCurrent(m_alt);
    }
    Arbeitskopie(const Arbeitskopie&) = delete;
    Arbeitskopie& operator=(const Arbeitskopie&) = delete;

    TDM& dm() { return *m_dm; }
    QString pfad() const { return m_dir.path(); }

private:
    QString m_alt = QDir::currentPath();
    QTemporaryDir m_dir;
    std::unique_ptr<TDM> m_dm;
};

// Runs `befehl` once per iteration on a fresh working copy of `quelle`; `vorher` (on the copy,
// unmeasured) brings it to the state the command starts from. Making, opening and closing the copy
// are no part of the time; the peak memory is that of the measured part.
template <class V, class F>
void jeFrisch(benchmark::State& state, const QString& quelle, bool warm, V vorher, F befehl) {
    std::unique_ptr<Arbeitskopie> a;
    qint64 spitzeKb = 0;
    PerfSteuerung perf;
    for (auto _ : state) {
        state.PauseTiming();
        a.reset();
        a = std::make_unique<Arbeitskopie>(quelle, warm);
        vorher(a->dm());
        rueckstauSchreiben();
        Spitze::zuruecksetzen();
        state.ResumeTiming();
        perf.an();
        befehl(a->dm());
        perf.aus();
        state.PauseTiming();
        spitzeKb = std::max(spitzeKb, statusKb("VmHWM:"));
        state.ResumeTiming();
    }
    a.reset(); // after the timed loop
    state.counters["peak_MB"] = double(spitzeKb) / 1024.0;
}

} // namespace wachstum
