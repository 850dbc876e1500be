// The capture station's memory without widgets: start lines and the start table, the reload at
// start-up, the start lookup of a finish, the run-time text, the export and the emptying.
#include "capture/zeitspeicher.h"
#include "tests/capture/helfer.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <unistd.h>

using erfassung::DatumZeit;
using erfassung::Zeitspeicher;
using testhelfer::dz;
using testutil::dateiInhalt;

namespace {

// Gives each test its own temporary data directory, removed again when the fixture is destroyed,
// so no file or backup passes from one test to the next.
class ZeitspeicherTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Only builds the path and creates nothing. Tests use it both to lay files down before the
    // station starts and to read them back afterwards.
    QString datei(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The milliseconds are not zero, so that a field lost or padded wrongly shows in the expected
    // text 09:30:00:125.
    const DatumZeit heute0930 = dz(2024, 5, 18, 9, 30, 0, 125);
};

TEST(Hilfen, IntegerConversionOfTypedNumbers) {
    // An empty `wert` marks a text that must be refused, which is not the same as a text that
    // yields 0.
    struct Fall {
        const char* text;
        std::optional<int> wert;
    };
    // Leading blanks, a sign and leading zeros are accepted, while a trailing blank, a lone sign
    // or a letter refuses the whole text. 2147483647 is the largest int, so one more must be
    // refused rather than wrapped. The smallest int is written as -2147483647 - 1 because
    // 2147483648 alone does not fit an int before the minus is applied.
    for (const Fall& f :
         {Fall{"23", 23}, Fall{"007", 7}, Fall{"0", 0}, Fall{"-5", -5}, Fall{"+3", 3}, Fall{"  12", 12},
          Fall{"12 ", std::nullopt}, Fall{"", std::nullopt}, Fall{"-", std::nullopt},
          Fall{"1a", std::nullopt}, Fall{"abc", std::nullopt}, Fall{"2147483647", 2147483647},
          Fall{"2147483648", std::nullopt}, Fall{"-2147483648", -2147483647 - 1}}) {
        EXPECT_EQ(erfassung::ganzzahl(QString::fromLatin1(f.text)), f.wert) << f.text;
    }
    // The number comes back without its leading zeros. A text that is no number gives an empty
    // string, and since Qt compares null and empty strings as equal, either passes here.
    EXPECT_EQ(erfassung::nummerText(QStringLiteral("007")), QStringLiteral("7"));
    EXPECT_EQ(erfassung::nummerText(QStringLiteral("x7")), QString());
}

TEST(Hilfen, RunTimeTextShowsAFinishBeforeItsStartAsNegative) {
    // Times are counted in days, so one millisecond is 1/86400000 (24 x 60 x 60 x 1000).
    const double ms = 1.0 / 86400000.0;
    // 41 x 60000 + 12345 = 2472345 ms, which is 41 minutes, 12 seconds and 345 ms.
    EXPECT_EQ(erfassung::laufzeitText((41 * 60000 + 12345) * ms), QStringLiteral("00:41:12:345"));
    EXPECT_EQ(erfassung::laufzeitText(0), QStringLiteral("00:00:00:000"));
    // The sign stands once before the whole text, and the fields show the absolute value: 60005 ms
    // is one minute and 5 ms.
    EXPECT_EQ(erfassung::laufzeitText(-(60000 + 5) * ms), QStringLiteral("-00:01:00:005"));
    // The date is part of each time, so a run over midnight needs no special case: 23:50 to 00:10
    // on the next day is 20 minutes.
    EXPECT_EQ(erfassung::laufzeitText(dz(2024, 5, 19, 0, 10, 0, 0) - dz(2024, 5, 18, 23, 50, 0, 0)),
              QStringLiteral("00:20:00:000"));
    EXPECT_EQ(erfassung::laufzeitText(1.0 + 3600000 * ms), QStringLiteral("01:00:00:000"))
        << "whole days not shown";
    // A damaged time far from the race (found by fuzzing) gives its part of a day, no overflow.
    EXPECT_EQ(erfassung::laufzeitText(1e300), QStringLiteral("00:00:00:000"));
    // At 1e15 a double still holds halves, so half a day remains and shows as 12 hours with its
    // sign. At 1e300 no fraction is left, hence the zero above.
    EXPECT_EQ(erfassung::laufzeitText(-1e15 - 0.5), QStringLiteral("-12:00:00:000"));
    // Converting NaN to an integer is undefined in C++, so it has to be caught before the fields
    // are worked out.
    EXPECT_EQ(erfassung::laufzeitText(std::nan("")), QStringLiteral("00:00:00:000"));
}

// The backup's name on a German system: a comma before the five decimals; a point elsewhere.
TEST(Hilfen, DayNumberHasFiveDecimalsAndTheLocaleSeparator) {
    // The default locale belongs to the whole process. It is put back before the checks, so later
    // tests see the old one whatever the result here.
    const QLocale vorher;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // 18 May 2024 is day 45430 counted from 30 December 1899. Noon adds half a day (,50000) and
    // 18:00 three quarters (.75000).
    const QString deutsch = erfassung::tagesnummer(dz(2024, 5, 18, 12, 0, 0, 0));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString englisch = erfassung::tagesnummer(dz(2024, 5, 18, 18, 0, 0, 0));
    QLocale::setDefault(vorher);
    EXPECT_EQ(deutsch, QStringLiteral("45430,50000"));
    EXPECT_EQ(englisch, QStringLiteral("45430.75000"));
}

TEST(Hilfen, ListSplitting) {
    // Empty parts are dropped wherever they stand, so a doubled, leading or trailing slash makes
    // no entry, and an empty text gives an empty list rather than one empty item.
    EXPECT_EQ(erfassung::listeTeilen(QStringLiteral("A//D")), QStringList({"A", "D"}));
    EXPECT_EQ(erfassung::listeTeilen(QStringLiteral("/A")), QStringList({"A"}));
    EXPECT_EQ(erfassung::listeTeilen(QStringLiteral("A/")), QStringList({"A"}));
    EXPECT_EQ(erfassung::listeTeilen(QString()), QStringList());
}

TEST_F(ZeitspeicherTest, StartUpCreatesBothFilesEmpty) {
    Zeitspeicher z(dir.path());
    // The returned list holds the messages about trouble met at start-up; empty means there was
    // nothing to report.
    EXPECT_TRUE(z.starten(heute0930).isEmpty());
    EXPECT_EQ(dateiInhalt(datei("Laufzeiten.tx$")), QByteArray());
    EXPECT_EQ(dateiInhalt(datei("Startzeiten.tx$")), QByteArray());
    EXPECT_EQ(z.AnzahlStarts(), 0);
}

TEST_F(ZeitspeicherTest, TakeOverWritesCategoryLineFirstToBothFilesAndStoresValidItems) {
    Zeitspeicher z(dir.path());
    z.starten(heute0930);
    z.startsignalUebernehmen(heute0930, QStringLiteral("A/D"), QStringLiteral("23/56"));
    // The lines keep the text as typed, but the table takes only the valid items: ABCD and 123456
    // are written to both files and not stored.
    z.startsignalUebernehmen(dz(2024, 5, 18, 9, 31, 12, 4), QStringLiteral("A//D/ABCD"),
                             QStringLiteral("123456/7"));
    // Neither this call nor the one with two empty texts may leave a line or an entry.
    z.startsignalUebernehmen(heute0930, QStringLiteral("INVALID"), QStringLiteral("INVALID"));
    z.startsignalUebernehmen(heute0930, QString(), QString());
    const QByteArray erwartet = "Startzeit;09:30:00:125;Kategorie A/D\r\n"
                                "Startzeit;09:30:00:125;Teilnehmer 23/56\r\n"
                                "Startzeit;09:31:12:004;Kategorie A//D/ABCD\r\n"
                                "Startzeit;09:31:12:004;Teilnehmer 123456/7\r\n";
    EXPECT_EQ(dateiInhalt(datei("Laufzeiten.tx$")), erwartet);
    EXPECT_EQ(dateiInhalt(datei("Startzeiten.tx$")), erwartet);
    // Two categories and two numbers from the first call, then A, D and 7 from the second: 2 + 2 +
    // 2 + 1 = 7.
    ASSERT_EQ(z.AnzahlStarts(), 7);
    const QStringList kategorien = {"A", "D", "", "", "A", "D", ""};
    const QStringList nummern = {"", "", "23", "56", "", "", "7"};
    // The start table counts from 1, the expected lists from 0. An entry has either a category or
    // a number, and the other field stays empty.
    for (int i = 1; i <= 7; ++i) {
        EXPECT_EQ(z.Startspeicher(i).Kategorie, kategorien[i - 1]) << i;
        EXPECT_EQ(z.Startspeicher(i).Startnummer, nummern[i - 1]) << i;
    }
    // Compared exactly, because the table keeps the time it was given and does not read it back
    // from the written text.
    EXPECT_EQ(z.Startspeicher(1).Startzeit, heute0930);
}

TEST_F(ZeitspeicherTest, FullStartTableStoresNoMoreButStillWritesTheLines) {
    Zeitspeicher z(dir.path());
    z.starten(heute0930);
    QStringList viele;
    for (int i = 1; i <= 100; ++i)
        viele.append(QString::number(i));
    // 100 calls with 100 numbers each offer 10000 entries. That fills the table only while
    // MaxStarts is no larger, so raising the constant beyond it means raising these loops too.
    for (int k = 0; k < 100; ++k)
        z.startsignalUebernehmen(heute0930, QString(), viele.join(QLatin1Char('/')));
    ASSERT_EQ(z.AnzahlStarts(), Zeitspeicher::MaxStarts);
    z.startsignalUebernehmen(heute0930, QStringLiteral("Z"), QString());
    EXPECT_EQ(z.AnzahlStarts(), Zeitspeicher::MaxStarts);
    EXPECT_TRUE(dateiInhalt(datei("Startzeiten.tx$")).endsWith("Startzeit;09:30:00:125;Kategorie Z\r\n"));
}

TEST_F(ZeitspeicherTest, ReloadRebuildsTheTableAndDatesEachStartBeforeTheRestart) {
    // Five entries come out of this: A, D, 023, 56 and B. Blank lines and the foreign line are
    // skipped without a message, the line with xx is reported, and the items 123456 and ABCD are
    // dropped as they are on take-over.
    testutil::dateiSchreiben(datei("Startzeiten.tx$"), "Startzeit;09:30:00:125;Kategorie A//D\r\n"
                                                       "\r\n"
                                                       "  \r\n"
                                                       "irgendwas anderes\r\n"
                                                       "Startzeit;09:31:12:004;Teilnehmer 023/123456/56\r\n"
                                                       "Startzeit;xx:31:12:004;Teilnehmer 99\r\n"
                                                       "Startzeit;23:50:00:000;Kategorie ABCD/B\r\n");
    // The file holds times of day without a date, so the restart time passed to `starten` decides
    // which day each start belongs to.
    const DatumZeit neustart = dz(2024, 5, 18, 10, 0, 0, 0);
    Zeitspeicher z(dir.path());
    const QStringList fehler = z.starten(neustart);
    ASSERT_EQ(fehler.size(), 1) << "the line without a valid time is reported";
    EXPECT_TRUE(fehler[0].contains(QStringLiteral("xx:31:12:004"))) << fehler[0].toStdString();
    ASSERT_EQ(z.AnzahlStarts(), 5);
    EXPECT_EQ(z.Startspeicher(1).Kategorie, QStringLiteral("A"));
    EXPECT_EQ(z.Startspeicher(2).Kategorie, QStringLiteral("D"));
    // The leading zero survives the reload as text; numbers are compared by value only when a
    // start is looked up.
    EXPECT_EQ(z.Startspeicher(3).Startnummer, QStringLiteral("023"));
    EXPECT_EQ(z.Startspeicher(4).Startnummer, QStringLiteral("56"));
    EXPECT_EQ(z.Startspeicher(5).Kategorie, QStringLiteral("B"));
    // The time comes back from text with whole milliseconds, so it is compared with a tolerance of
    // 0.6 ms and not exactly.
    EXPECT_NEAR(z.Startspeicher(1).Startzeit, heute0930, 0.6 / 86400000.0);
    // 23:50 was not yet reached today at 10:00: it was yesterday evening.
    EXPECT_NEAR(z.Startspeicher(5).Startzeit, dz(2024, 5, 17, 23, 50, 0, 0), 1e-9);

    // The file stays open for appending after the reload.
    z.startsignalUebernehmen(neustart, QStringLiteral("C"), QString());
    // The old last line before the new one shows that the reload neither emptied the file nor
    // wrote over its end.
    EXPECT_TRUE(dateiInhalt(datei("Startzeiten.tx$"))
                    .endsWith("Kategorie ABCD/B\r\nStartzeit;10:00:00:000;Kategorie C\r\n"));
}

// A start-time file whose read fails after a good open (here the process's own memory, which
// refuses every read at its start) is reported at the start-up: starts missing without a word
// would give wrong run times.
TEST_F(ZeitspeicherTest, StartTimesThatCannotBeReadAreReported) {
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), datei("Startzeiten.tx$")));
    Zeitspeicher z(dir.path());
    const QStringList fehler = z.starten(heute0930);
    // Exactly one message must name this file; filtering lets other start-up messages stand beside
    // it.
    EXPECT_TRUE(fehler.filter(QStringLiteral("Startzeiten.tx$ kann nicht gelesen werden")).size() == 1)
        << fehler.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(z.AnzahlStarts(), 0);
}

