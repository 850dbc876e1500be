// The copy of the table files between the programs, without windows: which files the capture
// station's replacement takes is decided by the chosen file's name alone, letter case ignored; the
// participant files change all together or not at all; the manager's copy takes every group.
#include "database/datenbankkopie.h"
#include "tests/common/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using plat::Meldung;
using Art = plat::Meldung::Art;

const QStringList Tabellendateien{QStringLiteral("Teilnehmer.DBF"), QStringLiteral("Teilnehmer.DBT"),
                                  QStringLiteral("Teilnehmer.MDX"), QStringLiteral("Kategorien.DBF")};

const Meldung TeilnehmerErsetzt{Art::Information,
                                QStringLiteral("Die Datenbank mit den Teilnehmern wurde ersetzt.")};
const Meldung KategorienErsetzt{Art::Information,
                                QStringLiteral("Die Datenbank mit den Kategorien wurde ersetzt.")};
const Meldung TeilnehmerFehlen{
    Art::Fehler, QStringLiteral("Die Datenbank mit den Teilnehmern wurde NICHT ersetzt.\rEs müssen "
                                "sich folgende Dateien im Quellenverzeichnis befinden:\r"
                                "Teilnehmer.DBF, Teilnehmer.DBT und Teilnehmer.MDX")};
const Meldung KategorienFehlen{Art::Fehler,
                               QStringLiteral("Die Datenbank mit den Kategorien wurde NICHT ersetzt.")};

using testutil::dateiInhalt;
using testutil::dateiSchreiben;

// The capture station's data directory with its old table copies, and a source directory with
// newer ones under the manager's lower-case names.
class Ersetzen : public ::testing::Test {
protected:
    void SetUp() override {
        for (const QString& n : Tabellendateien)
            dateiSchreiben(daten.filePath(n), "alt " + n.toLatin1());
    }
    // Makes the source directory (a subdirectory of `wurzel` named `verzeichnis`) with the given files.
    QString quelle(const QString& verzeichnis, const QStringList& dateien) {
        const QString dir = QDir(wurzel.path()).filePath(verzeichnis);
        EXPECT_TRUE(QDir().mkpath(dir));
        for (const QString& n : dateien)
            dateiSchreiben(QDir(dir).filePath(n), "neu " + n.toLower().toLatin1());
        return dir;
    }
    // Which of the data directory's table files hold the new content.
    QStringList ersetzt() const {
        QStringList l;
        for (const QString& n : Tabellendateien)
            if (dateiInhalt(daten.filePath(n)).startsWith("neu")) l << n;
        return l;
    }
    QStringList alleEintraege() const {
        return QDir(daten.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir daten, wurzel;
};

const QStringList AlleQuellen{QStringLiteral("teilnehmer.dbf"), QStringLiteral("teilnehmer.dbt"),
                              QStringLiteral("teilnehmer.mdx"), QStringLiteral("kategorien.dbf")};
const QStringList NurTeilnehmer = Tabellendateien.mid(0, 3);

TEST_F(Ersetzen, DieGewaehlteDateiEntscheidetNachIhremNamen) {
    struct Fall {
        const char* verzeichnis;
        QStringList dateien;
        const char* gewaehlt;
        plat::Meldungen meldungen;
        QStringList ersetzt;
    };
    const Fall faelle[] = {
        // The directory's name does not count: only the categories.
        {"Teilnehmer-Backup",
         AlleQuellen,
         "kategorien.dbf",
         {KategorienErsetzt},
         {QStringLiteral("Kategorien.DBF")}},
        // The file's name in any letter case asks for the participants.
        {"neu", AlleQuellen, "teilnehmer.dbf", {TeilnehmerErsetzt, KategorienErsetzt}, Tabellendateien},
        {"neu", AlleQuellen, "TEILNEHMER.DBF", {TeilnehmerErsetzt, KategorienErsetzt}, Tabellendateien},
        // Any other file chosen: the categories, when the source has them.
        {"neu", AlleQuellen, "Sonstwas.dbf", {KategorienErsetzt}, {QStringLiteral("Kategorien.DBF")}},
        {"neu", NurTeilnehmer, "Sonstwas.dbf", {}, {}},
        // A missing category file is told only when the categories were chosen.
        {"neu", NurTeilnehmer, "teilnehmer.dbf", {TeilnehmerErsetzt}, NurTeilnehmer},
        {"neu", {}, "KATEGORIEN.DBF", {KategorienFehlen}, {}},
        // An incomplete participant group: none of it, the categories all the same.
        {"neu",
         {QStringLiteral("teilnehmer.dbf"), QStringLiteral("teilnehmer.dbt"),
          QStringLiteral("kategorien.dbf")},
         "teilnehmer.dbf",
         {TeilnehmerFehlen, KategorienErsetzt},
         {QStringLiteral("Kategorien.DBF")}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.gewaehlt + std::string(" in ") + f.verzeichnis);
        SetUp();
        QTemporaryDir frisch;
        wurzel.swap(frisch);
        const QString dir = quelle(QString::fromLatin1(f.verzeichnis), f.dateien);
        EXPECT_EQ(datenbankkopie::ersetzen(QDir(dir).filePath(QString::fromLatin1(f.gewaehlt)), daten.path()),
                  f.meldungen);
        EXPECT_EQ(ersetzt(), f.ersetzt);
        EXPECT_EQ(alleEintraege(),
                  QStringList({QStringLiteral("Kategorien.DBF"), QStringLiteral("Teilnehmer.DBF"),
                               QStringLiteral("Teilnehmer.DBT"), QStringLiteral("Teilnehmer.MDX")}))
            << "the files keep their names; no temporary file is left";
    }
}

TEST_F(Ersetzen, DasDatenverzeichnisSelbstWirdAbgelehnt) {
    const plat::Meldungen m =
        datenbankkopie::ersetzen(daten.path() + QStringLiteral("/./Teilnehmer.DBF"), daten.path());
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].art, Art::Fehler);
    EXPECT_TRUE(
        m[0].text.startsWith(QStringLiteral("Das Quellen- und Zielverzeichnis ist das selbe Verzeichnis.")));
    EXPECT_TRUE(ersetzt().isEmpty());
}

