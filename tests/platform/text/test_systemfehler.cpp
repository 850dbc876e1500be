// German texts for the system's errors: the common causes in German alone, the rest with the
// system's own text after a German sentence; and a failed write of the table engine and of the
// atomic file write reach the user in those words.
#include "platform/table/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/systemfehler.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

TEST(SystemFehler, HaeufigeUrsachenAufDeutsch) {
    const struct {
        int err;
        const char* text;
    } faelle[] = {
        {ENOSPC, "Der Datenträger ist voll."},
        {EDQUOT, "Der Datenträger ist voll."},
        {EACCES, "Keine Berechtigung für diese Datei oder dieses Verzeichnis."},
        {EPERM, "Keine Berechtigung für diese Datei oder dieses Verzeichnis."},
        {EROFS, "Der Datenträger ist schreibgeschützt."},
        {ENOENT, "Die Datei ist nicht vorhanden oder wurde gelöscht."},
        {ESTALE, "Die Datei ist nicht vorhanden oder wurde gelöscht."},
        {EBUSY, "Die Datei wird von einem anderen Programm verwendet."},
        {EWOULDBLOCK, "Die Datei wird von einem anderen Programm verwendet."},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(text::systemFehler(f.err), QString::fromUtf8(f.text)) << f.err;
    // The rest: a German sentence, then what the system says.
    EXPECT_EQ(text::systemFehler(EIO),
              QStringLiteral("Fehler des Betriebssystems: ") + QString::fromLocal8Bit(std::strerror(EIO)));
}

// The words reach the user: a post that the disk refuses, and a file written into a directory
// that is gone.
TEST(SystemFehler, MeldungenDerProgrammeNennenDieUrsacheAufDeutsch) {
    QTemporaryDir dir;
    const QString dbf = dir.filePath(QStringLiteral("T.DBF"));
    tbl::createTable(dbf, {{QStringLiteral("NAME"), tbl::FieldType::Character, 10, 0}});
    tbl::Table t;
    tbl::FileAccess io = tbl::FileAccess::system();
    io.pwrite = [](int, const void*, size_t, off_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    t.setFileAccess(io);
    t.setFileName(dbf);
    t.open(tbl::OpenMode::Exclusive);
    t.append();
    t.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Voll"));
    try {
        t.post();
        FAIL() << "the post did not fail";
    } catch (const tbl::TableError& e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("Der Datenträger ist voll.")))
            << e.message().toStdString();
    }
    t.cancel();
    t.close();

    QString fehler;
    EXPECT_FALSE(text::writeFileAtomically(dir.filePath(QStringLiteral("fehlt/Quorvel.INI")), "x", &fehler));
    EXPECT_TRUE(fehler.endsWith(QStringLiteral("Die Datei ist nicht vorhanden oder wurde gelöscht.")))
        << fehler.toStdString();
}
