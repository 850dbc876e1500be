// The group replacement's settling of a marker left pending (here by a replacement whose every way
// back was refused): completed when every new file is whole, put back when one is not; left alone
// while its replacement is at work or when it cannot be read; and whatever it names kept by every
// clean-up until then. Also the one write loop of both programs.
#include "platform/table/fileaccess.h"
#include "platform/table/table.h"
#include "platform/text/dateigruppe.h"
#include "tests/common/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using testutil::dateiInhalt;
using testutil::dateiSchreiben;

QStringList eintraege(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

const QString Was = QStringLiteral("Eine unterbrochene Kopie der Probe");

// Three targets a, b, c with old content, copied over from new sources. The copy of b fails to go
// in after a went in and b went aside, and every way back is refused too: the marker stays, with
// a new, b missing (its old and new file beside it), c old.
class OffeneGruppe : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::pair<QString, QString>> dateien;
        for (const char* n : {"a", "b", "c"}) {
            dateiSchreiben(quelle.filePath(QLatin1String(n)),
                           QByteArray("neu ") + n + QByteArray(3000, n[0]));
            dateiSchreiben(ziel(n), QByteArray("alt ") + n);
            dateien.emplace_back(quelle.filePath(QLatin1String(n)), ziel(n));
        }
        text::Dateizugriff io = text::Dateizugriff::system();
        io.rename = [echt = io.rename](const char* von, const char* nach) {
            const QByteArray v(von), z(nach);
            if ((z.endsWith("/b") && v.endsWith(".neu~")) || v.endsWith(".alt~")) return errno = EIO, -1;
            return echt(von, nach);
        };
        QString fehler;
        bool offen = false;
        ASSERT_FALSE(text::copyFilesAtomically(dateien, &fehler, io, Was, &offen));
        ASSERT_TRUE(offen);
        EXPECT_TRUE(fehler.contains(QStringLiteral("Der nächste Start stellt sie zurück.")))
            << fehler.toStdString();
        ASSERT_EQ(eintraege(dir.path()),
                  (QStringList{QStringLiteral(".a.alt~"), QStringLiteral(".a.gruppe~"),
                               QStringLiteral(".b.alt~"), QStringLiteral(".b.neu~"),
                               QStringLiteral(".c.neu~"), QStringLiteral("a"), QStringLiteral("c")}));
    }
    QString ziel(const char* n) const { return dir.filePath(QLatin1String(n)); }
    // "neu" or "alt" for each of a, b, c ("-" when missing).
    QString stand() const {
        QString s;
        for (const char* n : {"a", "b", "c"})
            s += QFile::exists(ziel(n)) ? QString::fromLatin1(dateiInhalt(ziel(n)).left(3))
                                        : QStringLiteral("-");
        return s;
    }

    QTemporaryDir quelle, dir;
};

