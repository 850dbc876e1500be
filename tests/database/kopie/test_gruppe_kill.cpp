// Kill test of the three replacements of the participant group (.DBF, .DBT, .MDX): the manager's
// "Datenbank kopieren" into a late-registration computer's directory, the capture station's
// "Datenbank aktualisieren", and the repair's replacement of the live files. Each runs in a forked
// child that kills itself (SIGKILL) right before its N-th rename, unlink or sync, for N = 1, 2, ...
// until one run completes without reaching N. After every kill the next start of the program
// concerned settles what was left; every record and every memo must then be those of the old group
// or of the new one, never a mix, and nothing the operation made may be left behind.
#include "capture/stationssperre.h"
#include "database/datenbankkopie.h"
#include "database/laufdatamodul.h"
#include "database/records.h"
#include "platform/table/editguard.h"
#include "tests/common/tabellen.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int Saetze = 20;

// The test's directories: in memory where the machine offers it, since every step of every run
// creates and opens tables and the real syncs of a busy disk would make the test slow; what a
// kill leaves is the same on every file system.
QString wurzelMuster() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return (shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath()) +
           QStringLiteral("/gruppe_kill-XXXXXX");
}

// Memo texts that tell every record and both groups apart; the new ones are longer, so that the
// two memo files lay out their blocks differently and a record read against the other group's
// memo file finds another text.
QString memo(const QString& gruppe, int i) {
    return QStringLiteral("%1 Notiz %2: ").arg(gruppe).arg(i) +
           QString(gruppe == QLatin1String("Neu") ? 600 + 7 * i : 40 + i, QLatin1Char('a' + i % 26));
}

// The real pair of tables in dir, the participants of `gruppe` ("Alt" or "Neu"), with the memos of
// memoGruppe.
void gruppeAnlegen(const QString& dir, const QString& gruppe, const QString& memoGruppe) {
    records::leereTabellenAnlegen(dir);
    std::vector<QVariantMap> saetze;
    for (int i = 1; i <= Saetze; ++i)
        saetze.push_back(
            {{QStringLiteral("NAME"), QStringLiteral("%1 %2").arg(gruppe).arg(Saetze + 1 - i, 2)},
             {QStringLiteral("VORNAME"), QStringLiteral("V%1").arg(i)},
             {QStringLiteral("LISTNAME"), QStringLiteral("%1 %2").arg(gruppe).arg(i)},
             {QStringLiteral("STARTNUM"), i},
             {QStringLiteral("MEMO1"), memo(memoGruppe, i)}});
    testutil::datensaetzeAnhaengen(QDir(dir).filePath(records::TeilnehmerDatei), saetze);
    testutil::dateiSchreiben(QDir(dir).filePath(records::IniDateiName),
                             "[Wettkampf]\r\nTitel=" + gruppe.toLatin1() + "\r\n");
}

// Every file of `von` into `nach` as it is, without the programs' code (and without QFile::copy's
// sync, which makes a busy disk slow).
void kopieren(const QString& von, const QString& nach) {
    for (const QString& e : QDir(von).entryList(QDir::Files | QDir::Hidden))
        testutil::dateiSchreiben(QDir(nach).filePath(e), testutil::dateiInhalt(QDir(von).filePath(e)));
}

// The participants in dir as the programs read them, in the NAME order: "Alt" or "Neu" when every
// record and memo is that group's and the order holds all of them, else what is wrong.
QString gruppeIn(const QString& dir) {
    try {
        tbl::Table t;
        t.setFileName(QDir(dir).filePath(records::TeilnehmerDatei));
        t.open(tbl::OpenMode::ReadOnly);
        t.setIndexName(QStringLiteral("NAME"));
        QString gruppe;
        QString vorher;
        int n = 0;
        for (t.first(); !t.eof(); t.next(), ++n) {
            const QString name = t.field(QStringLiteral("NAME")).asString();
            const int nummer = t.field(QStringLiteral("STARTNUM")).asInteger();
            if (gruppe.isEmpty()) gruppe = name.left(3);
            if (name.left(3) != gruppe || t.field(QStringLiteral("MEMO1")).asString() != memo(gruppe, nummer))
                return QStringLiteral("gemischt bei Startnummer %1: %2").arg(nummer).arg(name);
            if (name < vorher) return QStringLiteral("NAME-Ordnung falsch bei ") + name;
            vorher = name;
        }
        if (n != Saetze) return QStringLiteral("%1 Datensätze").arg(n);
        return gruppe;
    } catch (const std::exception& e) {
        return QStringLiteral("Fehler: ") + plat::grund(e);
    }
}