TEST_F(ZeitspeicherTest, StartOfAFinishComparesNumbersAsNumbersAndPrefersTheOwnStart) {
    Zeitspeicher z(dir.path());
    z.starten(heute0930);
    const DatumZeit t1 = dz(2024, 5, 18, 9, 0, 0, 0), t2 = dz(2024, 5, 18, 9, 10, 0, 0),
                    t3 = dz(2024, 5, 18, 9, 20, 0, 0);
    // After the three calls the table holds H and 023 at t1, H at t2, and 7 and 0023 at t3.
    z.startsignalUebernehmen(t1, QStringLiteral("H"), QStringLiteral("023"));
    z.startsignalUebernehmen(t2, QStringLiteral("H"), QString());
    z.startsignalUebernehmen(t3, QString(), QStringLiteral("7/0023"));
    EXPECT_EQ(z.startFuer(23, QString()), t3) << "\"023\" and \"0023\" are 23; the later entry counts";
    EXPECT_EQ(z.startFuer(7, QStringLiteral("H")), t3) << "the own start goes before the category's";
    EXPECT_EQ(z.startFuer(8, QStringLiteral("h")), t2) << "category codes ignore letter case; latest counts";
    // Participant entries have an empty category themselves. Matching empty against empty would
    // give this finisher the start of 7 or 0023; 0.0 means that no start was found.
    EXPECT_EQ(z.startFuer(8, QString()), 0.0) << "an empty category matches no participant entry";
    EXPECT_EQ(z.startFuer(8, QStringLiteral("X")), 0.0);
}

