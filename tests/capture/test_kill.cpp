// Kill test: the capture code runs in a child process, takes finishes from a pipe and acknowledges
// each one after its command returned; the child is killed with SIGKILL at random moments and
// started again. Every acknowledged finish must be in Laufzeiten.tx$, in order, exactly once, and
// the file must hold nothing but whole finish lines.
#include "capture/zeitspeicher.h"
#include "tests/capture/helfer.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child: one station on `verzeichnis`, finishes from `ein`, acknowledgements to `aus`.
[[noreturn]] void station(const QString& verzeichnis, int ein, int aus) {
    erfassung::Zeitspeicher z(verzeichnis);
    if (!z.starten(erfassung::jetzt()).isEmpty()) _exit(3);
    std::string zeile;
    char c;
    while (::read(ein, &c, 1) == 1) {
        if (c != '\n') {
            zeile.push_back(c);
            continue;
        }
        if (!z.einlaufSchreiben(QString::fromStdString(zeile), erfassung::jetzt())) _exit(4);
        zeile.push_back('\n');
        if (::write(aus, zeile.data(), zeile.size()) != static_cast<ssize_t>(zeile.size())) _exit(5);
        zeile.clear();
    }
    _exit(0);
}

TEST(Kill, EveryAcknowledgedFinishIsOnDiskInOrderExactlyOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 zufall(seed);
    std::uniform_int_distribution<int> wartezeit(0, 40000); // microseconds until the kill

    int naechste = 1;
    std::set<int> bestaetigt;
    int letzteBestaetigte = 0;
    for (int runde = 0; runde < 12; ++runde) {
        int hin[2], zurueck[2];
        ASSERT_EQ(::pipe(hin), 0);
        ASSERT_EQ(::pipe(zurueck), 0);
        const pid_t kind = ::fork();
        ASSERT_GE(kind, 0);
        if (kind == 0) {
            ::close(hin[1]);
            ::close(zurueck[0]);
            station(dir.path(), hin[0], zurueck[1]);
        }
        ::close(hin[0]);
        ::close(zurueck[1]);
        // More finishes than the child can write before the kill; the pipe holds them all.
        std::string alle;
        for (int i = 0; i < 1500; ++i)
            alle += std::to_string(naechste++) + "\n";
        ASSERT_EQ(::write(hin[1], alle.data(), alle.size()), static_cast<ssize_t>(alle.size()));
        // The kill falls at a random moment after the first acknowledgement, so that a loaded
        // machine, which may start the child late, still kills it in the middle of its work.
        std::string quittungen;
        char puffer[4096];
        ssize_t r = ::read(zurueck[0], puffer, sizeof puffer);
        if (r > 0) quittungen.append(puffer, static_cast<std::size_t>(r));
        ::usleep(static_cast<useconds_t>(wartezeit(zufall)));
        ::kill(kind, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(kind, &status, 0), kind);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "the child failed on its own with " << WEXITSTATUS(status);
        ::close(hin[1]);
        while ((r = ::read(zurueck[0], puffer, sizeof puffer)) > 0)
            quittungen.append(puffer, static_cast<std::size_t>(r));
        ::close(zurueck[0]);
        for (const QString& q :
             QString::fromStdString(quittungen).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const int n = q.toInt();
            ASSERT_GT(n, letzteBestaetigte) << "acknowledged out of order";
            letzteBestaetigte = n;
            bestaetigt.insert(n);
        }
    }

    const QByteArray inhalt = testutil::dateiInhalt(dir.filePath(QStringLiteral("Laufzeiten.tx$")));
    ASSERT_TRUE(inhalt.isEmpty() || inhalt.endsWith("\r\n"));
    const QRegularExpression form(QStringLiteral("^(\\d+);\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d$"));
    int vorige = 0;
    std::set<int> imFile;
    for (const QString& zeile :
         QString::fromLatin1(inhalt).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const auto m = form.match(zeile);
        ASSERT_TRUE(m.hasMatch()) << "not a whole finish line: " << zeile.toStdString();
        const int n = m.captured(1).toInt();
        ASSERT_GT(n, vorige) << "out of order or twice: " << n;
        ASSERT_LT(n, naechste) << "never sent: " << n;
        vorige = n;
        imFile.insert(n);
    }
    for (const int n : bestaetigt)
        ASSERT_TRUE(imFile.count(n)) << "acknowledged finish " << n << " is missing";
    // The test only means something when kills fell between acknowledged finishes.
    EXPECT_GT(bestaetigt.size(), 12u);
    RecordProperty("acknowledged", static_cast<int>(bestaetigt.size()));
    RecordProperty("on_disk", static_cast<int>(imFile.size()));
}

} // namespace