// The last participant file refuses to go in place after the first two have: all three stay old,
// and the categories are still replaced.
TEST_F(Ersetzen, TeilnehmerdateienAlleOderKeine) {
    const QString dir = quelle(QStringLiteral("neu"), AlleQuellen);
    text::Dateizugriff io = text::Dateizugriff::system();
    io.rename = [](const char* von, const char* nach) {
        if (QByteArray(nach).endsWith("Teilnehmer.MDX") && QByteArray(von).endsWith(".neu~")) {
            errno = EIO;
            return -1;
        }
        return std::rename(von, nach);
    };
    const plat::Meldungen m =
        datenbankkopie::ersetzen(QDir(dir).filePath(QStringLiteral("teilnehmer.dbf")), daten.path(), io);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].art, Art::Fehler);
    EXPECT_TRUE(
        m[0].text.startsWith(QStringLiteral("Die Datenbank mit den Teilnehmern wurde NICHT ersetzt.\r")))
        << m[0].text.toStdString();
    EXPECT_EQ(m[1], KategorienErsetzt);
    EXPECT_EQ(ersetzt(), QStringList({QStringLiteral("Kategorien.DBF")}));
}

// What an earlier version (which kept no marker) left of a copy killed after its group was whole,
// while it removed the old files it had kept: the next copy keeps the new group and removes the old
// files; an old file whose target is gone comes back.
TEST(Kopieren, NachEinerGanzenGruppeGehenDieAltenDateien) {
    QTemporaryDir daten, ziel;
    for (const QString& n : Tabellendateien)
        dateiSchreiben(daten.filePath(n), n.toLatin1());
    QDir(daten.path()).remove(QStringLiteral("Kategorien.DBF"));
    for (const char* n : {"teilnehmer.dbf", "teilnehmer.dbt", "teilnehmer.mdx"})
        dateiSchreiben(ziel.filePath(QLatin1String(n)), "neu");
    dateiSchreiben(ziel.filePath(QStringLiteral(".teilnehmer.mdx.alt~")), "alt");
    dateiSchreiben(ziel.filePath(QStringLiteral(".Kategorien.DBF.alt~")), "alt kategorien");
    dateiSchreiben(ziel.filePath(QStringLiteral(".Kategorien.DBF.neu~")), "halb");
    // Not a leftover of a copy of these names: stays.
    dateiSchreiben(ziel.filePath(QStringLiteral(".Notizen.txt.alt~")), "fremd");

    QDir(daten.path()).remove(QStringLiteral("Teilnehmer.MDX")); // the copy of the group is refused
    datenbankkopie::kopieren(daten.path(), ziel.path());
    EXPECT_EQ(QDir(ziel.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({QStringLiteral(".Notizen.txt.alt~"), QStringLiteral("Kategorien.DBF"),
                           QStringLiteral("teilnehmer.dbf"), QStringLiteral("teilnehmer.dbt"),
                           QStringLiteral("teilnehmer.mdx")}));
    EXPECT_EQ(dateiInhalt(ziel.filePath(QStringLiteral("teilnehmer.mdx"))), "neu");
    EXPECT_EQ(dateiInhalt(ziel.filePath(QStringLiteral("Kategorien.DBF"))), "alt kategorien");
}

// The manager's copy takes every group whatever is chosen, the settings file silently.
TEST(Kopieren, AlleGruppenUndDieEinstellungenStill) {
    QTemporaryDir daten, ziel;
    for (const QString& n : Tabellendateien + QStringList{QStringLiteral("Quorvel.INI")})
        dateiSchreiben(daten.filePath(n), n.toLatin1());
    const plat::Meldungen m = datenbankkopie::kopieren(daten.path(), ziel.path());
    EXPECT_EQ(m, (plat::Meldungen{
                     {Art::Information, QStringLiteral("Die Datenbank mit den Teilnehmern wurde kopiert.")},
                     {Art::Information, QStringLiteral("Die Datenbank mit den Kategorien wurde kopiert.")}}));
    for (const QString& n : Tabellendateien + QStringList{QStringLiteral("Quorvel.INI")})
        EXPECT_EQ(dateiInhalt(ziel.filePath(n)), n.toLatin1()) << n.toStdString();
}

} // namespace
