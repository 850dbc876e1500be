// Kill test: the run-time computation over a large table runs in a child process that is killed
// with SIGKILL at a random moment of its walk. The tables must then open with every index in the
// order of the records, and a computation run again must give exactly what an uninterrupted run
// gives.
#include "database/laufdatamodul.h"
#include "database/records.h"
#include "database/zeittext.h"
#include "manager/timing/laufzeiten.h"
#include "tests/common/tabellen.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Compares an interrupted computation with an undisturbed one. tabellenFuellen fills two
// directories with the same records; rechnen computes the first in this process and ergebnis keeps
// its values as the reference. In the second, a forked child computes until SIGKILL hits it, three
// times over without refilling, and indexePruefen checks the indexes after each round. A last run
// in the parent must then reach the reference. A pipe tells the parent when the child has written
// its first record.
constexpr int Teilnehmer = 20000;
const QString KeineZeit = QStringLiteral("keine Zeit");
const QString Aufgegeben = QStringLiteral("aufgegeben");

void tabellenFuellen(const QString& dir) {
    records::leereTabellenAnlegen(dir);
    std::vector<QVariantMap> kat;
    for (int k = 0; k < 20; ++k)
        kat.push_back(
            {{QStringLiteral("CODE"), QStringLiteral("K%1").arg(k)},
             {QStringLiteral("STARTZEIT"), zeit::ZeitText((9 * 3600000.0 + k * 60000 + k) / 86400000.0)}});
    testutil::datensaetzeAnhaengen(QDir(dir).filePath(records::KategorienDatei), kat);
    // The fixed seed makes both directories hold the same records; without that the results could
    // not be compared.
    std::mt19937 zufall(99);
    std::vector<QVariantMap> t;
    for (int n = 1; n <= Teilnehmer; ++n) {
        QVariantMap s{{QStringLiteral("NAME"), QStringLiteral("N%1").arg(zufall() % 5000)},
                      {QStringLiteral("VORNAME"), QStringLiteral("V%1").arg(n)},
                      {QStringLiteral("KATEGORIE"), QStringLiteral("K%1").arg(n % 20)},
                      {QStringLiteral("STARTNUM"), n},
                      {QStringLiteral("LAUFWERT"), records::LaufwertFehlt}};
        // These are exactly the participants of K0 and K10. The other finishes run from 10:00 to
        // just before 12:00, later than the last category start at 09:19:00:019.
        if (n % 10 != 0) // every tenth has no finish
            s.insert(QStringLiteral("ZIELZEIT"),
                     zeit::ZeitText((10 * 3600000.0 + zufall() % 7200000) / 86400000.0));
        t.push_back(s);
    }
    testutil::datensaetzeAnhaengen(QDir(dir).filePath(records::TeilnehmerDatei), t);
}

// The computation in the data directory `dir`, as the program runs it.
void rechnen(const QString& dir, const std::function<void()>& nachJedemPost = {}) {
    // dm is given no path, so the process's working directory decides which tables it opens. The
    // caller has to restore it.
    QDir::setCurrent(dir);
    TDM dm;
    (void)dm.DataModuleCreate();
    if (dm.TabellenFehler) throw std::runtime_error("tables");
    dm.TableTeilnehmer->setIndexName(QStringLiteral("NAME"));
    if (nachJedemPost) {
        auto alt = dm.TableTeilnehmer->afterPost;
        dm.TableTeilnehmer->afterPost = [alt, nachJedemPost](tbl::Table& t) {
            alt(t);
            nachJedemPost();
        };
    }
    laufzeiten::LaufzeitenBerechnen(dm, KeineZeit, Aufgegeben);
}

// Every record's run time and ranking value as stored, by start number.
std::map<int, QString> ergebnis(const QString& dir) {
    tbl::Table t;
    t.setFileName(QDir(dir).filePath(records::TeilnehmerDatei));
    t.open(tbl::OpenMode::ReadOnly);
    std::map<int, QString> m;
    const int num = t.fieldIndex(QStringLiteral("STARTNUM"));
    const int lauf = t.fieldIndex(QStringLiteral("LAUFZEIT"));
    const int wert = t.fieldIndex(QStringLiteral("LAUFWERT"));
    // Physical record numbers count from 1 and need no index, so the result does not depend on the
    // indexes under test.
    for (tbl::Bookmark b = 1; b <= t.physicalRecordCount(); ++b)
        m[t.recordValue(b, num).toInt()] =
            t.recordValue(b, lauf).toString() + QLatin1Char('|') + t.recordValue(b, wert).toString();
    return m;
}

