// One Up/Down step of the participant window on 100,000 participants, side by side with what it
// has to do at least: one cursor move of the participant table plus one filter switch of the
// category table, on tables without any window.
//
//   Bare     its own pair of tables: next or prior, then the category filter switched (on or off);
//            and the same tables with exactly the calls a step makes
//   Logik    the data module without a window: category filter off, next or prior, the category
//            filter set for the new participant's sex (the step of the key routing)
//   Fenster  the whole program with the participant window shown in its record panel: Down or Up
//            pressed through the key routing, every bound control refreshed (painting excluded)
//
//   build/bin/bench_teilnehmer
#include "bench/common/arbeitskopie.h"
#include "database/laufdatamodul.h"
#include "database/records.h"
#include "manager/registration/laufteilnehmer.h"
#include "manager/registration/teilnehmerlogik.h"
#include "manager/shell/programmstart.h"
#include "platform/table/table.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr int Teilnehmer = 100000;
constexpr int Schritte = 20000;

// One data directory with 100,000 participants and six categories; copies for each side.
class Daten {
public:
    Daten() {
        if (!m_dir.isValid()) throw std::runtime_error("no temporary directory");
        const QString quelle = verzeichnis(QStringLiteral("quelle"));
        records::leereTabellenAnlegen(quelle);
        {
            tbl::Table k;
            k.setFileName(QDir(quelle).filePath(records::KategorienDatei));
            k.open(tbl::OpenMode::Exclusive);
            const char* kategorien[][3] = {{"D1", "w", "Damen"},   {"D2", "w", "Seniorinnen"},
                                           {"H1", "m", "Herren"},  {"H2", "m", "Senioren"},
                                           {"U1", "u", "Walking"}, {"U2", "u", "Kinder"}};
            for (const auto& kat : kategorien) {
                k.append();
                k.field(QStringLiteral("CODE")).setAsString(QString::fromLatin1(kat[0]));
                k.field(QStringLiteral("SEX")).setAsString(QString::fromLatin1(kat[1]));
                k.field(QStringLiteral("KATEGORIE")).setAsString(QString::fromLatin1(kat[2]));
                k.field(QStringLiteral("STARTGELD")).setAsInteger(20);
                k.post();
            }
            k.close();
        }
        QStringList namen, vornamen;
        for (const char* n : {"Müller", "Meier", "Schmid", "Keller", "Weber", "Huber", "Schneider", "Meyer",
                              "Steiner", "Fischer", "Gerber", "Brunner", "Frei", "Zürcher"})
            namen << QString::fromUtf8(n);
        for (const char* v : {"Anna", "Hans", "Urs", "Eva", "Beat", "Jürg", "Käthi", "René", "Lea"})
            vornamen << QString::fromUtf8(v);
        tbl::Table t;
        t.setFileName(QDir(quelle).filePath(records::TeilnehmerDatei));
        t.open(tbl::OpenMode::Exclusive);
        for (int i = 0; i < Teilnehmer; ++i) {
            const QString name = namen[i % namen.size()] + QString::number(i / 97);
            const QString vorname = vornamen[(i / 7) % vornamen.size()];
            t.append();
            t.field(QStringLiteral("NAME")).setAsString(name);
            t.field(QStringLiteral("VORNAME")).setAsString(vorname);
            t.field(QStringLiteral("LISTNAME")).setAsString(name + QLatin1Char(' ') + vorname);
            t.field(QStringLiteral("SEX")).setAsString(i % 2 ? QStringLiteral("m") : QStringLiteral("w"));
            t.field(QStringLiteral("KATEGORIE"))
                .setAsString(i % 2 ? QStringLiteral("H1") : QStringLiteral("D1"));
            t.field(QStringLiteral("STARTNUM")).setAsInteger(i + 1);
            t.field(QStringLiteral("VEREIN")).setAsString(QStringLiteral("Verein %1").arg(i % 500));
            t.field(QStringLiteral("STRASSE")).setAsString(QStringLiteral("Hauptstrasse 1"));
            t.field(QStringLiteral("PLZ_ORT")).setAsString(QStringLiteral("3000 Bern"));
            t.field(QStringLiteral("EMAIL")).setAsString(QStringLiteral("laeufer@example.ch"));
            t.field(QStringLiteral("RANGLISTE")).setAsBoolean(false);
            t.field(QStringLiteral("BEZAHLT")).setAsBoolean(true);
            t.field(QStringLiteral("STARTGELD")).setAsInteger(20);
            t.field(QStringLiteral("LAUFWERT")).setAsFloat(records::LaufwertFehlt);
            t.post();
        }
        t.close();
        m_quelle = quelle;
    }

    // A fresh copy of the tables for one run of a benchmark: every repetition starts from the same
    // tables, and the copy goes when the run ends.
    std::unique_ptr<QTemporaryDir> kopie() {
        auto ziel = std::make_unique<QTemporaryDir>(m_dir.filePath(QStringLiteral("kopie-XXXXXX")));
        if (!ziel->isValid()) throw std::runtime_error("no temporary directory for the copy");
        wachstum::dateienKopieren(m_quelle, ziel->path());
        return ziel;
    }

private:
    QString verzeichnis(const QString& name) {
        const QString pfad = m_dir.filePath(name);
        QDir().mkpath(pfad);
        return pfad;
    }

    QTemporaryDir m_dir;
    QString m_quelle;
};

