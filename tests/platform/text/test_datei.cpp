// The one reader of a whole file and the one way of replacing a file, which the table engine's
// whole-file writes share: the read checked to its end, the temporary file created exclusively
// under its documented name, the replaced file's mode kept, and a failure at any step leaving the
// old file and no temporary file.
#include "platform/table/fileaccess.h"
#include "platform/table/table.h"
#include "platform/text/datei.h"
#include "platform/text/fehler.h"
#include "tests/common/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

using testutil::dateiSchreiben;
const auto inhalt = testutil::dateiInhalt;

mode_t modus(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

QStringList eintraege(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Whole content or a German reason; which step failed shows in the command's message. A read that
// fails after a good open (here the memory of the process itself, which refuses every read at
// offset 0) gives nothing, never an empty or partial content.
TEST(DateiLesen, GanzOderMitGrund) {
    QTemporaryDir dir;
    const QString datei = dir.filePath(QStringLiteral("a.txt"));
    dateiSchreiben(datei, QByteArray(200000, 'x'));
    EXPECT_EQ(text::dateiLesen(datei), QByteArray(200000, 'x'));
    dateiSchreiben(datei, QByteArray());
    EXPECT_EQ(text::dateiLesen(datei), QByteArray());
    // A file of the system reports no size and still has content.
    EXPECT_TRUE(text::dateiLesen(QStringLiteral("/proc/self/status")).startsWith("Name:"));

    const struct {
        QString pfad;
        const char* meldung;
        const char* grund;
    } faelle[] = {
        {dir.filePath(QStringLiteral("fehlt.txt")), " kann nicht geöffnet werden:\r",
         "Die Datei ist nicht vorhanden oder wurde gelöscht."},
        {dir.path(), " kann nicht geöffnet werden:\r", "Fehler des Betriebssystems: "},
        {QStringLiteral("/proc/self/mem"), " kann nicht gelesen werden:\r", "Fehler des Betriebssystems: "},
    };
    for (const auto& f : faelle) {
        QString grund;
        EXPECT_FALSE(text::dateiLesen(f.pfad, &grund).has_value()) << f.pfad.toStdString();
        EXPECT_TRUE(grund.startsWith(QString::fromUtf8(f.grund))) << grund.toStdString();
        try {
            text::dateiLesen(f.pfad);
            ADD_FAILURE() << "no error for " << f.pfad.toStdString();
        } catch (const plat::Fehler& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Die Datei ") + QDir::toNativeSeparators(f.pfad) +
                                       QString::fromUtf8(f.meldung) + grund);
        }
    }
}

TEST(DateiErsetzen, TemporaererNameIstDokumentiert) {
    const QString ziel = QStringLiteral("/daten/Lauf.txt");
    EXPECT_EQ(text::temporaerName(ziel), QStringLiteral("/daten/.Lauf.txt.neu~"));
    EXPECT_EQ(text::temporaerName(ziel, 2), QStringLiteral("/daten/.Lauf.txt.neu2~"));
    EXPECT_EQ(text::temporaerMuster(ziel), QStringLiteral(".Lauf.txt.neu*~"));
    EXPECT_TRUE(QDir::match(text::temporaerMuster(ziel), QStringLiteral(".Lauf.txt.neu~")));
    EXPECT_TRUE(QDir::match(text::temporaerMuster(ziel), QStringLiteral(".Lauf.txt.neu12~")));
    EXPECT_FALSE(QDir::match(text::temporaerMuster(ziel), QStringLiteral(".Lauf.txt.alt~")));
}

// A leftover of a killed run under the temporary name is never written into (the new temporary
// file is created exclusively beside it), and the replaced file keeps its mode; the program's
// writer and the engine's alike.
TEST(DateiErsetzen, ExklusivUndMitDemModusDerAltenDatei) {
    QTemporaryDir dir;
    const QString ziel = dir.filePath(QStringLiteral("a.txt"));
    dateiSchreiben(ziel, "alt");
    ASSERT_TRUE(QFile::setPermissions(ziel, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    dateiSchreiben(text::temporaerName(ziel), "Rest");
    ASSERT_TRUE(text::writeFileAtomically(ziel, "neu"));
    EXPECT_EQ(inhalt(ziel), QByteArray("neu"));
    EXPECT_EQ(modus(ziel), mode_t(0600));
    EXPECT_EQ(inhalt(text::temporaerName(ziel)), QByteArray("Rest"));

    // The engine's writer: the flags it opens its temporary file with.
    ASSERT_TRUE(QFile::setPermissions(ziel, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup));
    tbl::FileAccess io = tbl::FileAccess::system();
    int flags = -1;
    io.open = [&flags, echt = io.open](const char* path, int f, mode_t m) {
        if (QByteArray(path).endsWith('~')) flags = f;
        return echt(path, f, m);
    };
    tbl::writeAtomically(io, ziel, "vom Motor");
    EXPECT_EQ(inhalt(ziel), QByteArray("vom Motor"));
    EXPECT_EQ(flags & (O_CREAT | O_EXCL | O_TRUNC), O_CREAT | O_EXCL);
    EXPECT_EQ(modus(ziel), mode_t(0640));
    EXPECT_EQ(eintraege(dir.path()), QStringList({QStringLiteral(".a.txt.neu~"), QStringLiteral("a.txt")}));
}

// Every step that can fail: the old file stays whole, no temporary file stays, and the reason is
// the system's in German (the engine's message names the file).
TEST(DateiErsetzen, FehlerLassenDieAlteDateiGanz) {
    QTemporaryDir dir;
    const QString ziel = dir.filePath(QStringLiteral("a.txt"));
    dateiSchreiben(ziel, "alt");
    const auto scheitert = [](int err) { return [err](auto&&...) { return errno = err, -1; }; };
    for (const char* schritt : {"open", "pwrite", "fdatasync", "close", "rename"}) {
        text::Dateizugriff io = text::Dateizugriff::system();
        const QByteArray s(schritt);
        if (s == "open")
            io.open = [echt = io.open](const char* p, int f, mode_t m) {
                return QByteArray(p).endsWith('~') ? (errno = EACCES, -1) : echt(p, f, m);
            };
        if (s == "pwrite")
            io.pwrite = [](int, const void*, size_t, off_t) -> ssize_t { return errno = ENOSPC, -1; };
        if (s == "fdatasync") io.fdatasync = scheitert(EIO);
        if (s == "close") io.close = [echt = io.close](int fd) { return echt(fd), errno = ENOSPC, -1; };
        if (s == "rename") io.rename = scheitert(EROFS);
        QString grund;
        EXPECT_FALSE(text::writeFileAtomically(io, ziel, "neu", &grund)) << schritt;
        EXPECT_FALSE(grund.isEmpty()) << schritt;
        EXPECT_FALSE(grund.contains(ziel)) << schritt << ": " << grund.toStdString();
        EXPECT_EQ(inhalt(ziel), QByteArray("alt")) << schritt;
        EXPECT_EQ(eintraege(dir.path()), QStringList({QStringLiteral("a.txt")})) << schritt;
        try {
            tbl::writeAtomically(io, ziel, "neu");
            ADD_FAILURE() << schritt;
        } catch (const tbl::TableError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Die Datei ") + QDir::toNativeSeparators(ziel) +
                                       QStringLiteral(" kann nicht geschrieben werden: ") + grund);
        }
        EXPECT_EQ(inhalt(ziel), QByteArray("alt")) << schritt;
        EXPECT_EQ(eintraege(dir.path()), QStringList({QStringLiteral("a.txt")})) << schritt;
    }
    QString grund;
    EXPECT_FALSE(text::writeFileAtomically(dir.filePath(QStringLiteral("fehlt/a.txt")), "x", &grund));
    EXPECT_EQ(grund, QStringLiteral("Die Datei ist nicht vorhanden oder wurde gelöscht."));
}