// Every tag's order holds every record once, ascending by its key.
void indexePruefen(const QString& dir) {
    tbl::Table t;
    t.setFileName(QDir(dir).filePath(records::TeilnehmerDatei));
    t.open(tbl::OpenMode::Exclusive);
    const int name = t.fieldIndex(QStringLiteral("NAME"));
    const int vorname = t.fieldIndex(QStringLiteral("VORNAME"));
    const int listname = t.fieldIndex(QStringLiteral("LISTNAME"));
    const int verein = t.fieldIndex(QStringLiteral("VEREIN"));
    const int num = t.fieldIndex(QStringLiteral("STARTNUM"));
    const int wert = t.fieldIndex(QStringLiteral("LAUFWERT"));
    // Padding makes the joined keys compare field by field. Unpadded, N10 + V3 would sort before
    // N1 + V20, since '0' is less than 'V'; padded, N1 comes first.
    auto text = [&](tbl::Bookmark b, int f) {
        return t.recordValue(b, f).toString().leftJustified(25, QLatin1Char(' '));
    };
    for (const QString& tag : t.tagNames()) {
        t.setIndexName(tag);
        const std::vector<tbl::Bookmark> order = t.visibleRecords();
        // A failed ASSERT leaves only this function; the test that called it goes on. A tag
        // without a branch below gets just this count.
        ASSERT_EQ(order.size(), static_cast<std::size_t>(Teilnehmer)) << tag.toStdString();
        // Equal keys are allowed: many records can share the value for no result.
        for (std::size_t i = 1; i < order.size(); ++i) {
            const tbl::Bookmark a = order[i - 1], b = order[i];
            // This key changes while the computation writes, so a kill can fall between record and
            // index.
            if (tag == QLatin1String("LAUFWERT")) {
                ASSERT_LE(t.recordValue(a, wert).toDouble(), t.recordValue(b, wert).toDouble()) << i;
            } else if (tag == QLatin1String("STARTNUM")) {
                ASSERT_LE(t.recordValue(a, num).toDouble(), t.recordValue(b, num).toDouble()) << i;
            } else if (tag == QLatin1String("NAME")) {
                ASSERT_LE(text(a, name) + text(a, vorname), text(b, name) + text(b, vorname)) << i;
            } else if (tag == QLatin1String("LISTNAME")) {
                ASSERT_LE(t.recordValue(a, listname).toString(), t.recordValue(b, listname).toString()) << i;
            } else if (tag == QLatin1String("VEREIN")) {
                ASSERT_LE(text(a, verein) + text(a, name) + text(a, vorname),
                          text(b, verein) + text(b, name) + text(b, vorname))
                    << i;
            }
        }
    }
    t.close();
}

TEST(LaufzeitenKill, KilledMidWalkLeavesRightIndexesAndTheRerunGivesTheSameResult) {
    QTemporaryDir referenz, daten;
    ASSERT_TRUE(referenz.isValid() && daten.isValid());
    const QString altesVerzeichnis = QDir::currentPath();
    // Answers any message box at once, so none can hold up a run; the forked child inherits it.
    ui::setInterceptor([](ui::Kind, const QString&, ui::Buttons) { return ui::Answer::Ok; });
    tabellenFuellen(referenz.path());
    tabellenFuellen(daten.path());
    rechnen(referenz.path());
    const std::map<int, QString> erwartet = ergebnis(referenz.path());
    ASSERT_EQ(erwartet.size(), static_cast<std::size_t>(Teilnehmer));

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 zufall(seed);
    std::uniform_int_distribution<int> wartezeit(0, 30000); // microseconds after the first post
    int abgebrochen = 0;
    for (int runde = 0; runde < 3; ++runde) {
        int rohr[2];
        // The pipe lets the kill count from the first written record rather than from the fork, so
        // the time for opening the tables does not matter.
        ASSERT_EQ(::pipe(rohr), 0);
        const pid_t kind = ::fork();
        ASSERT_GE(kind, 0);
        if (kind == 0) {
            ::close(rohr[0]);
            bool gemeldet = false;
            try {
                rechnen(daten.path(), [&] {
                    if (!gemeldet && ::write(rohr[1], "x", 1) == 1) gemeldet = true;
                });
            } catch (...) {
                // _exit skips the destructors of the copied test, which would delete both
                // temporary directories under the parent.
                _exit(3);
            }
            _exit(0);
        }
        ::close(rohr[1]);
        char c;
        // read waits for the byte or for the end of the pipe. The end is only seen because the
        // parent has closed its own writing side, so a child that fails early does not block the
        // test.
        const bool gestartet = ::read(rohr[0], &c, 1) == 1; // the first post is written
        ::close(rohr[0]);
        if (gestartet) ::usleep(static_cast<useconds_t>(wartezeit(zufall)));
        ::kill(kind, SIGKILL);
        int status = 0;
        // Until waitpid the ended child keeps its process id, so a kill that comes too late hits
        // no other process.
        ASSERT_EQ(::waitpid(kind, &status, 0), kind);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "the child failed on its own with " << WEXITSTATUS(status);
        if (WIFSIGNALED(status)) ++abgebrochen;

        indexePruefen(daten.path());
    }
    EXPECT_GT(abgebrochen, 0) << "no run was killed before it ended";

    rechnen(daten.path());
    QDir::setCurrent(altesVerzeichnis);
    ui::setInterceptor({});
    indexePruefen(daten.path());
    EXPECT_TRUE(ergebnis(daten.path()) == erwartet);
}

} // namespace