Daten& daten() {
    static Daten d;
    return d;
}

// Down until the end, then Up until the start: every step moves.
struct Richtung {
    int schritt = 0;
    bool vorwaerts() {
        const bool v = (schritt / 1000) % 2 == 0;
        ++schritt;
        return v;
    }
};

// Bare participant and category tables of a copy of the data, the participants in name order
// and 500 records in, as the window stands after a few steps.
struct BlosseTabellen {
    std::unique_ptr<QTemporaryDir> kopie = daten().kopie();
    tbl::Table t, k;
    BlosseTabellen() {
        const QString dir = kopie->path();
        t.setFileName(QDir(dir).filePath(records::TeilnehmerDatei));
        k.setFileName(QDir(dir).filePath(records::KategorienDatei));
        t.open(tbl::OpenMode::Exclusive);
        k.open(tbl::OpenMode::Exclusive);
        t.setIndexName(QStringLiteral("LISTNAME"));
        t.first();
        for (int i = 0; i < 500; ++i)
            t.next();
    }
};

void BM_Bare_BewegungUndFilterwechsel(benchmark::State& state) {
    BlosseTabellen b;
    tbl::Table& t = b.t;
    tbl::Table& k = b.k;
    k.setFilter(QStringLiteral("SEX = 'w' or SEX = 'u'"));
    Richtung r;
    bool an = false;
    for (auto _ : state) {
        if (r.vorwaerts())
            t.next();
        else
            t.prior();
        an = !an;
        k.setFiltered(an);
        benchmark::DoNotOptimize(t.bookmark());
    }
}

// The table calls a step makes, on bare tables: filter off, move, filter off, a new filter text
// for the sex of the participant reached, filter on.
void BM_Bare_DieTabellenaufrufeEinesSchritts(benchmark::State& state) {
    BlosseTabellen b;
    tbl::Table& t = b.t;
    tbl::Table& k = b.k;
    const tbl::Field sex = t.field(QStringLiteral("SEX"));
    const QString texte[2] = {QStringLiteral("SEX = 'w' or SEX = 'u'"),
                              QStringLiteral("SEX = 'm' or SEX = 'u'")};
    Richtung r;
    for (auto _ : state) {
        k.setFiltered(false);
        if (r.vorwaerts())
            t.next();
        else
            t.prior();
        k.setFiltered(false);
        k.setFilter(texte[sex.asString() == QLatin1String("m") ? 1 : 0]);
        k.setFiltered(true);
        benchmark::DoNotOptimize(t.bookmark());
    }
}

void BM_Logik_Schritt(benchmark::State& state) {
    const std::unique_ptr<QTemporaryDir> kopie = daten().kopie();
    const QString dir = kopie->path();
    const QString alt = QDir::currentPath();
    QDir::setCurrent(dir);
    {
        TDM dm;
        dm.DataModuleCreate();
        if (dm.TabellenFehler) throw std::runtime_error("tables did not open");
        teilnehmer::Oeffnen(dm, false);
        for (int i = 0; i < 500; ++i)
            dm.TableTeilnehmer->next();
        Richtung r;
        for (auto _ : state) {
            dm.TableKategorie->setFiltered(false);
            if (r.vorwaerts())
                dm.TableTeilnehmer->next();
            else
                dm.TableTeilnehmer->prior();
            teilnehmer::KategorienFiltern(dm);
            benchmark::DoNotOptimize(dm.TableTeilnehmer->bookmark());
        }
        teilnehmer::NachSchliessen(dm);
    }
    QDir::setCurrent(alt);
}

void BM_Fenster_SchrittDurchDieTastenverteilung(benchmark::State& state) {
    const std::unique_ptr<QTemporaryDir> kopie = daten().kopie();
    const QString dir = kopie->path();
    const QString alt = QDir::currentPath();
    QDir::setCurrent(dir);
    {
        ProgrammObjekte objekte;
        if (!objekte.startBereit()) throw std::runtime_error("tables did not open");
        TFrmLaufTeilnehmer* f = FrmLaufTeilnehmer;
        f->show();
        f->activateWindow();
        for (int i = 0; i < 100 && QApplication::activeWindow() != f; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        if (QApplication::activeWindow() != f) throw std::runtime_error("window not active");
        for (int i = 0; i < 500; ++i)
            DM->TableTeilnehmer->next();
        f->KategorienFiltern();
        QApplication::processEvents();
        QWindow* fenster = f->windowHandle();
        Richtung r;
        for (auto _ : state) {
            QKeyEvent taste(QEvent::KeyPress, r.vorwaerts() ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
            QApplication::sendEvent(fenster, &taste);
            if (!taste.isAccepted()) throw std::runtime_error("the routing did not take the key");
            benchmark::DoNotOptimize(DM->TableTeilnehmer->bookmark());
            state.PauseTiming();
            QApplication::processEvents(); // painting is not part of the step
            state.ResumeTiming();
        }
        f->close();
    }
    QDir::setCurrent(alt);
}

BENCHMARK(BM_Bare_BewegungUndFilterwechsel)->Iterations(Schritte)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bare_DieTabellenaufrufeEinesSchritts)->Iterations(Schritte)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Logik_Schritt)->Iterations(Schritte)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fenster_SchrittDurchDieTastenverteilung)->Iterations(Schritte)->Unit(benchmark::kMicrosecond);

} // namespace
