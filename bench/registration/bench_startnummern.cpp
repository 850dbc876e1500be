// Start numbers and the bulk resets of the participants, at 100,000 and at 1,000,000 participants
// in 60 categories: numbering by category and by club, the duplicate check, and the five field
// resets, beside a bare walk of the same records that writes one changed number (a key) into each,
// and one that writes one changed field outside the keys. Every side runs through the data
// module's table with its record rules, so each post costs the same, on a fresh copy of the same
// tables per iteration after the same reset; the commands should stay within a few times the bare
// walk (one ordered pass each, no search per participant). The numberings and the resets also run
// through the program's own objects (every window of the start, the participant window hidden or
// shown: wachstum::Weg), beside the data module's figure.
//   build/bin/bench_registration [--benchmark_filter=...]   (/1000000 for the large tables alone)
#include "bench/common/arbeitskopie.h"
#include "bench/common/qtmain.h"
#include "bench/common/wachstum.h"
#include "database/laufdatamodul.h"
#include "database/records.h"
#include "manager/registration/doppeltestartnummern.h"
#include "manager/registration/ruecksetzen.h"
#include "manager/registration/startnummernzuteilung.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

constexpr int Kategorien = 60;
constexpr int Vereine = 500;

QString code(int k) {
    return QString(QChar(u'A' + k / 10)) + QString::number(k % 10);
}

// The tables of one size: every participant with times, paid and in the ranking, one in a hundred
// taking no part (-1); `nummeriert` gives the others distinct numbers in no relation to the stored
// order (as a numbering by club leaves them), else 0.
void anlegen(const QString& pfad, int teilnehmer, bool nummeriert) {
    records::leereTabellenAnlegen(pfad);
    {
        tbl::Table k;
        k.setFileName(QDir(pfad).filePath(records::KategorienDatei));
        k.open(tbl::OpenMode::Exclusive);
        for (int i = 0; i < Kategorien; ++i) {
            k.append();
            k.field(QStringLiteral("CODE")).setAsString(code(i));
            k.field(QStringLiteral("SEX")).setAsString(QStringLiteral("u"));
            k.field(QStringLiteral("KATEGORIE")).setAsString(QStringLiteral("Kategorie %1").arg(i));
            k.field(QStringLiteral("DRUCKEN")).setAsBoolean(i % 6 != 5); // 50 of 60 selected
            k.post();
        }
        k.close();
    }
    static const char* namen[] = {"Müller", "Meier",   "Schmid",  "Keller", "Weber",   "Huber",   "Schneider",
                                  "Meyer",  "Steiner", "Fischer", "Gerber", "Brunner", "Baumann", "Frei"};
    static const char* vornamen[] = {"Anna", "Hans", "Peter", "Maria", "Daniel", "Ruth", "Thomas", "Sandra"};
    std::mt19937 zufall(42);
    std::vector<int> nummern(static_cast<std::size_t>(teilnehmer));
    for (std::size_t i = 0; i < nummern.size(); ++i)
        nummern[i] = int(i) + 1;
    std::shuffle(nummern.begin(), nummern.end(), std::mt19937(3));
    tbl::Table t;
    t.setFileName(QDir(pfad).filePath(records::TeilnehmerDatei));
    t.open(tbl::OpenMode::Exclusive);
    for (int i = 0; i < teilnehmer; ++i) {
        const QString name =
            QString::fromUtf8(namen[zufall() % std::size(namen)]) + QString::number(zufall() % 1000);
        const QString vorname = QString::fromUtf8(vornamen[zufall() % std::size(vornamen)]);
        const int kat = int(zufall() % Kategorien);
        t.append();
        t.field(QStringLiteral("NAME")).setAsString(name);
        t.field(QStringLiteral("VORNAME")).setAsString(vorname);
        t.field(QStringLiteral("LISTNAME")).setAsString(name + QLatin1Char(' ') + vorname);
        // Some codes typed in lower case: they belong to their category all the same.
        t.field(QStringLiteral("KATEGORIE")).setAsString(i % 50 == 0 ? code(kat).toLower() : code(kat));
        t.field(QStringLiteral("VEREIN")).setAsString(QStringLiteral("Verein %1").arg(zufall() % Vereine));
        t.field(QStringLiteral("STARTNUM"))
            .setAsInteger(i % 100 == 0 ? -1
                          : nummeriert ? nummern[static_cast<std::size_t>(i)]
                                       : 0);
        t.field(QStringLiteral("RANGLISTE")).setAsBoolean(true);
        t.field(QStringLiteral("BEZAHLT")).setAsBoolean(true);
        t.field(QStringLiteral("STARTGELD")).setAsInteger(20);
        t.field(QStringLiteral("ZIELZEIT")).setAsString(QStringLiteral("10:41:07:052"));
        t.field(QStringLiteral("LAUFZEIT")).setAsString(QStringLiteral("0:41:07,0"));
        t.field(QStringLiteral("LAUFWERT")).setAsFloat(0.01 + double(zufall() % 100000) / 1e7);
        t.post();
    }
    t.close(); // writes the .MDX with its fingerprint
}

