// The time files' write discipline: every line synced, failed lines kept and retried in order,
// never torn and never twice.
#include "capture/zeitdatei.h"
#include "tests/capture/helfer.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <unistd.h>

using erfassung::DateiZugriff;
using erfassung::ZeitDatei;
using testutil::dateiInhalt;

namespace {

// A file system that fails on command: `fehlschlaege` further write() calls fail with ENOSPC,
// optionally after writing `teilweise` bytes of the first one; `nullen` further write() calls take
// nothing and return 0; `syncFehler` fdatasync() calls fail.
struct Stoerung {
    int fehlschlaege = 0;
    qsizetype teilweise = 0;
    int nullen = 0;
    int syncFehler = 0;
    int writes = 0;
    int syncs = 0;

    DateiZugriff zugriff() {
        return {[this](int fd, const void* data, size_t n) -> ssize_t {
                    ++writes;
                    if (nullen > 0) {
                        --nullen;
                        return 0;
                    }
                    if (fehlschlaege > 0) {
                        --fehlschlaege;
                        if (teilweise > 0) {
                            const size_t k = static_cast<size_t>(teilweise);
                            teilweise = 0;
                            return ::write(fd, data, std::min(k, n));
                        }
                        errno = ENOSPC;
                        return -1;
                    }
                    return ::write(fd, data, n);
                },
                [this](int fd) {
                    ++syncs;
                    if (syncFehler > 0) {
                        --syncFehler;
                        errno = EIO;
                        return -1;
                    }
                    return ::fdatasync(fd);
                }};
    }
};

class ZeitDateiTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString pfad() const { return dir.filePath(QStringLiteral("Laufzeiten.tx$")); }
};

TEST_F(ZeitDateiTest, LinesAreAppendedInWindows1252WithCrLfAndSynced) {
    testutil::dateiSchreiben(pfad(), "Startzeit;09:30:00:125;Kategorie A/D\r\n");
    Stoerung s;
    ZeitDatei d(pfad());
    d.setZugriff(s.zugriff());
    ASSERT_TRUE(d.oeffnen());
    EXPECT_TRUE(d.schreiben(QStringLiteral("23;10:02:45:830")));
    EXPECT_TRUE(d.schreiben(QStringLiteral("Startzeit;10:03:00:000;Kategorie Ä")));
    EXPECT_EQ(dateiInhalt(pfad()), QByteArray("Startzeit;09:30:00:125;Kategorie A/D\r\n23;10:02:45:830\r\n"
                                              "Startzeit;10:03:00:000;Kategorie \xC4\r\n"));
    EXPECT_EQ(s.syncs, 2) << "every line is synced on its own";
    EXPECT_EQ(s.writes, 2) << "one write per line";
}

TEST_F(ZeitDateiTest, MissingFileIsCreatedEmpty) {
    ZeitDatei d(pfad());
    ASSERT_TRUE(d.oeffnen());
    EXPECT_TRUE(QFileInfo::exists(pfad()));
    EXPECT_EQ(dateiInhalt(pfad()), QByteArray());
}

// A failed write, a write that stops half-way, a write that takes nothing (a full medium, never an
// endless loop) and a failed sync: each time the line stays in memory, later lines queue behind it,
// and the retry puts everything on disk in order, each line once.
TEST_F(ZeitDateiTest, FailedLinesWaitInOrderAndReachTheDiskExactlyOnce) {
    struct Fall {
        const char* name;
        int fehlschlaege;
        qsizetype teilweise;
        int nullen;
        int syncFehler;
        const char* grund;
    };
    for (const Fall& fall : {Fall{"write fails", 1, 0, 0, 0, "Der Datenträger ist voll."},
                             Fall{"write stops half-way", 2, 5, 0, 0, "Der Datenträger ist voll."},
                             Fall{"write takes nothing", 0, 0, 1, 0, "Der Datenträger ist voll."},
                             Fall{"sync fails", 0, 0, 0, 1, "Fehler des Betriebssystems"}}) {
        SCOPED_TRACE(fall.name);
        QFile::remove(pfad());
        Stoerung s;
        ZeitDatei d(pfad());
        d.setZugriff(s.zugriff());
        ASSERT_TRUE(d.oeffnen());
        ASSERT_TRUE(d.schreiben(QStringLiteral("1;10:00:00:000")));
        s.fehlschlaege = fall.fehlschlaege;
        s.teilweise = fall.teilweise;
        s.nullen = fall.nullen;
        s.syncFehler = fall.syncFehler;
        EXPECT_FALSE(d.schreiben(QStringLiteral("2;10:00:01:000")));
        EXPECT_EQ(d.wartend(), 1);
        EXPECT_TRUE(d.fehler().startsWith(QStringLiteral("Laufzeiten.tx$ kann nicht")))
            << d.fehler().toStdString();
        EXPECT_TRUE(d.fehler().contains(QString::fromUtf8(fall.grund))) << d.fehler().toStdString();
        // While the disk still refuses, a later line must not overtake the waiting one.
        s.fehlschlaege = 1;
        EXPECT_FALSE(d.schreiben(QStringLiteral("3;10:00:02:000")));
        EXPECT_EQ(d.wartend(), 2);
        EXPECT_EQ(d.wartendeBytes(), QByteArray("2;10:00:01:000\r\n3;10:00:02:000\r\n"));
        EXPECT_TRUE(d.nachholen());
        EXPECT_EQ(d.wartend(), 0);
        EXPECT_TRUE(d.fehler().isEmpty());
        EXPECT_TRUE(d.schreiben(QStringLiteral("4;10:00:03:000")));
        EXPECT_EQ(dateiInhalt(pfad()),
                  QByteArray("1;10:00:00:000\r\n2;10:00:01:000\r\n3;10:00:02:000\r\n4;10:00:03:000\r\n"));
    }
}

