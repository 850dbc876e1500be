// A late-registration import killed at a random moment: the participant table opens again, holds
// every participant whose save had returned, and its five indexes are in order and complete.
#include "database/laufdatamodul.h"
#include "database/records.h"
#include "manager/registration/nachmeldungen.h"
#include "platform/text/cp1252.h"
#include "tests/common/tabellen.h"

#include <QRandomGenerator>

#include <csignal>
#include <cstdio>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child saves 4000 numbers of four bytes at most, 16000 bytes, which fits the usual 64 KiB
// Linux pipe, so it does not block while the parent sleeps.
constexpr int Vorhanden = 2000;
constexpr int Spaete = 4000;

// The export bytes are built once, the tables anew for each round. Lines with k % 8 == 0 name the
// participant k / 2, a multiple of 4, and those are the ones stored with number 0: k = 8 gives
// Alt00004. A whole import thus takes over 500 and adds 3500.
class NachmeldungenKillTest : public testutil::DatenverzeichnisTest {
protected:
    void SetUp() override {
        DatenverzeichnisTest::SetUp();
        tabellenFuellen();
        std::vector<nachmeldung::Zeile> zeilen;
        for (int k = 0; k < Spaete; ++k) {
            nachmeldung::Zeile z;
            // Stored numbers end at 1999, so 10000 and up meets no holder, and each number stands
            // for exactly one line.
            z.startnummer = 10000 + k;
            // Every eighth takes over a registered participant without number.
            z.name = k % 8 == 0 && k / 2 < Vorhanden ? QString("Alt%1").arg(k / 2, 5, 10, QChar('0'))
                                                     : QString("Neu%1").arg(k, 5, 10, QChar('0'));
            z.vorname = "Eva";
            z.jahrgang = "80";
            // Only 37 clubs for 4000 lines: the VEREIN index gets long runs of equal clubs, which
            // the name parts of its key must put in order.
            z.verein = QString("Verein %1").arg(k % 37);
            zeilen.push_back(z);
        }
        m_datei = nachmeldung::schreiben(zeilen);
    }

    // Fresh tables for every round: a round that imported everything leaves nothing to do.
    void tabellenFuellen() {
        tabellenAnlegen();
        std::vector<QVariantMap> saetze;
        for (int i = 0; i < Vorhanden; ++i) {
            const QString n = QString("Alt%1").arg(i, 5, 10, QChar('0'));
            saetze.push_back({{"NAME", n},
                              {"VORNAME", "Eva"},
                              {"LISTNAME", n + " Eva"},
                              {"JAHRGANG", "80"},
                              {"STARTNUM", i % 4 == 0 ? 0 : i},
                              {"VEREIN", "Club"},
                              {"LAUFWERT", 0.999999}});
        }
        testutil::datensaetzeAnhaengen(pfad("Teilnehmer.DBF"), saetze);
    }
    QByteArray m_datei;
};

// Child: imports with the data module's record rules and tells the parent every number whose
// save has returned.
[[noreturn]] void importierenBisGetoetet(const QByteArray& datei, int fd) {
    // No exception may leave the child, or it would go on running the parent's tests. For the same
    // reason it ends with _exit, which runs no exit handlers inherited from the parent.
    try {
        TDM dm;
        dm.DataModuleCreate();
        // The handler already set is kept and runs first; a number goes into the pipe only after
        // it has returned.
        const auto flush = dm.TableTeilnehmer->afterPost;
        dm.TableTeilnehmer->afterPost = [&](tbl::Table& t) {
            flush(t);
            const int n = int(dm.TableTeilnehmerSTARTNUM.asInteger());
            if (::write(fd, &n, sizeof n) != sizeof n) ::_exit(5);
        };
        nachmeldung::importieren(dm, nachmeldung::lesen(datei));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "import: %s\n", e.what());
    }
    ::close(fd); // the import has ended by itself: the parent stops waiting for more
    ::pause();
    ::_exit(4);
}

} // namespace