// What an operation may not leave behind once the next start has run: hidden files and the
// repair's work folders.
QStringList reste(const QString& dir) {
    QStringList r = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    r = r.filter(QRegularExpression(QStringLiteral("^\\.")));
    r += QDir(dir).entryList({QStringLiteral("TeilnehmerReparatur-*")}, QDir::Dirs | QDir::Hidden);
    return r;
}

// The file operations of a replacement, counted: right before the n-th rename, unlink or sync the
// process kills itself, as a kill -9 or a power cut would end it there. Syncs are counted but not
// made: a kill loses nothing the kernel already holds, and the test stays fast.
text::Dateizugriff toetendBei(int n) {
    static int zaehler;
    zaehler = 0;
    const auto schritt = [n] {
        if (++zaehler == n) ::raise(SIGKILL);
    };
    text::Dateizugriff io = text::Dateizugriff::system();
    io.rename = [schritt, echt = io.rename](const char* von, const char* nach) {
        schritt();
        return echt(von, nach);
    };
    io.unlink = [schritt, echt = io.unlink](const char* pfad) {
        schritt();
        return echt(pfad);
    };
    io.fdatasync = [schritt](int) {
        schritt();
        return 0;
    };
    io.fsync = [schritt](int) {
        schritt();
        return 0;
    };
    return io;
}

// The system calls without syncs: what is tested is what a kill leaves, which the kernel holds
// whether synced or not, and a sync can take long on a busy disk.
text::Dateizugriff ohneSync() {
    text::Dateizugriff io = text::Dateizugriff::system();
    io.fdatasync = [](int) { return 0; };
    io.fsync = [](int) { return 0; };
    return io;
}

// The start of QuorvelPro in dir, without windows: its messages; the tables are closed again.
// tabellenOffen: whether both tables are expected to open.
plat::Meldungen managerStartMit(const QString& dir, bool tabellenOffen) {
    const QString vorher = QDir::currentPath();
    QDir::setCurrent(dir);
    plat::Meldungen m;
    {
        TDM dm;
        dm.setDateizugriff(ohneSync());
        m = dm.DataModuleCreate();
        EXPECT_EQ(dm.TabellenFehler, !tabellenOffen);
        for (plat::Meldung& z : dm.TabellenSchliessen())
            m.push_back(z);
    }
    QDir::setCurrent(vorher);
    return m;
}

plat::Meldungen managerStart(const QString& dir) {
    return managerStartMit(dir, true);
}

// The line the start said about the interrupted group, or "" when it said none.
QString gruppenzeile(const plat::Meldungen& m, const QString& was) {
    for (const plat::Meldung& z : m)
        if (z.text.startsWith(was)) return z.text;
    return QString();
}

struct Ablauf {
    // Prepares the directories of one run (old group in place) and names the directory checked.
    std::function<QString(const QTemporaryDir& wurzel)> vorbereiten;
    std::function<void(const QString& dir, const text::Dateizugriff& io)> operation;
    std::function<plat::Meldungen(const QString& dir)> start;
    QString was; // the settling's line begins so
};

// Runs the operation killed before each of its steps in turn, then the start, and hands what the
// start left and said to pruefen; *schritte gets the number of steps of a whole run.
void ueberAlleSchritte(
    const Ablauf& a,
    const std::function<void(const QString& dir, const QString& zeile, const plat::Meldungen& m)>& pruefen,
    int* schritte) {
    for (int n = 1;; ++n) {
        SCOPED_TRACE("kill before step " + std::to_string(n));
        QTemporaryDir wurzel(wurzelMuster());
        const QString dir = a.vorbereiten(wurzel);
        const pid_t kind = fork();
        ASSERT_GE(kind, 0);
        if (kind == 0) {
            try {
                a.operation(dir, toetendBei(n));
            } catch (...) {
                _exit(3);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(kind, &status, 0), kind);
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
            *schritte = n - 1;
            return; // ran through: every step has been killed once
        }
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        const plat::Meldungen m = a.start(dir);
        pruefen(dir, gruppenzeile(m, a.was), m);
        EXPECT_TRUE(reste(dir).isEmpty()) << "left after the start: " << reste(dir).join(' ').toStdString();
        if (::testing::Test::HasFailure()) return;
        ASSERT_LT(n, 200) << "the operation never ends";
    }
}