// The two sets of tables of the size last asked for; the other size's are dropped first.
struct Vorlagen {
    QTemporaryDir ohne, mit;
};

Vorlagen& vorlagen(int teilnehmer) {
    return wachstum::jeGroesse<Vorlagen>(teilnehmer, [](Vorlagen& v, int n) {
        anlegen(v.ohne.path(), n, false);
        anlegen(v.mit.path(), n, true);
    });
}

// The reset that the numbering starts from ("nobody numbered"), on the copy and unmeasured. On the
// fresh copy it finds nothing to change; it stays for the same state whatever the tables held.
void zuruecksetzen(TDM& dm) {
    ruecksetzen::felderZuruecksetzen(dm, ruecksetzen::Befehl::StartnummernLoeschen);
}

void nummern(benchmark::State& state, startnummern::Folge folge, wachstum::Weg weg) {
    wachstum::jeFrisch(
        state, vorlagen(int(state.range(0))).ohne.path(), true, zuruecksetzen,
        [&](TDM& dm) { state.counters["nummern"] = startnummern::zuteilen(dm, folge).anzahl; }, weg);
}

// The bare walk: LISTNAME order, one number into each record, through the same table and rules,
// after the same reset: every number it writes is a change of a key.
void BM_BlankerLauf(benchmark::State& state) {
    wachstum::jeFrisch(state, vorlagen(int(state.range(0))).ohne.path(), true, zuruecksetzen, [&](TDM& dm) {
        tbl::Table& t = *dm.TableTeilnehmer;
        t.setFiltered(false);
        t.setIndexName(QStringLiteral("LISTNAME"));
        int n = 0;
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            dm.TableTeilnehmerSTARTNUM.setAsInteger(++n);
            t.post();
        }
        state.counters["nummern"] = n;
    });
}

// The same walk writing one changed field outside the keys, in the order of index (none: record
// order). In record order it is the floor of the resets of the paid flag, the fee and the ranking
// flag; in LISTNAME order, as a numbering walks, every record read and written lies on a page as
// far from the last as the order puts it: the floor of the numberings and the resets that walk an
// index, apart from moving the record in an order.
void blankerLaufOhneSchluessel(benchmark::State& state, const QString& index) {
    wachstum::jeFrisch(
        state, vorlagen(int(state.range(0))).mit.path(), true, [](TDM&) {},
        [&](TDM& dm) {
            tbl::Table& t = *dm.TableTeilnehmer;
            t.setFiltered(false);
            t.setIndexName(index);
            for (t.first(); !t.eof(); t.next()) {
                t.edit();
                dm.TableTeilnehmerBEZAHLT.setAsBoolean(false);
                t.post();
            }
        });
}

void BM_BlankerLauf_OhneSchluessel(benchmark::State& state) {
    blankerLaufOhneSchluessel(state, QString());
}

void BM_BlankerLauf_OhneSchluessel_Namensfolge(benchmark::State& state) {
    blankerLaufOhneSchluessel(state, QStringLiteral("LISTNAME"));
}