TEST_F(ZeitspeicherTest, ExportCopiesToTargetAndBackupThenEmptiesTheWorkingFile) {
    Zeitspeicher z(dir.path());
    z.starten(heute0930);
    z.startsignalUebernehmen(heute0930, QStringLiteral("A"), QString());
    z.einlaufSchreiben(QStringLiteral("23"), dz(2024, 5, 18, 10, 2, 45, 830));
    const QByteArray erster = "Startzeit;09:30:00:125;Kategorie A\r\n23;10:02:45:830\r\n";
    QTemporaryDir ziele;
    const DatumZeit mittag = dz(2024, 5, 18, 12, 0, 0, 0);
    const auto e = z.exportieren(ziele.filePath(QStringLiteral("Lauf1.txt")), mittag);
    ASSERT_TRUE(e.ok) << e.fehler.toStdString();
    EXPECT_EQ(dateiInhalt(ziele.filePath(QStringLiteral("Lauf1.txt"))), erster);
    // The separator comes from the default locale, as in the backup's name itself, so the test
    // holds under any locale. Noon gives the decimals 50000.
    const QString backup =
        QStringLiteral("BACKUP_45430") + QLocale().decimalPoint() + QStringLiteral("50000_Lauf1.txt");
    EXPECT_EQ(e.backup, dir.filePath(backup));
    EXPECT_EQ(dateiInhalt(dir.filePath(backup)), erster);
    EXPECT_EQ(dateiInhalt(datei("Laufzeiten.tx$")), QByteArray());
    // Only the run-time file is emptied. The start lines stay, since finishes after the export
    // still need their starts, also after a restart.
    EXPECT_EQ(dateiInhalt(datei("Startzeiten.tx$")), QByteArray("Startzeit;09:30:00:125;Kategorie A\r\n"));

    // A finish without a number is still written, with nothing before the semicolon. The second
    // export then holds this line alone, because the first one emptied the working file.
    z.einlaufSchreiben(QString(), dz(2024, 5, 18, 12, 5, 0, 0));
    ASSERT_TRUE(z.exportieren(ziele.filePath(QStringLiteral("Lauf2.txt")), mittag).ok);
    EXPECT_EQ(dateiInhalt(ziele.filePath(QStringLiteral("Lauf2.txt"))), QByteArray(";12:05:00:000\r\n"));
}