class GruppeKill : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(alt()) && QDir().mkpath(neu()));
        gruppeAnlegen(alt(), QStringLiteral("Alt"), QStringLiteral("Alt"));
        gruppeAnlegen(neu(), QStringLiteral("Neu"), QStringLiteral("Neu"));
        ASSERT_EQ(gruppeIn(alt()), QStringLiteral("Alt"));
        ASSERT_EQ(gruppeIn(neu()), QStringLiteral("Neu"));
        // The check tells a mix: the new table file with the old memo file, or the other way.
        for (const auto& [dbf, dbt] : {std::pair{neu(), alt()}, std::pair{alt(), neu()}}) {
            QTemporaryDir gemischt(wurzelMuster());
            kopieren(dbf, gemischt.path());
            testutil::dateiSchreiben(
                gemischt.filePath(QStringLiteral("Teilnehmer.DBT")),
                testutil::dateiInhalt(QDir(dbt).filePath(QStringLiteral("Teilnehmer.DBT"))));
            const QString g = gruppeIn(gemischt.path());
            ASSERT_TRUE(g.startsWith(QLatin1String("gemischt")) || g.startsWith(QLatin1String("Fehler")))
                << g.toStdString();
        }
    }
    QString alt() const { return vorlagen.filePath(QStringLiteral("alt")); }
    QString neu() const { return vorlagen.filePath(QStringLiteral("neu")); }

    // A copy or replacement of the new group onto the old: after every kill the start leaves one
    // group whole, and says which when it settled one.
    void kopieTesten(const Ablauf& a) {
        int gefunden[2] = {0, 0};
        int schritte = 0;
        ueberAlleSchritte(
            a,
            [&](const QString& dir, const QString& zeile, const plat::Meldungen& m) {
                const QString g = gruppeIn(dir);
                ASSERT_TRUE(g == QLatin1String("Alt") || g == QLatin1String("Neu")) << g.toStdString();
                ++gefunden[g == QLatin1String("Neu")];
                if (zeile.isEmpty()) return;
                EXPECT_EQ(zeile,
                          a.was + (g == QLatin1String("Neu")
                                       ? QStringLiteral(" wurde abgeschlossen.")
                                       : QStringLiteral(" wurde zurückgenommen; die vorherigen Dateien "
                                                        "gelten wieder.")));
                for (const plat::Meldung& z : m)
                    EXPECT_NE(z.art, plat::Meldung::Art::Fehler) << z.text.toStdString();
            },
            &schritte);
        EXPECT_GT(schritte, 15);
        // Kills before the marker leave the old group, kills after it the new one.
        EXPECT_GT(gefunden[0], 0);
        EXPECT_GT(gefunden[1], 0);
    }

    // Runs the station's update from quelle into dir in a child killed right before its n-th step,
    // for n = 1, 2, ... until dir is as `bis` wants it; before each further try dir gets the old
    // group back.
    void abbrechenBis(const QString& dir, const QString& quelle, const std::function<bool()>& bis) {
        for (int n = 1;; ++n) {
            ASSERT_LT(n, 100) << "never so far";
            const pid_t kind = fork();
            ASSERT_GE(kind, 0);
            if (kind == 0) {
                datenbankkopie::ersetzen(QDir(quelle).filePath(QStringLiteral("Teilnehmer.DBF")), dir,
                                         toetendBei(n));
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(kind, &status, 0), kind);
            ASSERT_TRUE(WIFSIGNALED(status));
            if (bis()) return;
            for (const QString& e : QDir(dir).entryList(QDir::Files | QDir::Hidden))
                QFile::remove(QDir(dir).filePath(e));
            kopieren(alt(), dir);
        }
    }

    QTemporaryDir vorlagen{wurzelMuster()};
};

TEST_F(GruppeKill, DatenbankKopierenUndDerStartDesNachmelderechners) {
    kopieTesten({[this](const QTemporaryDir& w) {
                     for (const char* d : {"daten", "ziel"})
                         EXPECT_TRUE(QDir().mkpath(w.filePath(QLatin1String(d))));
                     kopieren(neu(), w.filePath(QStringLiteral("daten")));
                     kopieren(alt(), w.filePath(QStringLiteral("ziel")));
                     return w.filePath(QStringLiteral("ziel"));
                 },
                 [](const QString& ziel, const text::Dateizugriff& io) {
                     datenbankkopie::kopieren(QFileInfo(ziel).dir().filePath(QStringLiteral("daten")), ziel,
                                              io);
                 },
                 managerStart, QStringLiteral("Eine unterbrochene Kopie der Teilnehmertabelle")});
}