// The floor below the engine: the same writes as the walk above (each record read from the mapped
// file and written back in place with one pwrite, in the order the walk meets them), made on the
// .DBF of the working copy with plain system calls and no table at all. Its growth from 100k to 1M
// is the file system's and the memory's; what a command grows beyond it is the engine's.
void bodenOhneTabelle(benchmark::State& state, const QString& index) {
    std::vector<tbl::Bookmark> folge;
    int fd = -1;
    const char* karte = nullptr;
    size_t laenge = 0;
    auto schliessen = [&] {
        if (karte) ::munmap(const_cast<char*>(karte), laenge);
        if (fd >= 0) ::close(fd);
        karte = nullptr;
        fd = -1;
    };
    wachstum::jeFrisch(
        state, vorlagen(int(state.range(0))).mit.path(), true,
        [&](TDM& dm) {
            schliessen();
            tbl::Table& t = *dm.TableTeilnehmer;
            t.setFiltered(false);
            t.setIndexName(index);
            folge.clear();
            for (t.first(); !t.eof(); t.next())
                folge.push_back(t.bookmark());
            const QByteArray pfad = QDir::current().filePath(records::TeilnehmerDatei).toLocal8Bit();
            fd = ::open(pfad.constData(), O_RDWR | O_CLOEXEC);
            if (fd < 0) throw std::runtime_error("table file did not open");
            laenge = size_t(::lseek(fd, 0, SEEK_END));
            void* p = ::mmap(nullptr, laenge, PROT_READ, MAP_SHARED, fd, 0);
            if (p == MAP_FAILED) throw std::runtime_error("table file could not be mapped");
            karte = static_cast<const char*>(p);
        },
        [&](TDM&) {
            const auto* kopf = reinterpret_cast<const unsigned char*>(karte);
            const size_t kopfLaenge = size_t(kopf[8] | kopf[9] << 8);
            const size_t satzLaenge = size_t(kopf[10] | kopf[11] << 8);
            std::vector<char> satz(satzLaenge);
            for (const tbl::Bookmark r : folge) {
                const off_t an = off_t(kopfLaenge + (size_t(r) - 1) * satzLaenge);
                std::memcpy(satz.data(), karte + an, satzLaenge);
                if (::pwrite(fd, satz.data(), satzLaenge, an) != ssize_t(satzLaenge))
                    throw std::runtime_error("write failed");
            }
        });
    schliessen();
}

void BM_Boden_OhneTabelle(benchmark::State& state) {
    bodenOhneTabelle(state, QString());
}

void BM_Boden_OhneTabelle_Namensfolge(benchmark::State& state) {
    bodenOhneTabelle(state, QStringLiteral("LISTNAME"));
}

void BM_DoppelteStartnummern(benchmark::State& state) {
    wachstum::jeFrisch(
        state, vorlagen(int(state.range(0))).mit.path(), false, [](TDM&) {},
        [&](TDM& dm) { benchmark::DoNotOptimize(startnummern::doppelteSuchen(dm)); });
}

// A reset on the numbered tables with times, payments and ranking flags: every participant
// changes.
void zuruecksetzenMessen(benchmark::State& state, ruecksetzen::Befehl befehl, wachstum::Weg weg) {
    wachstum::jeFrisch(
        state, vorlagen(int(state.range(0))).mit.path(), true, [](TDM&) {},
        [&](TDM& dm) { state.counters["geaendert"] = ruecksetzen::felderZuruecksetzen(dm, befehl); }, weg);
}

} // namespace

int main(int argc, char** argv) {
    return wachstum::qtMain(argc, argv, [] {
        using B = ruecksetzen::Befehl;
        using startnummern::Folge;
        using wachstum::Weg;
        std::vector<wachstum::Eintrag> e;
        e.push_back({"BM_BlankerLauf", BM_BlankerLauf});
        wachstum::aufAllenWegen(e, "BM_NummernNachKategorie",
                                [](benchmark::State& s, Weg w) { nummern(s, Folge::Kategorie, w); });
        wachstum::aufAllenWegen(e, "BM_NummernNachClub",
                                [](benchmark::State& s, Weg w) { nummern(s, Folge::Club, w); });
        e.push_back({"BM_Boden_OhneTabelle", BM_Boden_OhneTabelle});
        e.push_back({"BM_Boden_OhneTabelle_Namensfolge", BM_Boden_OhneTabelle_Namensfolge});
        e.push_back({"BM_DoppelteStartnummern", BM_DoppelteStartnummern});
        e.push_back({"BM_BlankerLauf_OhneSchluessel", BM_BlankerLauf_OhneSchluessel});
        e.push_back({"BM_BlankerLauf_OhneSchluessel_Namensfolge", BM_BlankerLauf_OhneSchluessel_Namensfolge});
        const std::pair<const char*, B> resets[] = {
            {"BM_Ruecksetzen_StartnummernLoeschen", B::StartnummernLoeschen},
            {"BM_Ruecksetzen_TeilnehmerDeaktivieren", B::TeilnehmerDeaktivieren},
            {"BM_Ruecksetzen_ZeitenLoeschen", B::ZeitenLoeschen},
            {"BM_Ruecksetzen_StartgeldLoeschen", B::StertgeldLoeschen},
            {"BM_Ruecksetzen_RanglisteLoeschen", B::RanglisteLoeschen}};
        for (const auto& [name, befehl] : resets)
            wachstum::aufAllenWegen(e, name, [befehl = befehl](benchmark::State& s, Weg w) {
                zuruecksetzenMessen(s, befehl, w);
            });
        wachstum::registrieren(e);
    });
}