// An export killed midway (kill -9, power loss) leaves its temporary copies beside the target and
// the backup, and maybe the old target moved aside with no new one in; the next export to the same
// target removes the copies and puts the old target back before it replaces it, and touches no
// name the export never makes.
TEST_F(ZeitspeicherTest, ExportRemovesWhatAKilledExportLeft) {
    Zeitspeicher z(dir.path());
    z.starten(heute0930);
    z.einlaufSchreiben(QStringLiteral("5"), heute0930);
    QTemporaryDir ziele;
    const QString ziel = ziele.filePath(QStringLiteral("Lauf.txt"));
    // The name depends on the time, so this must be the same time as the one given to
    // `exportieren` below; otherwise the leftover would belong to another backup.
    const QString backup = QFileInfo(z.backupPfad(QStringLiteral("Lauf.txt"), heute0930)).fileName();
    const auto rest = [](const QString& pfad) {
        QFile f(pfad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("5;09:30");
    };
    // The two .neu names are unfinished copies and .alt~ is an old target moved aside. The name
    // with .neuer~ only resembles them and must survive.
    for (const char* n : {".Lauf.txt.neu~", ".Lauf.txt.neu1~", ".Lauf.txt.alt~", ".Lauf.txt.neuer~"})
        rest(ziele.filePath(QString::fromLatin1(n)));
    rest(dir.filePath(QLatin1Char('.') + backup + QStringLiteral(".neu~")));

    ASSERT_TRUE(z.exportieren(ziel, heute0930).ok);
    // Names that begin with a dot are hidden on Unix and would be missing from the list without
    // QDir::Hidden.
    QStringList uebrig = QDir(ziele.path()).entryList(QDir::Files | QDir::Hidden);
    uebrig.sort();
    EXPECT_EQ(uebrig, (QStringList{QStringLiteral(".Lauf.txt.neuer~"), QStringLiteral("Lauf.txt")}));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QLatin1Char('.') + backup + QStringLiteral(".neu~"))));
    EXPECT_EQ(dateiInhalt(ziel), QByteArray("5;09:30:00:125\r\n"));
}