TEST_F(GruppeKill, DatenbankAktualisierenUndDerStartDerZeiterfassung) {
    kopieTesten({[this](const QTemporaryDir& w) {
                     for (const char* d : {"quelle", "station"})
                         EXPECT_TRUE(QDir().mkpath(w.filePath(QLatin1String(d))));
                     kopieren(neu(), w.filePath(QStringLiteral("quelle")));
                     kopieren(alt(), w.filePath(QStringLiteral("station")));
                     return w.filePath(QStringLiteral("station"));
                 },
                 [](const QString& station, const text::Dateizugriff& io) {
                     datenbankkopie::ersetzen(
                         QFileInfo(station).dir().filePath(QStringLiteral("quelle/Teilnehmer.DBF")), station,
                         io);
                 },
                 [](const QString& station) { return erfassung::startAufraeumen(station); },
                 QStringLiteral("Eine unterbrochene Aktualisierung der Teilnehmertabelle")});
}

// The repair copies the records into a new group that holds the same values. The live memo file
// is laid out differently: every memo was written once with another text and then rewritten, so
// its first blocks hold the old texts, and a record read against the other group's memo file finds
// another text or none.
TEST_F(GruppeKill, ReparaturUndDerNaechsteStart) {
    QDir(alt()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(alt()));
    gruppeAnlegen(alt(), QStringLiteral("Alt"), QStringLiteral("Vorher"));
    {
        tbl::Table t;
        t.setFileName(QDir(alt()).filePath(records::TeilnehmerDatei));
        t.open(tbl::OpenMode::Exclusive);
        for (t.first(); !t.eof(); t.next()) {
            tbl::EditGuard satz(t);
            t.field(QStringLiteral("MEMO1"))
                .setAsString(memo(QStringLiteral("Alt"), t.field(QStringLiteral("STARTNUM")).asInteger()));
            satz.commit();
        }
        t.close();
    }
    ASSERT_EQ(gruppeIn(alt()), QStringLiteral("Alt"));

    bool abgeschlossen = false;
    int schritte = 0;
    const QString was = QStringLiteral("Eine unterbrochene Reparatur der Teilnehmertabelle");
    ueberAlleSchritte(
        {[this](const QTemporaryDir& w) {
             kopieren(alt(), w.path());
             return w.path();
         },
         [](const QString& dir, const text::Dateizugriff& io) {
             QDir::setCurrent(dir);
             TDM dm;
             dm.setDateizugriff(ohneSync());
             dm.Table1->setFileAccess(ohneSync());
             dm.Table2->setFileAccess(ohneSync());
             if (!dm.DataModuleCreate().empty() || dm.TabellenFehler) _exit(4);
             dm.setDateizugriff(io);
             dm.TeilnehmerReparieren();
             dm.TabellenSchliessen();
         },
         managerStart, was},
        [&](const QString& dir, const QString& zeile, const plat::Meldungen&) {
            EXPECT_EQ(gruppeIn(dir), QStringLiteral("Alt"));
            // Its new files are whole before the marker names them: a kill after
            // the marker always ends in the repaired group.
            EXPECT_TRUE(zeile.isEmpty() || zeile == was + QStringLiteral(" wurde abgeschlossen."))
                << zeile.toStdString();
            abgeschlossen |= !zeile.isEmpty();
        },
        &schritte);
    EXPECT_GT(schritte, 15);
    EXPECT_TRUE(abgeschlossen);
}