TEST_F(OffeneGruppe, WirdAbgeschlossenWennJedeNeueDateiGanzIst) {
    // While pending, nothing it names is cleaned up, and the same copy is refused.
    const QStringList vorher = eintraege(dir.path());
    text::unterbrocheneKopieAufraeumen(dir.path(),
                                       {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    for (const char* n : {"a", "b", "c"})
        text::temporaereDateienEntfernen(ziel(n));
    EXPECT_EQ(eintraege(dir.path()), vorher);
    QString fehler;
    EXPECT_FALSE(text::copyFileAtomically(quelle.filePath(QStringLiteral("c")), ziel("c"), &fehler));
    EXPECT_TRUE(fehler.contains(QStringLiteral("noch nicht abgeschlossen"))) << fehler.toStdString();
    fehler.clear();
    EXPECT_FALSE(text::copyFilesAtomically({{quelle.filePath(QStringLiteral("a")), ziel("a")},
                                            {quelle.filePath(QStringLiteral("b")), ziel("b")}},
                                           &fehler));
    EXPECT_TRUE(fehler.contains(QStringLiteral("noch nicht abgeschlossen"))) << fehler.toStdString();
    EXPECT_EQ(eintraege(dir.path()), vorher);

    EXPECT_EQ(
        text::gruppenAbschliessen(dir.path()),
        (plat::Meldungen{{plat::Meldung::Art::Information, Was + QStringLiteral(" wurde abgeschlossen.")}}));
    EXPECT_EQ(stand(), QStringLiteral("neuneuneu"));
    EXPECT_EQ(eintraege(dir.path()),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_TRUE(text::gruppenAbschliessen(dir.path()).empty());
}

// A new file that is not whole (cut short, changed, or gone with the work folder that held it):
// every old file comes back, the new ones go.
TEST_F(OffeneGruppe, WirdZurueckgenommenWennEineNeueDateiNichtGanzIst) {
    const std::pair<const char*, std::function<void(const QString&)>> schaeden[] = {
        {"cut short", [](const QString& p) { QFile(p).resize(100); }},
        {"same size, other bytes",
         [](const QString& p) { dateiSchreiben(p, dateiInhalt(p).replace(3000, 1, "x")); }},
        {"gone", [](const QString& p) { QFile::remove(p); }},
    };
    for (const auto& [wie, schaden] : schaeden) {
        SCOPED_TRACE(wie);
        if (!QFile::exists(dir.filePath(QStringLiteral(".a.gruppe~")))) {
            QTemporaryDir frisch;
            dir.swap(frisch);
            SetUp();
        }
        schaden(dir.filePath(QStringLiteral(".c.neu~")));
        EXPECT_EQ(
            text::gruppenAbschliessen(dir.path()),
            (plat::Meldungen{{plat::Meldung::Art::Information,
                              Was + QStringLiteral(" wurde zurückgenommen; die vorherigen Dateien gelten "
                                                   "wieder.")}}));
        EXPECT_EQ(stand(), QStringLiteral("altaltalt"));
        EXPECT_EQ(eintraege(dir.path()),
                  (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    }
}

// A marker whose replacement holds its lock is at work, not left by a kill: no start touches it.
// One that cannot be read is reported and nothing it may name is touched.
TEST_F(OffeneGruppe, AmWerkOderUnlesbarBleibtSie) {
    const QString marke = dir.filePath(QStringLiteral(".a.gruppe~"));
    const QStringList vorher = eintraege(dir.path());
    {
        const int fd = ::open(QFile::encodeName(marke).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        EXPECT_TRUE(text::gruppenAbschliessen(dir.path()).empty());
        EXPECT_EQ(eintraege(dir.path()), vorher);
        ::close(fd);
    }
    const QByteArray echt = dateiInhalt(marke);
    dateiSchreiben(marke, echt.left(echt.size() - 5)); // no "ende"
    const plat::Meldungen m = text::gruppenAbschliessen(dir.path());
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].art, plat::Meldung::Art::Fehler);
    EXPECT_TRUE(m[0].text.startsWith(QStringLiteral("Die Datei ") + QDir::toNativeSeparators(marke) +
                                     QStringLiteral(" beschreibt eine unterbrochene Ersetzung")))
        << m[0].text.toStdString();
    EXPECT_EQ(eintraege(dir.path()), vorher);
    dateiSchreiben(marke, echt);
    EXPECT_EQ(text::gruppenAbschliessen(dir.path()).size(), 1u);
    EXPECT_EQ(stand(), QStringLiteral("neuneuneu"));
}

// A marker comes with the data folder, from wherever that came: one that names a file outside its
// folder (up, absolute, or through a link to another folder) is not followed, however its sizes and
// checksums match; it is reported as one that cannot be read.
TEST(FremdeMarke, NennerDateienAusserhalbWirdNichtGefolgt) {
    QTemporaryDir aussen;
    const QString opfer = aussen.filePath(QStringLiteral("opfer"));
    const QByteArray inhalt("wertvoll");
    text::Pruefsumme p;
    p.hinzu(inhalt.constData(), size_t(inhalt.size()));
    const QByteArray summe = QByteArray::number(p.wert(), 16);
    const QByteArray groesse = QByteArray::number(inhalt.size());
    const QByteArray fern = QUrl::toPercentEncoding(QDir(aussen.path()).absolutePath());
    const std::pair<const char*, QByteArray> faelle[] = {
        // A second member is not whole, so the way back runs: it removes a target that did not
        // exist before when it holds the new content, and every new file.
        {"target up", ".x.neu~ ..%2F%1%2Fopfer * "},
        {"target absolute", ".x.neu~ " + fern + "%2Fopfer * "},
        {"new file through a link", "link%2Fopfer x * "},
    };
    for (const auto& [wie, zeile] : faelle) {
        SCOPED_TRACE(wie);
        QTemporaryDir dir;
        dateiSchreiben(opfer, inhalt);
        ASSERT_TRUE(QFile::link(aussen.path(), dir.filePath(QStringLiteral("link"))));
        dateiSchreiben(dir.filePath(QStringLiteral("x")), "anders");
        QByteArray z = zeile;
        z.replace("%1", QUrl::toPercentEncoding(QFileInfo(aussen.path()).fileName()));
        const QString marke = dir.filePath(QStringLiteral(".x.gruppe~"));
        dateiSchreiben(marke, "Quorvel-Dateigruppe 1\nwas Fremd\ndatei " + z + groesse + ' ' + summe +
                                  "\ndatei .y.neu~ y * 5 0\nende\n");
        const plat::Meldungen m = text::gruppenAbschliessen(dir.path());
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].art, plat::Meldung::Art::Fehler) << m[0].text.toStdString();
        EXPECT_EQ(dateiInhalt(opfer), inhalt);
        EXPECT_TRUE(QFile::exists(marke));
    }
}

// The atomic writer's temporary files of one file go by their exact forms, in any letter case of
// the name; an old file kept aside and names that only look alike stay.
TEST(TemporaereDateien, NurIhreGenauenNamen) {
    QTemporaryDir dir;
    for (const char* n :
         {".Teilnehmer.MDX.neu~", ".Teilnehmer.MDX.neu1~", ".teilnehmer.mdx.neu12~", ".Teilnehmer.MDX.alt~",
          ".Teilnehmer.MDX.neuer~", ".Teilnehmer.MDX.neu1", "Teilnehmer.MDX.neu~", ".Teilnehmer.DBF.neu~",
          ".Teilnehmer.MDX.gruppe.neu~", "Teilnehmer.MDX"})
        dateiSchreiben(dir.filePath(QLatin1String(n)), "x");
    text::temporaereDateienEntfernen(dir.filePath(QStringLiteral("Teilnehmer.MDX")));
    EXPECT_EQ(eintraege(dir.path()),
              (QStringList{QStringLiteral(".Teilnehmer.DBF.neu~"), QStringLiteral(".Teilnehmer.MDX.alt~"),
                           QStringLiteral(".Teilnehmer.MDX.gruppe.neu~"),
                           QStringLiteral(".Teilnehmer.MDX.neu1"), QStringLiteral(".Teilnehmer.MDX.neuer~"),
                           QStringLiteral("Teilnehmer.MDX"), QStringLiteral("Teilnehmer.MDX.neu~")}));
}

// The checksum tells contents apart however they are handed over.
TEST(Pruefsumme, HaengtNurAmInhalt) {
    const QByteArray a = QByteArray(1000, 'a') + "Ende";
    text::Pruefsumme ganz, stuecke;
    ganz.hinzu(a.constData(), size_t(a.size()));
    for (qsizetype i = 0; i < a.size(); i += 3)
        stuecke.hinzu(a.constData() + i, size_t(std::min<qsizetype>(3, a.size() - i)));
    EXPECT_EQ(ganz.wert(), stuecke.wert());
    for (const QByteArray& b : {a.left(a.size() - 1), QByteArray(a).replace(500, 1, "b"), a + '\0'}) {
        text::Pruefsumme andere;
        andere.hinzu(b.constData(), size_t(b.size()));
        EXPECT_NE(andere.wert(), ganz.wert());
    }
}

// The one write loop: short writes go on where they stopped, EINTR repeats the call, a write that
// takes nothing is a full medium, an error is returned as it came.
TEST(AllesSchreiben, KurzUnterbrochenNichtsOderFehler) {
    struct Fall {
        const char* wie;
        std::vector<ssize_t> antworten; // per call: bytes taken, or -errno
        int fehler;
        QByteArray geschrieben;
    };
    const Fall faelle[] = {
        {"whole", {6}, 0, "abcdef"},
        {"short writes", {2, 1, 3}, 0, "abcdef"},
        {"interrupted", {-EINTR, 4, -EINTR, 2}, 0, "abcdef"},
        {"takes nothing", {2, 0}, ENOSPC, "ab"},
        {"error", {3, -EIO}, EIO, "abc"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.wie);
        QByteArray ziel;
        std::size_t aufruf = 0;
        const int err =
            text::allesSchreiben("abcdef", 6, [&](const char* p, size_t k, size_t bisher) -> ssize_t {
                EXPECT_EQ(size_t(ziel.size()), bisher);
                const ssize_t r = f.antworten.at(aufruf++);
                if (r < 0) return errno = int(-r), -1;
                ziel.append(p, qsizetype(std::min<size_t>(size_t(r), k)));
                return r;
            });
        EXPECT_EQ(err, f.fehler);
        EXPECT_EQ(ziel, f.geschrieben);
        EXPECT_EQ(aufruf, f.antworten.size());
    }
}

// A write that takes nothing fails the write with the full medium's German reason, in the whole-file
// writer and in the table engine alike, rather than looping for ever.
TEST(AllesSchreiben, NullBytesSindEinVollerDatentraeger) {
    QTemporaryDir dir;
    const QString pfad = dir.filePath(QStringLiteral("a.txt"));
    dateiSchreiben(pfad, "alt");
    text::Dateizugriff io = text::Dateizugriff::system();
    io.pwrite = [](int, const void*, size_t, off_t) -> ssize_t { return 0; };
    QString grund;
    EXPECT_FALSE(text::writeFileAtomically(io, pfad, "neu", &grund));
    EXPECT_EQ(grund, QStringLiteral("Der Datenträger ist voll."));
    EXPECT_EQ(dateiInhalt(pfad), QByteArray("alt"));
    EXPECT_EQ(eintraege(dir.path()), QStringList{QStringLiteral("a.txt")});

    const int fd = ::open(QFile::encodeName(pfad).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    try {
        tbl::pwriteAll(io, fd, "neu", 3, 0, pfad);
        ADD_FAILURE() << "no error";
    } catch (const tbl::TableError& e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral(": Der Datenträger ist voll.")))
            << e.message().toStdString();
    }
    ::close(fd);
}

} // namespace