TEST_F(ZeitDateiTest, UnopenableFileKeepsLinesUntilItCanBeOpened) {
    const QString sub = dir.filePath(QStringLiteral("stick"));
    ZeitDatei d(sub + QStringLiteral("/Laufzeiten.tx$"));
    EXPECT_FALSE(d.oeffnen());
    EXPECT_FALSE(d.schreiben(QStringLiteral("7;11:00:00:000")));
    EXPECT_EQ(d.wartend(), 1);
    ASSERT_TRUE(QDir().mkpath(sub));
    EXPECT_TRUE(d.nachholen());
    EXPECT_EQ(dateiInhalt(sub + QStringLiteral("/Laufzeiten.tx$")), QByteArray("7;11:00:00:000\r\n"));
}

// During a race something outside deletes the file, puts another in its place or cuts it. The
// station notices it after its next line or at its next check, and the file then holds every line
// since it was last emptied (those from before the start included), in order and each once. A file
// found in its place is kept aside, never overwritten; a part of the station's own file is not.
TEST_F(ZeitDateiTest, FileChangedFromOutsideGetsEveryLineBackInOrderOnce) {
    const auto ersetzen = [this](const QByteArray& inhalt) {
        const QString neu = dir.filePath(QStringLiteral("neu.txt"));
        testutil::dateiSchreiben(neu, inhalt);
        ASSERT_TRUE(::rename(QFile::encodeName(neu).constData(), QFile::encodeName(pfad()).constData()) == 0);
    };
    struct Fall {
        const char* name;
        std::function<void()> aendern;
        const char* vorfall;
        QByteArray beiseite; // what the file put in its place held, when it must be kept
    };
    const std::vector<Fall> faelle = {
        {"deleted", [&] { ASSERT_TRUE(QFile::remove(pfad())); }, "gelöscht", {}},
        {"renamed away",
         [&] { ASSERT_TRUE(QFile::rename(pfad(), dir.filePath(QStringLiteral("weg.txt")))); },
         "gelöscht",
         {}},
        {"replaced by another file", [&] { ersetzen("fremd;12:00:00:000\r\n"); },
         "durch eine andere Datei ersetzt", "fremd;12:00:00:000\r\n"},
        {"deleted and made again empty",
         [&] { ersetzen(QByteArray()); },
         "durch eine andere Datei ersetzt",
         {}},
        {"cut to a part of itself",
         [&] { ASSERT_TRUE(::truncate(QFile::encodeName(pfad()).constData(), 20) == 0); },
         "von aussen gekürzt",
         {}},
        {"overwritten in place", [&] { testutil::dateiSchreiben(pfad(), "x\r\n"); }, "von aussen gekürzt",
         "x\r\n"},
    };
    for (const Fall& fall : faelle) {
        for (const bool durchPruefen : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << fall.name
                         << (durchPruefen ? ", noticed by the check" : ", noticed by the next line"));
            for (const QString& f : QDir(dir.path()).entryList(QDir::Files))
                QFile::remove(dir.filePath(f));
            testutil::dateiSchreiben(pfad(), "0;09:00:00:000\r\n");
            ZeitDatei d(pfad(), QStringLiteral("seit dem letzten Export"));
            ASSERT_TRUE(d.oeffnen());
            ASSERT_TRUE(d.schreiben(QStringLiteral("1;10:00:00:000")));
            ASSERT_TRUE(d.schreiben(QStringLiteral("2;10:00:01:000")));
            const QByteArray bisher("0;09:00:00:000\r\n1;10:00:00:000\r\n2;10:00:01:000\r\n");
            fall.aendern();
            EXPECT_TRUE(d.vorfall().isEmpty());
            if (durchPruefen) {
                ASSERT_TRUE(d.pruefen());
                EXPECT_EQ(dateiInhalt(pfad()), bisher);
            }
            ASSERT_TRUE(d.schreiben(QStringLiteral("3;10:00:02:000")));
            ASSERT_TRUE(d.schreiben(QStringLiteral("4;10:00:03:000")));
            EXPECT_EQ(dateiInhalt(pfad()), bisher + "3;10:00:02:000\r\n4;10:00:03:000\r\n");
            EXPECT_TRUE(d.vorfall().startsWith(QStringLiteral("Laufzeiten.tx$ wurde während des Laufs ")) &&
                        d.vorfall().contains(QString::fromUtf8(fall.vorfall)))
                << d.vorfall().toStdString();
            EXPECT_TRUE(
                d.vorfall().contains(QStringLiteral("Alle 3 Zeile(n) seit dem letzten Export wurden wieder "
                                                    "hineingeschrieben")))
                << d.vorfall().toStdString();
            const QStringList beiseite =
                QDir(dir.path()).entryList({QStringLiteral("Laufzeiten_ersetzt_*.txt")}, QDir::Files);
            if (fall.beiseite.isEmpty()) {
                EXPECT_TRUE(beiseite.isEmpty()) << beiseite.join(QLatin1Char(' ')).toStdString();
            } else {
                ASSERT_EQ(beiseite.size(), 1);
                EXPECT_EQ(dateiInhalt(dir.filePath(beiseite.first())), fall.beiseite);
                EXPECT_TRUE(d.vorfall().contains(beiseite.first()));
            }
            // A file moved away keeps what it held: no line of the station goes after it.
            if (QFileInfo::exists(dir.filePath(QStringLiteral("weg.txt")))) {
                EXPECT_EQ(dateiInhalt(dir.filePath(QStringLiteral("weg.txt"))), bisher);
            }
            d.vorfallQuittieren();
            EXPECT_TRUE(d.vorfall().isEmpty());
            // Emptied by the export: from then on only the new lines count.
            ASSERT_TRUE(d.leeren());
            ASSERT_TRUE(d.schreiben(QStringLiteral("5;10:00:04:000")));
            ASSERT_TRUE(QFile::remove(pfad()));
            ASSERT_TRUE(d.pruefen());
            EXPECT_EQ(dateiInhalt(pfad()), QByteArray("5;10:00:04:000\r\n"));
        }
    }
}