// The start of QuorvelPro removes the temporary files that killed writes of its tables and its
// settings left (a close's streamed index: .neu~, .neu1~, ...), by their exact names only. While a
// group's marker is pending (here its replacement holds the lock: it is at work), the marker and
// the old files it keeps aside stay.
TEST_F(GruppeKill, DerStartEntferntTemporaereDateienAberNichtWasEineMarkeBraucht) {
    QTemporaryDir w(wurzelMuster());
    kopieren(alt(), w.path());
    const QString dir = w.path();
    const auto versteckte = [&dir] {
        return QDir(dir).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden, QDir::Name);
    };
    for (const char* n :
         {".Teilnehmer.MDX.neu~", ".Teilnehmer.MDX.neu1~", ".Teilnehmer.MDX.neu2~", ".Teilnehmer.DBT.neu~",
          ".Kategorien.DBF.neu3~", ".Quorvel.INI.neu~", ".Notiz.txt.neu~", ".Teilnehmer.MDX.neuer~"})
        testutil::dateiSchreiben(QDir(dir).filePath(QLatin1String(n)), QByteArray(5000, 'x'));
    EXPECT_TRUE(managerStart(dir).empty());
    EXPECT_EQ(gruppeIn(dir), QStringLiteral("Alt"));
    EXPECT_EQ(versteckte(),
              (QStringList{QStringLiteral(".Notiz.txt.neu~"), QStringLiteral(".Teilnehmer.MDX.neuer~")}));

    // A station replacement killed after its three files went in, before it removed the old ones.
    const QString quelle = w.filePath(QStringLiteral("quelle"));
    ASSERT_TRUE(QDir().mkpath(quelle));
    kopieren(neu(), quelle);
    const QString marke = QDir(dir).filePath(QStringLiteral(".Teilnehmer.DBF.gruppe~"));
    const QStringList alte{QStringLiteral(".Teilnehmer.DBF.alt~"), QStringLiteral(".Teilnehmer.DBT.alt~"),
                           QStringLiteral(".Teilnehmer.MDX.alt~")};
    abbrechenBis(dir, quelle, [&] {
        return QFile::exists(marke) && versteckte().contains(alte.last()) &&
               versteckte().filter(QStringLiteral(".neu~")).isEmpty();
    });
    for (const char* n : {".Teilnehmer.MDX.neu4~", ".Notiz.txt.neu~", ".Teilnehmer.MDX.neuer~"})
        testutil::dateiSchreiben(QDir(dir).filePath(QLatin1String(n)), "x");
    {
        const int fd = ::open(QFile::encodeName(marke).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        // The participant table stays closed while its group is being replaced, and the start
        // says why; nothing the marker names is touched.
        const plat::Meldungen m = managerStartMit(dir, false);
        EXPECT_TRUE(gruppenzeile(m, QStringLiteral("Eine unterbrochene")).isEmpty());
        EXPECT_FALSE(gruppenzeile(m, QStringLiteral("Die Dateien der Tabelle Teilnehmer werden gerade "
                                                    "ersetzt"))
                         .isEmpty());
        for (const QString& a : alte)
            EXPECT_TRUE(versteckte().contains(a))
                << a.toStdString() << " in " << versteckte().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(QFile::exists(marke));
        ::close(fd);
    }
    // Untouched meanwhile, the new files are what the marker names: the group is completed.
    EXPECT_EQ(gruppenzeile(managerStart(dir), QStringLiteral("Eine unterbrochene")),
              QStringLiteral("Eine unterbrochene Aktualisierung der Teilnehmertabelle wurde abgeschlossen."));
    EXPECT_EQ(gruppeIn(dir), QStringLiteral("Neu"));
    EXPECT_EQ(versteckte(),
              (QStringList{QStringLiteral(".Notiz.txt.neu~"), QStringLiteral(".Teilnehmer.MDX.neuer~")}));
}

// A later update into the same directory settles what a killed one left before it copies, and says
// so before its own message.
TEST_F(GruppeKill, EineSpaetereAktualisierungSchliesstZuerstAb) {
    QTemporaryDir w(wurzelMuster());
    const QString dir = w.filePath(QStringLiteral("station")), quelle = w.filePath(QStringLiteral("quelle"));
    ASSERT_TRUE(QDir().mkpath(dir) && QDir().mkpath(quelle));
    kopieren(alt(), dir);
    kopieren(neu(), quelle);
    // Killed between the renames: the table file is new, the memo file moved aside.
    abbrechenBis(dir, quelle, [&] {
        return QFile::exists(QDir(dir).filePath(QStringLiteral(".Teilnehmer.DBT.alt~"))) &&
               !QFile::exists(QDir(dir).filePath(QStringLiteral("Teilnehmer.DBT")));
    });
    EXPECT_EQ(
        datenbankkopie::ersetzen(QDir(quelle).filePath(QStringLiteral("Teilnehmer.DBF")), dir),
        (plat::Meldungen{
            {plat::Meldung::Art::Information,
             QStringLiteral("Eine unterbrochene Aktualisierung der Teilnehmertabelle wurde abgeschlossen.")},
            {plat::Meldung::Art::Information,
             QStringLiteral("Die Datenbank mit den Teilnehmern wurde ersetzt.")},
            {plat::Meldung::Art::Information,
             QStringLiteral("Die Datenbank mit den Kategorien wurde ersetzt.")}}));
    EXPECT_EQ(gruppeIn(dir), QStringLiteral("Neu"));
    EXPECT_TRUE(reste(dir).isEmpty()) << reste(dir).join(QLatin1Char(' ')).toStdString();
}

} // namespace