// The station's start settles what a killed export left of its backups in the data directory: the
// copies go, and a backup moved aside with no new one in comes back. Other hidden files stay.
TEST_F(ZeitspeicherTest, StartSettlesWhatAKilledExportLeftOfItsBackups) {
    const auto schreiben = [this](const char* name, const QByteArray& inhalt) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(inhalt);
    };
    // The first backup has both a half copy and its old file, so the old file returns under its
    // proper name. The second has only a half copy, so nothing comes back. The last name is not a
    // backup's and stays.
    schreiben(".BACKUP_1_Lauf.txt.neu~", "halb");
    schreiben(".BACKUP_1_Lauf.txt.alt~", "5;09:30:00:125\r\n");
    schreiben(".BACKUP_2_Lauf.txt.neu1~", "halb");
    schreiben(".Notiz.txt.neu~", "fremd");
    Zeitspeicher::exportResteAufraeumen(dir.path());
    QStringList uebrig = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    uebrig.sort();
    EXPECT_EQ(uebrig, (QStringList{QStringLiteral(".Notiz.txt.neu~"), QStringLiteral("BACKUP_1_Lauf.txt")}));
    EXPECT_EQ(dateiInhalt(dir.filePath(QStringLiteral("BACKUP_1_Lauf.txt"))),
              QByteArray("5;09:30:00:125\r\n"));
}

TEST_F(ZeitspeicherTest, FailedExportCopyLeavesTheWorkingFileUntouched) {
    Zeitspeicher z(dir.path());
    z.starten(heute0930);
    z.einlaufSchreiben(QStringLiteral("5"), heute0930);
    // The directory fehlt does not exist, so the copy to the target cannot be made.
    const auto e = z.exportieren(dir.filePath(QStringLiteral("fehlt/Lauf.txt")), heute0930);
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.fehler.contains(QStringLiteral("kann nicht nach"))) << e.fehler.toStdString();
    EXPECT_EQ(dateiInhalt(datei("Laufzeiten.tx$")), QByteArray("5;09:30:00:125\r\n"));
    // After the failed export the station must still be able to append to the same file.
    z.einlaufSchreiben(QStringLiteral("6"), heute0930);
    EXPECT_EQ(dateiInhalt(datei("Laufzeiten.tx$")), QByteArray("5;09:30:00:125\r\n6;09:30:00:125\r\n"));
}