TEST_F(NachmeldungenKillTest, GetoetetBleibtJedesGespeicherteUndDieIndexeStimmen) {
    for (int runde = 0; runde < 3; ++runde) {
        SCOPED_TRACE(runde);
        if (runde > 0) tabellenFuellen();
        int fds[2];
        // Made before the fork so that both sides share it. The parent must close its own write
        // end, otherwise the later reading would never see the end of the pipe.
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            importierenBisGetoetet(m_datei, fds[1]);
        }
        // A failed fork gives -1, and kill with -1 would signal every process the user may signal.
        ASSERT_GT(pid, 0);
        ::close(fds[1]);
        std::set<int> gespeichert;
        int n;
        // Blocks until the first save is reported, so the random wait of up to 40 ms starts with
        // the import under way, not with the opening of the tables.
        if (::read(fds[0], &n, sizeof n) == sizeof n) gespeichert.insert(n);
        ::usleep(useconds_t(QRandomGenerator::global()->bounded(40000)));
        ::kill(pid, SIGKILL);
        int status;
        ::waitpid(pid, &status, 0);
        // What was written before the kill stays readable. A save whose number did not get into
        // the pipe is not asked for later, so the check goes one way only.
        while (::read(fds[0], &n, sizeof n) == sizeof n)
            gespeichert.insert(n);
        ::close(fds[0]);
        ASSERT_FALSE(gespeichert.empty()) << "the import got nothing done";

        TDM dm;
        ASSERT_TRUE(dm.DataModuleCreate().empty()) << "the table opens again";
        tbl::Table& t = *dm.TableTeilnehmer;
        t.setIndexName("");
        std::set<int> da;
        for (t.first(); !t.eof(); t.next())
            da.insert(int(dm.TableTeilnehmerSTARTNUM.asInteger()));
        for (const int s : gespeichert)
            EXPECT_TRUE(da.count(s)) << "number " << s << " was saved before the kill";
        const int anzahl = t.recordCount();
        // A lower bound, since a take-over adds no record and the kill may come at any line.
        EXPECT_GE(anzahl, Vorhanden);
        // Every index lists every record once, in the order of its key.
        for (const char* tag : {"NAME", "LISTNAME", "STARTNUM", "VEREIN", "LAUFWERT"}) {
            SCOPED_TRACE(tag);
            t.setIndexName(tag);
            int gezaehlt = 0;
            // The count alone would miss a record listed twice in place of another; the distinct
            // bookmarks show it.
            std::set<tbl::Bookmark> gesehen;
            QByteArray vorher;
            double vorherZahl = -1e300;
            for (t.first(); !t.eof(); t.next()) {
                ++gezaehlt;
                gesehen.insert(t.bookmark());
                if (QByteArray(tag) == "STARTNUM" || QByteArray(tag) == "LAUFWERT") {
                    const double z = t.field(tag).asFloat();
                    // Equal neighbours are allowed: many numbers are 0, and the prepared records
                    // share one LAUFWERT.
                    EXPECT_LE(vorherZahl, z);
                    vorherZahl = z;
                } else {
                    // Rebuilds the text keys with their padding to 25. Without it "Verein 10"
                    // followed by a name would sort before "Verein 1" followed by a name, as "0"
                    // comes before "N".
                    const QString schluessel = QByteArray(tag) == "NAME"
                                                   ? dm.TableTeilnehmerNAME.asString().leftJustified(25) +
                                                         dm.TableTeilnehmerVORNAME.asString()
                                               : QByteArray(tag) == "VEREIN"
                                                   ? dm.TableTeilnehmerVEREIN.asString().leftJustified(25) +
                                                         dm.TableTeilnehmerNAME.asString().leftJustified(25) +
                                                         dm.TableTeilnehmerVORNAME.asString()
                                                   : dm.TableTeilnehmerLISTNAME.asString();
                    // Compared as code page bytes, not by the rules of a language.
                    const QByteArray k = text::toCp1252(schluessel);
                    EXPECT_LE(vorher, k);
                    vorher = k;
                }
            }
            EXPECT_EQ(gezaehlt, anzahl);
            EXPECT_EQ(int(gesehen.size()), anzahl);
        }
        t.close();
    }
}
