// One station per data directory: a second process is refused while the first holds the directory,
// whatever path names it, and gets it once the first has ended, even when that one was killed.
#include "capture/stationssperre.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using erfassung::Stationssperre;

namespace {

TEST(Stationssperre, ASecondProcessIsRefusedUntilTheFirstHasEnded) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString verzeichnis = dir.filePath(QStringLiteral("daten"));
    ASSERT_TRUE(QDir().mkpath(verzeichnis));
    const QString andererName = dir.filePath(QStringLiteral("verweis"));
    ASSERT_TRUE(QFile::link(verzeichnis, andererName));

    int bereit[2];
    ASSERT_EQ(::pipe(bereit), 0);
    const pid_t erste = ::fork();
    ASSERT_GE(erste, 0);
    if (erste == 0) {
        // The first station: takes the directory, says so, and holds it until it is killed.
        ::close(bereit[0]);
        Stationssperre s;
        const char ok = s.sperren(verzeichnis) == Stationssperre::Ergebnis::Gesperrt ? '1' : '0';
        if (::write(bereit[1], &ok, 1) != 1) _exit(2);
        for (;;)
            ::pause();
    }
    ::close(bereit[1]);
    char ok = 0;
    ASSERT_EQ(::read(bereit[0], &ok, 1), 1);
    ::close(bereit[0]);
    ASSERT_EQ(ok, '1');

    for (const QString& name : {verzeichnis, andererName}) {
        SCOPED_TRACE(name.toStdString());
        Stationssperre zweite;
        EXPECT_EQ(zweite.sperren(name), Stationssperre::Ergebnis::Belegt);
        EXPECT_TRUE(zweite.meldung().startsWith(QStringLiteral("Im Verzeichnis ")));
        EXPECT_TRUE(zweite.meldung().contains(QStringLiteral("läuft bereits eine Zeiterfassung")))
            << zweite.meldung().toStdString();
    }

    ::kill(erste, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(erste, &status, 0), erste);
    Stationssperre danach;
    EXPECT_EQ(danach.sperren(andererName), Stationssperre::Ergebnis::Gesperrt)
        << "a killed station leaves no lock";
    // Within one process, too, a second lock on the same directory is refused.
    Stationssperre nochEine;
    EXPECT_EQ(nochEine.sperren(verzeichnis), Stationssperre::Ergebnis::Belegt);
}

} // namespace
