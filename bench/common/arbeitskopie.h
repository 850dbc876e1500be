#pragma once
// A working copy of a data directory of tables, opened by a data module as the program opens it.
// The bulk-command benchmarks make one per iteration outside the measured time, so every run of a
// command starts from the same tables whatever ran before (and --benchmark_repetitions works).
//
// A copy has a new inode, so the index fingerprint no longer matches and the session's first write
// would check every order against the records, a one-time cost of the session whatever command
// writes first. With `warm` one record is posted unchanged before the measurement, which pays it.
//
// The way a command runs (`Weg`): on the data module alone, or through the program's own objects,
// every window that QuorvelPro's start creates (ProgrammObjekte, the same start order and the same
// data module), with the participant window never shown, or shown in its record panel, or shown in
// its grid. The windows follow the participant table by their own rules; what they cost a command
// is what the program pays beyond the data module. Creating the windows is no part of the time.
#include "bench/common/wachstum.h"
#include "database/laufdatamodul.h"
#include "manager/registration/laufteilnehmer.h"
#include "manager/shell/programmstart.h"
#include "platform/table/table.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace wachstum {

enum class Weg {
    Datenmodul,        // the data module alone, no window
    ProgrammVerborgen, // every window of the start, the participant window never shown
    ProgrammFormular,  // the same, the participant window shown in its record panel
    ProgrammTabelle,   // the same, the participant window shown in its grid
};

inline void dateienKopieren(const QString& quelle, const QString& ziel) {
    for (const QString& name : QDir(quelle).entryList(QDir::Files))
        if (!QFile::copy(QDir(quelle).filePath(name), QDir(ziel).filePath(name)))
            throw std::runtime_error("copy of the tables failed");
}

class Arbeitskopie {
public:
    Arbeitskopie(const QString& quelle, bool warm, Weg weg = Weg::Datenmodul) : m_weg(weg) {
        if (!m_dir.isValid()) throw std::runtime_error("no temporary directory");
        dateienKopieren(quelle, m_dir.path());
        QDir::setCurrent(m_dir.path());
        if (weg == Weg::Datenmodul) {
            m_dm = std::make_unique<TDM>();
            (void)m_dm->DataModuleCreate();
            if (m_dm->TabellenFehler) throw std::runtime_error("tables did not open");
        } else {
            // The program's objects set the instance pointers (DM, FrmLaufTeilnehmer, ...): only
            // one working copy of this kind may live at a time.
            if (DM) throw std::runtime_error("another data module is still open");
            m_programm = std::make_unique<ProgrammObjekte>();
            if (!m_programm->startBereit()) throw std::runtime_error("the program did not start");
        }
        if (warm) {
            tbl::Table& t = *dm().TableTeilnehmer;
            t.first();
            t.edit();
            t.post();
        }
        if (weg == Weg::ProgrammFormular || weg == Weg::ProgrammTabelle) {
            // Shown as the participant window opens (LISTNAME order, its filters), in the view
            // asked for, then both tables unfiltered as the window's own commands leave them
            // before they start. The benchmark's `vorher` then sets the order it measures in.
            FrmLaufTeilnehmer->show();
            if (weg == Weg::ProgrammTabelle) FrmLaufTeilnehmer->btTabellenansichtClick();
            dm().TableKategorie->setFiltered(false);
            dm().TableTeilnehmer->setFiltered(false);
        }
        QApplication::processEvents(); // laid out and painted before the measurement
    }
    ~Arbeitskopie() {
        m_programm.reset();
        m_dm.reset();
        QDir::setCurrent(m_alt);
    }
    Arbeitskopie(const Arbeitskopie&) = delete;
    Arbeitskopie& operator=(const Arbeitskopie&) = delete;

    TDM& dm() { return m_dm ? *m_dm : *DM; }
    QString pfad() const { return m_dir.path(); }
    Weg weg() const { return m_weg; }

private:
    QString m_alt = QDir::currentPath();
    QTemporaryDir m_dir;
    Weg m_weg;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<ProgrammObjekte> m_programm;
};

// Runs `befehl` once per iteration on a fresh working copy of `quelle`; `vorher` (on the copy,
// unmeasured) brings it to the state the command starts from. Making, opening and closing the copy
// and creating the windows are no part of the time; the peak memory is that of the measured part.
// The time ends when the events the command left (a grid's layout, the painting of what changed)
// have been handled: until then the program does not answer.
template <class V, class F>
void jeFrisch(benchmark::State& state, const QString& quelle, bool warm, V vorher, F befehl,
              Weg weg = Weg::Datenmodul) {
    std::unique_ptr<Arbeitskopie> a;
    qint64 spitzeKb = 0;
    PerfSteuerung perf;
    for (auto _ : state) {
        state.PauseTiming();
        a.reset();
        a = std::make_unique<Arbeitskopie>(quelle, warm, weg);
        vorher(a->dm());
        QApplication::processEvents();
        rueckstauSchreiben();
        Spitze::zuruecksetzen();
        state.ResumeTiming();
        perf.an();
        befehl(a->dm());
        QApplication::processEvents();
        perf.aus();
        state.PauseTiming();
        spitzeKb = std::max(spitzeKb, statusKb("VmHWM:"));
        state.ResumeTiming();
    }
    a.reset(); // after the timed loop
    state.counters["peak_MB"] = double(spitzeKb) / 1024.0;
}

// A bulk command on every way: `name` on the data module, then `name_ProgrammVerborgen`,
// `name_ProgrammFormular` and `name_ProgrammTabelle` (the suffixes scripts/bench-wachstum reads).
inline void aufAllenWegen(std::vector<Eintrag>& eintraege, const std::string& name,
                          const std::function<void(benchmark::State&, Weg)>& lauf, int iterationenKlein = 3) {
    const std::pair<const char*, Weg> wege[] = {{"", Weg::Datenmodul},
                                                {"_ProgrammVerborgen", Weg::ProgrammVerborgen},
                                                {"_ProgrammFormular", Weg::ProgrammFormular},
                                                {"_ProgrammTabelle", Weg::ProgrammTabelle}};
    for (const auto& [endung, weg] : wege)
        eintraege.push_back(
            {name + endung, [lauf, weg = weg](benchmark::State& s) { lauf(s, weg); }, iterationenKlein});
}

} // namespace wachstum