// The file cannot be written back at once (here a line that the disk refuses right after the
// deletion): the lines wait in memory, and the retry writes the old content and then them.
TEST_F(ZeitDateiTest, FileDeletedWhileTheDiskRefusesComesBackWithTheRetry) {
    Stoerung s;
    ZeitDatei d(pfad());
    d.setZugriff(s.zugriff());
    ASSERT_TRUE(d.oeffnen());
    ASSERT_TRUE(d.schreiben(QStringLiteral("1;10:00:00:000")));
    s.fehlschlaege = 1;
    EXPECT_FALSE(d.schreiben(QStringLiteral("2;10:00:01:000")));
    ASSERT_TRUE(QFile::remove(pfad()));
    EXPECT_TRUE(d.nachholen());
    EXPECT_TRUE(d.schreiben(QStringLiteral("3;10:00:02:000")));
    EXPECT_EQ(dateiInhalt(pfad()), QByteArray("1;10:00:00:000\r\n2;10:00:01:000\r\n3;10:00:02:000\r\n"));
    EXPECT_TRUE(d.vorfall().contains(QStringLiteral("gelöscht")));
}

TEST_F(ZeitDateiTest, TornLastLineIsEndedBeforeTheNextLine) {
    testutil::dateiSchreiben(pfad(), "23;10:02:45:830\r\n24;10:0");
    ZeitDatei d(pfad());
    ASSERT_TRUE(d.oeffnen());
    ASSERT_TRUE(d.schreiben(QStringLiteral("25;10:05:00:000")));
    ASSERT_TRUE(d.schreiben(QStringLiteral("26;10:06:00:000")));
    EXPECT_EQ(dateiInhalt(pfad()),
              QByteArray("23;10:02:45:830\r\n24;10:0\r\n25;10:05:00:000\r\n26;10:06:00:000\r\n"));
}

TEST_F(ZeitDateiTest, EmptyingDropsContentAndWaitingLines) {
    Stoerung s;
    ZeitDatei d(pfad());
    d.setZugriff(s.zugriff());
    ASSERT_TRUE(d.oeffnen());
    ASSERT_TRUE(d.schreiben(QStringLiteral("1;10:00:00:000")));
    s.fehlschlaege = 1;
    ASSERT_FALSE(d.schreiben(QStringLiteral("2;10:00:01:000")));
    ASSERT_TRUE(d.leeren());
    EXPECT_EQ(d.wartend(), 0);
    EXPECT_EQ(dateiInhalt(pfad()), QByteArray());
    ASSERT_TRUE(d.schreiben(QStringLiteral("3;10:00:02:000")));
    EXPECT_EQ(dateiInhalt(pfad()), QByteArray("3;10:00:02:000\r\n"));
}

} // namespace