TEST_F(ZeitspeicherTest, ExportIsRefusedWhileLinesWaitInMemory) {
    Zeitspeicher z(dir.path());
    z.starten(heute0930);
    bool voll = true;
    // Replaces the write and sync calls of the run-time file only. The flag is captured by
    // reference, so the test can fill and free the disk while the station is running.
    z.Laufzeiten().setZugriff({[&voll](int fd, const void* d, size_t n) -> ssize_t {
                                   if (voll) {
                                       errno = ENOSPC;
                                       return -1;
                                   }
                                   return ::write(fd, d, n);
                               },
                               [](int fd) { return ::fdatasync(fd); }});
    // False means that the line is not on disk yet; it is kept in memory and counted by `wartend`.
    EXPECT_FALSE(z.einlaufSchreiben(QStringLiteral("5"), heute0930));
    EXPECT_EQ(z.wartend(), 1);
    const auto e = z.exportieren(dir.filePath(QStringLiteral("Lauf.txt")), heute0930);
    EXPECT_FALSE(e.ok);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Lauf.txt"))));
    voll = false;
    // No retry is called in between, so the export itself has to bring the waiting line into the
    // file; the copy must contain it.
    ASSERT_TRUE(z.exportieren(dir.filePath(QStringLiteral("Lauf.txt")), heute0930).ok);
    EXPECT_EQ(dateiInhalt(dir.filePath(QStringLiteral("Lauf.txt"))), QByteArray("5;09:30:00:125\r\n"));
}

TEST_F(ZeitspeicherTest, EmptyingKeepsABackupOfUnexportedLinesFirst) {
    Zeitspeicher z(dir.path());
    z.starten(heute0930);
    z.startsignalUebernehmen(heute0930, QStringLiteral("A"), QString());
    z.einlaufSchreiben(QStringLiteral("5"), heute0930);
    const DatumZeit mittag = dz(2024, 5, 18, 12, 0, 0, 0);
    const QString backup = z.backupPfad(QStringLiteral("Laufzeiten.txt"), mittag);

    // A backup that cannot be made empties nothing.
    ASSERT_TRUE(QDir().mkpath(backup + QStringLiteral("/belegt")));
    auto e = z.initialisieren(mittag);
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(dateiInhalt(datei("Laufzeiten.tx$")),
              QByteArray("Startzeit;09:30:00:125;Kategorie A\r\n5;09:30:00:125\r\n"));
    // The start table has to survive the refusal as well, not only the file.
    EXPECT_EQ(z.AnzahlStarts(), 1);
    ASSERT_TRUE(QDir(backup).removeRecursively());

    // The same time gives the same backup name, now free. Once the backup is made, both files and
    // the start table are emptied together.
    e = z.initialisieren(mittag);
    ASSERT_TRUE(e.ok) << e.fehler.toStdString();
    EXPECT_EQ(e.backup, backup);
    EXPECT_EQ(dateiInhalt(backup), QByteArray("Startzeit;09:30:00:125;Kategorie A\r\n5;09:30:00:125\r\n"));
    EXPECT_EQ(dateiInhalt(datei("Laufzeiten.tx$")), QByteArray());
    EXPECT_EQ(dateiInhalt(datei("Startzeiten.tx$")), QByteArray());
    EXPECT_EQ(z.AnzahlStarts(), 0);

    // Nothing unexported: no backup.
    e = z.initialisieren(dz(2024, 5, 18, 13, 0, 0, 0));
    ASSERT_TRUE(e.ok);
    EXPECT_TRUE(e.backup.isEmpty());
}

TEST_F(ZeitspeicherTest, FileNamesIgnoreLetterCase) {
    testutil::dateiSchreiben(datei("LAUFZEITEN.TX$"), "1;08:00:00:000\r\n");
    Zeitspeicher z(dir.path());
    z.starten(heute0930);
    z.einlaufSchreiben(QStringLiteral("2"), heute0930);
    EXPECT_EQ(dateiInhalt(datei("LAUFZEITEN.TX$")), QByteArray("1;08:00:00:000\r\n2;09:30:00:125\r\n"));
    // A second file in the usual spelling would split the lines of one race over two files. The
    // check needs a file system that tells upper from lower case.
    EXPECT_FALSE(QFileInfo::exists(datei("Laufzeiten.tx$")));
}

} // namespace
