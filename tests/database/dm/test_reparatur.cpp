// Index rebuild and repair of the participant table.
#include "platform/table/mdx.h"
#include "tests/database/dm/dmfixture.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

using namespace dmtest;

namespace {

// Names, clubs and numbers chosen so that the expected order of every tag is plain to compute
// (ASCII keys, equal keys in two tags); umlauts, a memo and empty values test the copy itself.
std::vector<Satz> beispielTeilnehmer() {
    return {
        satz({{"NAME", "Zeller"},
              {"VORNAME", "Max"},
              {"LISTNAME", "Zeller Max"},
              {"JAHRGANG", "71"},
              {"SEX", "m"},
              {"KATEGORIE", "A1"},
              {"STARTNUM", 12},
              {"VEREIN", "LC Nord"},
              {"PLZ_ORT", QStringLiteral("8000 Zürich")},
              {"EMAIL", "max@example.ch"},
              {"RANGLISTE", true},
              {"BEZAHLT", true},
              {"STARTGELD", 25},
              {"STARTZEIT", "10:00:00:000"},
              {"ZIELZEIT", "10:41:07:052"},
              {"LAUFZEIT", "00:41:07,0"},
              {"LAUFWERT", 0.028554},
              {"MEMO1", QStringLiteral("Sprecher: dritter Sieg\r\nGrüsse an die Familie")}}),
        satz({{"NAME", "Albrecht"},
              {"VORNAME", "Eva"},
              {"LISTNAME", "Albrecht Eva"},
              {"STARTNUM", 3},
              {"VEREIN", "TV Sued"},
              {"LAUFWERT", 0.999999}}),
        satz({{"NAME", "Meier"},
              {"VORNAME", "Ben"},
              {"LISTNAME", "Meier Ben"},
              {"STARTNUM", -1},
              {"VEREIN", "LC Nord"},
              {"LAUFWERT", 0.03},
              {"BEZAHLT", false}}),
        satz({{"NAME", "Meier"},
              {"VORNAME", "Anna"},
              {"LISTNAME", "Meier Anna"},
              {"STARTNUM", 0},
              {"LAUFWERT", 0.03}}),
        satz({{"NAME", "Berg"},
              {"VORNAME", "Ola"},
              {"LISTNAME", "Berg Ola"},
              {"STARTNUM", 0},
              {"LAUFWERT", 0.0125}}),
    };
}

// Every value of every record, in the table's current order.
std::vector<QVariantList> alleWerte(tbl::Table& t) {
    std::vector<QVariantList> r;
    if (t.isEmpty()) return r;
    for (t.first(); !t.eof(); t.next()) {
        QVariantList s;
        for (int i = 0; i < t.fieldCount(); ++i)
            s << t.fieldByIndex(i).value();
        r.push_back(s);
    }
    return r;
}

std::vector<tbl::Bookmark> reihenfolge(tbl::Table& t, const QString& tag) {
    t.setIndexName(tag);
    return t.visibleRecords();
}

QString gepolstert(const Satz& s, const char* feld, int breite) {
    return s.value(QString::fromLatin1(feld)).toString().leftJustified(breite, QLatin1Char(' '));
}

// The order each tag must give: keys ascending, equal keys in record order.
std::map<QString, std::vector<tbl::Bookmark>> erwarteteOrdnung(const std::vector<Satz>& saetze) {
    auto ordne = [&](auto schluessel) {
        std::vector<tbl::Bookmark> r;
        for (tbl::Bookmark b = 1; b <= saetze.size(); ++b)
            r.push_back(b);
        std::stable_sort(r.begin(), r.end(), [&](tbl::Bookmark a, tbl::Bookmark b) {
            return schluessel(saetze[a - 1]) < schluessel(saetze[b - 1]);
        });
        return r;
    };
    auto text = [](std::initializer_list<std::pair<const char*, int>> felder) {
        return [felder](const Satz& s) {
            QString k;
            for (const auto& [f, w] : felder)
                k += gepolstert(s, f, w);
            return k;
        };
    };
    auto zahl = [](const char* feld) {
        return [feld](const Satz& s) { return s.value(QString::fromLatin1(feld)).toDouble(); };
    };
    return {
        {QStringLiteral("LISTNAME"), ordne(text({{"LISTNAME", 50}}))},
        {QStringLiteral("NAME"), ordne(text({{"NAME", 25}, {"VORNAME", 25}}))},
        {QStringLiteral("STARTNUM"), ordne(zahl("STARTNUM"))},
        {QStringLiteral("VEREIN"), ordne(text({{"VEREIN", 25}, {"NAME", 25}, {"VORNAME", 25}}))},
        {QStringLiteral("LAUFWERT"), ordne(zahl("LAUFWERT"))},
    };
}

const std::vector<Meldung> IndexNeuAufgebaut{
    {ui::Kind::Information, QStringLiteral("Der Index der Teilnehmertabelle (Teilnehmer.MDX) fehlte oder war "
                                           "beschädigt.\rEr wurde aus den Datensätzen neu aufgebaut.")}};

const QStringList TeilnehmerDateien{QStringLiteral("Teilnehmer.DBF"), QStringLiteral("Teilnehmer.DBT"),
                                    QStringLiteral("Teilnehmer.MDX")};

} // namespace

class ReparaturTest : public DmTest {
protected:
    void anlegenUndStarten(const std::vector<Satz>& saetze = beispielTeilnehmer()) {
        tabellenAnlegen();
        datensaetzeAnhaengen(pfad(records::TeilnehmerDatei), saetze);
    }

    std::map<QString, QByteArray> liveDateien() const {
        std::map<QString, QByteArray> r;
        for (const QString& n : TeilnehmerDateien)
            r[n] = dateiInhalt(pfad(n));
        return r;
    }

    QStringList arbeitsReste() const {
        return QDir(m_dir.path())
            .entryList({QStringLiteral("TeilnehmerReparatur*")}, QDir::AllEntries | QDir::Hidden);
    }

    // Every tag walks in the expected order, in the open table and in the .MDX written on close.
    void tagsPruefen(const std::vector<Satz>& saetze) {
        const auto erwartet = erwarteteOrdnung(saetze);
        tbl::Table& t = *m_dm->TableTeilnehmer;
        const QString index = t.indexName();
        QStringList tags = t.tagNames();
        tags.sort();
        EXPECT_EQ(tags,
                  (QStringList{QStringLiteral("LAUFWERT"), QStringLiteral("LISTNAME"), QStringLiteral("NAME"),
                               QStringLiteral("STARTNUM"), QStringLiteral("VEREIN")}));
        for (const auto& [tag, ordnung] : erwartet)
            EXPECT_EQ(reihenfolge(t, tag), ordnung) << tag.toStdString();
        t.setIndexName(index);

        t.close();
        const auto gelesen = tbl::mdx::parse(dateiInhalt(pfad(QStringLiteral("Teilnehmer.MDX"))));
        EXPECT_EQ(gelesen.size(), 5u);
        for (const auto& info : gelesen) {
            ASSERT_TRUE(erwartet.count(info.name)) << info.name.toStdString();
            EXPECT_EQ(info.recordOrder, erwartet.at(info.name)) << info.name.toStdString();
        }
        t.open(tbl::OpenMode::Shared);
    }
};

TEST_F(ReparaturTest, GesundeTabelleBleibtGleich) {
    anlegenUndStarten();
    starten();
    tbl::Table& t = *m_dm->TableTeilnehmer;
    const auto vorher = alleWerte(t);
    ASSERT_EQ(vorher.size(), 5u);
    const auto dateienVorher = liveDateien();

    m_dm->TeilnehmerReparieren();

    EXPECT_TRUE(m_meldungen.empty());
    EXPECT_EQ(m_dm->ReparaturNummer, 1);
    EXPECT_EQ(m_dm->ReparaturFehlendeWerte, 0);
    for (const char* ext : {"dbf", "dbt", "mdx"}) {
        const QString name = QStringLiteral("TeilnehmerCorrupt1.") + QLatin1String(ext);
        EXPECT_EQ(dateiInhalt(pfad(name)),
                  dateienVorher.at(QStringLiteral("Teilnehmer.") + QString::fromLatin1(ext).toUpper()))
            << name.toStdString();
    }
    ASSERT_TRUE(t.isOpen());
    EXPECT_EQ(t.openMode(), tbl::OpenMode::Shared);
    EXPECT_EQ(t.indexName(), QStringLiteral("LISTNAME"));
    EXPECT_FALSE(t.filtered());
    EXPECT_EQ(t.visibleRecords(), erwarteteOrdnung(beispielTeilnehmer()).at(QStringLiteral("LISTNAME")))
        << "a walk without choosing an index sees LISTNAME order";

    t.setIndexName(QString());
    EXPECT_EQ(alleWerte(t), vorher) << "same records, values and stored order";
    tagsPruefen(beispielTeilnehmer());
    EXPECT_TRUE(arbeitsReste().isEmpty());

    // The record rules still run on the live table afterwards.
    t.append();
    m_dm->TableTeilnehmerNAME.setAsString(QStringLiteral("Neu"));
    t.post();
    EXPECT_EQ(m_dm->TableTeilnehmerLISTNAME.asString(), QStringLiteral("Neu"))
        << "stored without the trailing blank";
    EXPECT_DOUBLE_EQ(m_dm->TableTeilnehmerLAUFWERT.asFloat(), 0.999999);

    m_dm->TeilnehmerReparieren();
    EXPECT_EQ(m_dm->ReparaturNummer, 2);
    EXPECT_TRUE(QFile::exists(pfad(QStringLiteral("TeilnehmerCorrupt2.dbf"))));
    EXPECT_EQ(t.recordCount(), 6);
}

TEST_F(ReparaturTest, OffeneBearbeitungWirdZuerstGespeichert) {
    anlegenUndStarten();
    starten();
    tbl::Table& t = *m_dm->TableTeilnehmer;
    t.first();
    const tbl::Bookmark b = t.bookmark();
    t.edit();
    m_dm->TableTeilnehmerNAME.setAsString(QStringLiteral("Geaendert"));
    m_dm->TeilnehmerReparieren();

    t.gotoBookmark(b);
    EXPECT_EQ(m_dm->TableTeilnehmerNAME.asString(), QStringLiteral("Geaendert"));
    EXPECT_TRUE(m_dm->TableTeilnehmerLISTNAME.asString().startsWith(QStringLiteral("Geaendert ")))
        << "saved with the record rules";
    EXPECT_TRUE(dateiInhalt(pfad(QStringLiteral("TeilnehmerCorrupt1.dbf"))).contains("Geaendert"));
}

TEST_F(ReparaturTest, NummerRichtetSichNurNachDerDbf) {
    anlegenUndStarten();
    for (const char* n : {"TeilnehmerCorrupt1.dbt", "TeilnehmerCorrupt1.mdx", "TeilnehmerCorrupt2.dbf"}) {
        QFile f(pfad(QString::fromLatin1(n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alt");
    }
    starten();
    const auto dateienVorher = liveDateien();
    m_dm->TeilnehmerReparieren();
    EXPECT_EQ(m_dm->ReparaturNummer, 1);
    EXPECT_EQ(dateiInhalt(pfad(QStringLiteral("TeilnehmerCorrupt1.dbt"))),
              dateienVorher.at(QStringLiteral("Teilnehmer.DBT")));
    EXPECT_EQ(dateiInhalt(pfad(QStringLiteral("TeilnehmerCorrupt1.mdx"))),
              dateienVorher.at(QStringLiteral("Teilnehmer.MDX")));
    EXPECT_EQ(dateiInhalt(pfad(QStringLiteral("TeilnehmerCorrupt2.dbf"))), QByteArray("alt"))
        << "never touched";
}

TEST_F(ReparaturTest, BeschaedigteIndexdatei) {
    anlegenUndStarten();
    QByteArray mdx = dateiInhalt(pfad(QStringLiteral("Teilnehmer.MDX")));
    ASSERT_GT(mdx.size(), 2048);
    for (int i = 512; i < mdx.size(); i += 7)
        mdx[i] = char(0xA5);
    QFile f(pfad(QStringLiteral("Teilnehmer.MDX")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(mdx);
    f.close();

    starten();
    ASSERT_FALSE(m_dm->TabellenFehler);
    EXPECT_EQ(m_meldungen, IndexNeuAufgebaut) << "the start has rebuilt the tags";
    tbl::Table& t = *m_dm->TableTeilnehmer;
    t.setIndexName(QString());
    const auto vorher = alleWerte(t);
    m_dm->TeilnehmerReparieren();
    EXPECT_EQ(m_dm->ReparaturNummer, 1);
    EXPECT_TRUE(QFile::exists(pfad(QStringLiteral("TeilnehmerCorrupt1.mdx"))));
    t.setIndexName(QString());
    EXPECT_EQ(alleWerte(t), vorher);
    tagsPruefen(beispielTeilnehmer());
}

TEST_F(ReparaturTest, FehlendeIndexdateiVerhindertDieReparaturNicht) {
    anlegenUndStarten();
    starten();
    ASSERT_FALSE(m_dm->TabellenFehler);
    tbl::Table& t = *m_dm->TableTeilnehmer;
    t.setIndexName(QString());
    const auto vorher = alleWerte(t);
    // The index vanishes while the program runs (a file manager); the repair's close of the table
    // that has not changed writes no new one, so there is no .mdx to back up.
    ASSERT_TRUE(QFile::remove(pfad(QStringLiteral("Teilnehmer.MDX"))));
    m_dm->TeilnehmerReparieren();
    EXPECT_EQ(m_dm->ReparaturNummer, 1) << "the copy ran";
    EXPECT_TRUE(QFile::exists(pfad(QStringLiteral("TeilnehmerCorrupt1.dbf"))));
    EXPECT_TRUE(QFile::exists(pfad(QStringLiteral("TeilnehmerCorrupt1.dbt"))));
    EXPECT_FALSE(QFile::exists(pfad(QStringLiteral("TeilnehmerCorrupt1.mdx"))));
    t.setIndexName(QString());
    EXPECT_EQ(alleWerte(t), vorher);
    tagsPruefen(beispielTeilnehmer());
    EXPECT_TRUE(arbeitsReste().isEmpty());
}

TEST_F(ReparaturTest, FehlendeTagsWerdenUebergangen) {
    // A table whose index holds only two of the five tags.
    tbl::createTable(pfad(records::TeilnehmerDatei), records::teilnehmerFelder(),
                     {{QStringLiteral("NAME"), QStringLiteral("NAME+VORNAME")},
                      {QStringLiteral("STARTNUM"), QStringLiteral("STARTNUM")}});
    tbl::createTable(pfad(records::KategorienDatei), records::kategorienFelder());
    datensaetzeAnhaengen(pfad(records::TeilnehmerDatei), beispielTeilnehmer());
    starten();
    EXPECT_EQ(m_meldungen, IndexNeuAufgebaut) << "the start completes the tags";
    m_meldungen.clear();
    m_dm->IndexeNeuAufbauen();
    EXPECT_TRUE(m_meldungen.empty());
    EXPECT_EQ(m_dm->TableTeilnehmer->indexName(), QStringLiteral("LISTNAME"));
    tagsPruefen(beispielTeilnehmer());
}

TEST_F(ReparaturTest, IndexNeuaufbauMitGeschlossenerTabelle) {
    anlegenUndStarten();
    starten();
    m_dm->TableTeilnehmer->setIndexName(QStringLiteral("NAME"));
    m_dm->TableTeilnehmer->setFilter(QStringLiteral("STARTNUM > 0"));
    m_dm->TableTeilnehmer->setFiltered(true);
    m_dm->TableTeilnehmer->close();
    m_dm->IndexeNeuAufbauen();
    EXPECT_EQ(m_dm->TableTeilnehmer->openMode(), tbl::OpenMode::Shared);
    EXPECT_FALSE(m_dm->TableTeilnehmer->filtered());
    EXPECT_EQ(m_dm->TableTeilnehmer->recordCount(), 5);
    tagsPruefen(beispielTeilnehmer());
}

TEST_F(ReparaturTest, AbbruchMittenInDerKopieLaesstDieTabelleWieSieWar) {
    anlegenUndStarten();
    starten();
    tbl::Table& t = *m_dm->TableTeilnehmer;
    t.setIndexName(QStringLiteral("STARTNUM"));
    t.setFilter(QStringLiteral("STARTNUM >= 0"));
    t.setFiltered(true);
    const auto dateienVorher = liveDateien();

    m_dm->ReparaturSchritt = [](int n) {
        if (n == 3) throw tbl::TableError(QStringLiteral("Schreibfehler (Test)"));
    };
    try {
        m_dm->TeilnehmerReparieren();
        FAIL() << "the repair must report its failure";
    } catch (const tbl::TableError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Schreibfehler (Test)")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("unverändert")));
    }
    EXPECT_TRUE(m_meldungen.empty()) << "the caller shows the error";
    EXPECT_TRUE(arbeitsReste().isEmpty()) << arbeitsReste().join(QLatin1Char(',')).toStdString();

    // The live table: same files, open again as before, and still usable.
    ASSERT_TRUE(t.isOpen());
    EXPECT_EQ(t.openMode(), tbl::OpenMode::Exclusive);
    EXPECT_EQ(t.indexName(), QStringLiteral("STARTNUM"));
    EXPECT_TRUE(t.filtered());
    EXPECT_EQ(t.recordCount(), 4);
    t.close();
    EXPECT_EQ(liveDateien(), dateienVorher);
    t.open(tbl::OpenMode::Exclusive);

    // Without the failure the same repair goes through (with the next backup number).
    m_dm->ReparaturSchritt = nullptr;
    m_dm->TeilnehmerReparieren();
    EXPECT_EQ(m_dm->ReparaturNummer, 2);
    tagsPruefen(beispielTeilnehmer());
}

// The close of the live table, the repair's first step, fails (the disk refuses the sync): the
// close has shut the files all the same, and the repair must not leave the table closed for the
// rest of the run. It reports the failure, and the table is open where it stood.
TEST_F(ReparaturTest, FehlschlagendesSchliessenLaesstDieTabelleOffen) {
    anlegenUndStarten();
    starten();
    tbl::Table& t = *m_dm->TableTeilnehmer;
    t.setIndexName(QStringLiteral("NAME"));
    t.first();
    t.edit();
    m_dm->TableTeilnehmerEMAIL.setAsString(QStringLiteral("neu@example.ch"));
    t.post();
    const tbl::Bookmark hier = t.bookmark();
    tbl::FileAccess io = tbl::FileAccess::system();
    auto fehlschlaege = std::make_shared<int>(1);
    io.fdatasync = [fehlschlaege](int fd) {
        if (*fehlschlaege > 0) {
            --*fehlschlaege;
            errno = EIO;
            return -1;
        }
        return ::fdatasync(fd);
    };
    t.setFileAccess(io);
    try {
        m_dm->TeilnehmerReparieren();
        FAIL() << "the repair must report the failed close";
    } catch (const tbl::TableError& e) {
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("Die Teilnehmertabelle konnte nicht repariert werden")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("unverändert")));
    }
    ASSERT_TRUE(t.isOpen());
    EXPECT_EQ(t.openMode(), tbl::OpenMode::Exclusive);
    EXPECT_EQ(t.indexName(), QStringLiteral("NAME"));
    EXPECT_EQ(t.bookmark(), hier);
    EXPECT_EQ(m_dm->TableTeilnehmerEMAIL.asString(), QStringLiteral("neu@example.ch"));
    EXPECT_EQ(m_dm->ReparaturNummer, 0) << "no backup made";
    t.setFileAccess(tbl::FileAccess::system());
    m_dm->TeilnehmerReparieren();
    EXPECT_EQ(m_dm->ReparaturNummer, 1);
}

TEST_F(ReparaturTest, UnlesbareWerteWerdenGezaehltUndGemeldet) {
    anlegenUndStarten();
    // Garbage in two numeric fields of the table file, as a crashed editor or a bad copy leaves it.
    QByteArray dbf = dateiInhalt(pfad(records::TeilnehmerDatei));
    const int kopf = quint8(dbf[8]) | quint8(dbf[9]) << 8;
    const int laenge = quint8(dbf[10]) | quint8(dbf[11]) << 8;
    auto versatz = [](const char* feld) {
        int o = 1; // deletion flag
        for (const tbl::FieldDef& f : records::teilnehmerFelder()) {
            if (f.name == QLatin1String(feld)) return o;
            o += f.length;
        }
        return -1;
    };
    dbf.replace(kopf + 1 * laenge + versatz("STARTNUM"), 10, "   abc  ?!");
    dbf.replace(kopf + 2 * laenge + versatz("LAUFWERT"), 20, "0.03xx              ");
    QFile f(pfad(records::TeilnehmerDatei));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dbf);
    f.close();

    starten();
    ui::zeigen(m_dm->TeilnehmerReparieren()); // as the menu command shows them
    EXPECT_EQ(m_dm->ReparaturFehlendeWerte, 2);
    EXPECT_EQ(m_meldungen,
              (std::vector<Meldung>{
                  {ui::Kind::Warning, QStringLiteral("Bei der Reparatur konnten 2 Feldwerte nicht "
                                                     "übernommen werden.\rDie ursprünglichen Daten "
                                                     "liegen in TeilnehmerCorrupt1.dbf.")}}));
    EXPECT_EQ(dateiInhalt(pfad(QStringLiteral("TeilnehmerCorrupt1.dbf"))), dbf);

    // Every record survives; only the unreadable values are empty.
    tbl::Table& t = *m_dm->TableTeilnehmer;
    t.setIndexName(QString());
    const auto werte = alleWerte(t);
    ASSERT_EQ(werte.size(), 5u);
    const int startnum = t.fieldIndex(QStringLiteral("STARTNUM"));
    const int laufwert = t.fieldIndex(QStringLiteral("LAUFWERT"));
    const int name = t.fieldIndex(QStringLiteral("NAME"));
    EXPECT_EQ(werte[1][name].toString(), QStringLiteral("Albrecht"));
    EXPECT_FALSE(werte[1][startnum].isValid());
    EXPECT_DOUBLE_EQ(werte[1][laufwert].toDouble(), 0.999999);
    EXPECT_EQ(werte[2][name].toString(), QStringLiteral("Meier"));
    EXPECT_EQ(werte[2][startnum].toInt(), -1);
    EXPECT_FALSE(werte[2][laufwert].isValid());
    EXPECT_EQ(t.recordCount(), 5);
}

TEST_F(ReparaturTest, OhneTeilnehmerdateienKeineSicherung) {
    anlegenUndStarten();
    for (const QString& n : TeilnehmerDateien)
        QFile::remove(pfad(n));
    starten();
    m_meldungen.clear();
    EXPECT_THROW(m_dm->TeilnehmerReparieren(), tbl::TableError) << "the rebuild finds no table";
    EXPECT_EQ(m_dm->ReparaturNummer, 0);
    EXPECT_TRUE(QDir(m_dir.path()).entryList({QStringLiteral("TeilnehmerCorrupt*")}).isEmpty());
    EXPECT_FALSE(QFile::exists(pfad(QStringLiteral("Teilnehmer.DBF")))) << "the program creates no table";
}

TEST_F(ReparaturTest, KleingeschriebeneDateinamen) {
    // Tables copied in from the capture station may carry lower-case names.
    anlegenUndStarten();
    for (const char* ext : {"DBF", "DBT", "MDX"})
        ASSERT_TRUE(QFile::rename(pfad(QStringLiteral("Teilnehmer.") + QLatin1String(ext)),
                                  pfad(QStringLiteral("teilnehmer.") + QString::fromLatin1(ext).toLower())));
    starten();
    ASSERT_FALSE(m_dm->TabellenFehler);
    tbl::Table& t = *m_dm->TableTeilnehmer;
    const auto vorher = alleWerte(t);
    m_dm->TeilnehmerReparieren();
    EXPECT_EQ(m_dm->ReparaturNummer, 1);
    QStringList dateien = QDir(m_dir.path()).entryList({QStringLiteral("*eilnehmer*")}, QDir::Files);
    dateien.sort();
    EXPECT_EQ(dateien,
              (QStringList{QStringLiteral("TeilnehmerCorrupt1.dbf"), QStringLiteral("TeilnehmerCorrupt1.dbt"),
                           QStringLiteral("TeilnehmerCorrupt1.mdx"), QStringLiteral("teilnehmer.dbf"),
                           QStringLiteral("teilnehmer.dbt"), QStringLiteral("teilnehmer.mdx")}));
    t.setIndexName(QString());
    EXPECT_EQ(alleWerte(t), vorher);
}

// A memo whose block number is damaged loses its text: counted and reported like every other
// value that could not be taken over, whether it points past the file or is no number at all.
TEST_F(ReparaturTest, BeschaedigterMemoVerweisWirdGezaehlt) {
    for (const char* verweis : {"    999999", "   abc  ?!", "        -3", "       1.5"}) {
        SCOPED_TRACE(verweis);
        m_dm.reset();
        for (const QString& n : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(pfad(n));
        m_meldungen.clear();
        anlegenUndStarten();
        QByteArray dbf = dateiInhalt(pfad(records::TeilnehmerDatei));
        const int kopf = quint8(dbf[8]) | quint8(dbf[9]) << 8;
        int memo = 1;
        for (const tbl::FieldDef& f : records::teilnehmerFelder()) {
            if (f.name == QLatin1String("MEMO1")) break;
            memo += f.length;
        }
        dbf.replace(kopf + memo, 10, verweis);
        QFile f(pfad(records::TeilnehmerDatei));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dbf);
        f.close();
        starten();
        ui::zeigen(m_dm->TeilnehmerReparieren());
        EXPECT_EQ(m_meldungen,
                  (std::vector<Meldung>{
                      {ui::Kind::Warning, QStringLiteral("Bei der Reparatur konnte 1 Feldwert nicht "
                                                         "übernommen werden.\rDie ursprünglichen Daten "
                                                         "liegen in TeilnehmerCorrupt1.dbf.")}}));
        tbl::Table& t = *m_dm->TableTeilnehmer;
        t.setIndexName(QString());
        ASSERT_EQ(t.recordCount(), 5);
        t.first();
        EXPECT_EQ(m_dm->TableTeilnehmerNAME.asString(), QStringLiteral("Zeller")) << "the record is kept";
        EXPECT_TRUE(m_dm->TableTeilnehmerMEMO1.isNull());
        EXPECT_EQ(m_dm->TableTeilnehmerZIELZEIT.asString(), QStringLiteral("10:41:07:052"));
    }
}

// The production index emptied, cut to half, overwritten or deleted, as a new user tried it: the
// program starts with all five tags rebuilt from the records and says so once; the data test and
// every window that sets an index then work as with a sound index.
TEST_F(ReparaturTest, StartBautEinenBeschaedigtenIndexNeuAuf) {
    struct Schaden {
        const char* name;
        std::function<QByteArray(const QByteArray&)> inhalt; // null: deleted
    };
    const std::vector<Schaden> schaeden = {
        {"geleert", [](const QByteArray&) { return QByteArray(); }},
        {"halbiert", [](const QByteArray& b) { return b.left(b.size() / 2); }},
        {"Muell",
         [](const QByteArray& b) {
             QByteArray m(b.size(), '\0');
             for (qsizetype i = 0; i < m.size(); ++i)
                 m[i] = char((i * 7919 + 13) % 251);
             return m;
         }},
        {"geloescht", nullptr},
    };
    for (const Schaden& s : schaeden) {
        SCOPED_TRACE(s.name);
        m_dm.reset();
        for (const QString& n : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(pfad(n));
        m_meldungen.clear();
        anlegenUndStarten();
        const QString mdx = pfad(QStringLiteral("Teilnehmer.MDX"));
        const QByteArray vorher = dateiInhalt(mdx);
        QFile::remove(mdx);
        if (s.inhalt) {
            QFile f(mdx);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(s.inhalt(vorher));
        }

        starten();
        EXPECT_FALSE(m_dm->TabellenFehler);
        EXPECT_EQ(m_meldungen, IndexNeuAufgebaut);
        tbl::Table& t = *m_dm->TableTeilnehmer;
        EXPECT_EQ(t.openMode(), tbl::OpenMode::Exclusive);
        tagsPruefen(beispielTeilnehmer());
        ASSERT_TRUE(t.locate({QStringLiteral("STARTNUM")}, {3}));
        EXPECT_EQ(m_dm->TableTeilnehmerNAME.asString(), QStringLiteral("Albrecht"));

        // The next start finds the index sound and says nothing.
        m_dm.reset();
        m_meldungen.clear();
        starten();
        EXPECT_TRUE(m_meldungen.empty());
    }
}

namespace {

// The system calls with writes refused as a read-only medium refuses them.
tbl::FileAccess schreibgeschuetzt() {
    tbl::FileAccess io = tbl::FileAccess::system();
    io.open = [](const char* p, int flags, mode_t mode) {
        if ((flags & O_ACCMODE) != O_RDONLY) {
            errno = EROFS;
            return -1;
        }
        return ::open(p, flags, mode);
    };
    return io;
}

// New files refused as a full disk refuses them; the tables themselves can still be written in place.
tbl::FileAccess plattenVoll() {
    tbl::FileAccess io = tbl::FileAccess::system();
    io.open = [](const char* p, int flags, mode_t mode) {
        if (flags & O_CREAT) {
            errno = ENOSPC;
            return -1;
        }
        return ::open(p, flags, mode);
    };
    return io;
}

} // namespace

// ---- the start with a damaged participant table -----------------------------------------------

namespace {

// Every file of the data directory with its bytes: what "nothing written" is checked against.
std::map<QString, QByteArray> verzeichnisInhalt(const QString& dir) {
    std::map<QString, QByteArray> r;
    for (const QString& n : QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        r[n] = dateiInhalt(QDir(dir).filePath(n));
    return r;
}

void schreibeDatei(const QString& pfad, const QByteArray& inhalt) {
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(inhalt), inhalt.size());
}

struct Schaden {
    const char* name;
    std::function<void(const QString& dir)> anrichten;
    int saetzeNachher;         // records the repaired table holds
    int fehlendeSaetze;        // records counted by the header but not whole in the file
    int fehlendeWerte;         // values not taken over (the one memo of the sample)
    const char* grundEnthaelt; // part of what the question says is wrong
};

int satzlaenge(const QByteArray& dbf) {
    return quint8(dbf[10]) | quint8(dbf[11]) << 8;
}

const std::vector<Schaden> Schaeden = {
    {"MemodateiFehlt",
     [](const QString& dir) {
         ASSERT_TRUE(QFile::remove(QDir(dir).filePath(QStringLiteral("Teilnehmer.DBT"))));
     },
     5, 0, 1, "fehlt"},
    {"MemodateiLeer",
     [](const QString& dir) { schreibeDatei(QDir(dir).filePath(QStringLiteral("Teilnehmer.DBT")), {}); }, 5,
     0, 1, "zu kurz"},
    {"MemodateiNachDemKopfAbgeschnitten", // the copy ended before the memo block its header counts
     [](const QString& dir) {
         const QString dbt = QDir(dir).filePath(QStringLiteral("Teilnehmer.DBT"));
         schreibeDatei(dbt, dateiInhalt(dbt).left(512));
     },
     5, 0, 1, "zu kurz"},
    {"TabelleImLetztenSatzAbgeschnitten",
     [](const QString& dir) {
         const QString dbf = QDir(dir).filePath(records::TeilnehmerDatei);
         QByteArray b = dateiInhalt(dbf);
         if (b.endsWith('\x1A')) b.chop(1);
         b.chop(satzlaenge(b) / 2); // a copy cut short on a USB stick
         schreibeDatei(dbf, b);
     },
     4, 1, 0, "kürzer"},
    {"SatzanzahlGroesserAlsDieDatei",
     [](const QString& dir) {
         const QString dbf = QDir(dir).filePath(records::TeilnehmerDatei);
         QByteArray b = dateiInhalt(dbf);
         b[4] = char(8); // the header counts 8 records, the file holds 5
         schreibeDatei(dbf, b);
     },
     5, 3, 0, "kürzer"},
};

} // namespace

class StartReparaturTest : public ReparaturTest, public ::testing::WithParamInterface<Schaden> {};

TEST_P(StartReparaturTest, NeinSchreibtNichtsJaReparierUndStartet) {
    const Schaden& s = GetParam();
    anlegenUndStarten();
    s.anrichten(m_dir.path());
    const auto vorher = verzeichnisInhalt(m_dir.path());

    // "Nein": the start ends as with a table that cannot be opened, and not a byte has changed.
    starten();
    EXPECT_TRUE(m_meldungen.empty()) << "the question comes first";
    EXPECT_TRUE(m_dm->TabellenFehler);
    ASSERT_FALSE(m_dm->ReparaturAngebot.isEmpty());
    EXPECT_TRUE(m_dm->ReparaturAngebot.startsWith(
        QStringLiteral("Die Tabelle Teilnehmer kann nicht geöffnet werden:\r")));
    EXPECT_TRUE(m_dm->ReparaturAngebot.contains(QString::fromUtf8(s.grundEnthaelt)))
        << m_dm->ReparaturAngebot.toStdString();
    EXPECT_TRUE(m_dm->ReparaturAngebot.contains(QStringLiteral("TeilnehmerCorrupt1")));
    EXPECT_TRUE(m_dm->ReparaturAngebot.endsWith(
        QStringLiteral("Soll die Teilnehmertabelle jetzt repariert werden?")));
    ui::zeigen(m_dm->StartReparatur(false));
    EXPECT_EQ(m_meldungen,
              (std::vector<Meldung>{
                  {ui::Kind::Error, QStringLiteral("Die Tabelle Teilnehmer kann nicht geöffnet werden")},
                  {ui::Kind::Information,
                   QStringLiteral("Die Tabelle ist entweder nicht vorhanden, oder defekt.")}}));
    EXPECT_TRUE(m_dm->TabellenFehler);
    m_dm.reset();
    EXPECT_EQ(verzeichnisInhalt(m_dir.path()), vorher);

    // "Ja": backup first, every whole record taken over, and the program starts normally.
    m_meldungen.clear();
    starten();
    ASSERT_FALSE(m_dm->ReparaturAngebot.isEmpty());
    ui::zeigen(m_dm->StartReparatur(true));
    EXPECT_FALSE(m_dm->TabellenFehler);
    EXPECT_EQ(m_dm->ReparaturNummer, 1);
    EXPECT_EQ(m_dm->ReparaturFehlendeSaetze, s.fehlendeSaetze);
    EXPECT_EQ(m_dm->ReparaturFehlendeWerte, s.fehlendeWerte);
    ASSERT_FALSE(m_meldungen.empty());
    EXPECT_EQ(m_meldungen[0],
              (Meldung{ui::Kind::Information,
                       QStringLiteral("Die Teilnehmertabelle wurde repariert.\rDie "
                                      "ursprünglichen Dateien liegen in TeilnehmerCorrupt1.")}));
    EXPECT_EQ(m_meldungen.size(), s.fehlendeSaetze + s.fehlendeWerte > 0 ? 2u : 1u);
    if (m_meldungen.size() > 1) {
        EXPECT_EQ(m_meldungen[1].kind, ui::Kind::Warning);
    }
    for (const char* ext : {"DBF", "DBT", "MDX"}) {
        const QString n = QStringLiteral("Teilnehmer.") + QLatin1String(ext);
        if (vorher.count(n)) {
            EXPECT_EQ(
                dateiInhalt(pfad(QStringLiteral("TeilnehmerCorrupt1.") + QString::fromLatin1(ext).toLower())),
                vorher.at(n))
                << "backup of " << ext;
        }
    }
    tbl::Table& t = *m_dm->TableTeilnehmer;
    ASSERT_TRUE(t.isOpen());
    EXPECT_EQ(t.openMode(), tbl::OpenMode::Exclusive);
    EXPECT_EQ(t.recordCount(), s.saetzeNachher);
    auto saetze = beispielTeilnehmer();
    saetze.resize(size_t(s.saetzeNachher));
    tagsPruefen(saetze);
    EXPECT_TRUE(arbeitsReste().isEmpty());

    // The next start finds a sound table.
    m_dm.reset();
    m_meldungen.clear();
    starten();
    EXPECT_FALSE(m_dm->TabellenFehler);
    EXPECT_TRUE(m_dm->ReparaturAngebot.isEmpty());
    EXPECT_TRUE(m_meldungen.empty());
}

INSTANTIATE_TEST_SUITE_P(Schaeden, StartReparaturTest, ::testing::ValuesIn(Schaeden),
                         [](const auto& info) { return std::string(info.param.name); });

// The start's repair of a table that did not open fails half way: the error is reported, and the
// table that cannot be opened again either leaves its reason on stderr.
TEST_F(ReparaturTest, MisslungeReparaturBeimStartHinterlaesstDenGrundDerNichtGeoeffnetenTabelle) {
    anlegenUndStarten();
    ASSERT_TRUE(QFile::remove(pfad(QStringLiteral("Teilnehmer.DBT"))));
    starten();
    ASSERT_FALSE(m_dm->ReparaturAngebot.isEmpty());
    m_dm->ReparaturSchritt = [](int n) {
        if (n == 3) throw tbl::TableError(QStringLiteral("Schreibfehler (Test)"));
    };
    ::testing::internal::CaptureStderr();
    const plat::Meldungen meldungen = m_dm->StartReparatur(true);
    const QString spur = QString::fromStdString(::testing::internal::GetCapturedStderr());
    ASSERT_EQ(meldungen.size(), 1u);
    EXPECT_TRUE(meldungen[0].text.contains(QStringLiteral("Schreibfehler (Test)")))
        << meldungen[0].text.toStdString();
    EXPECT_TRUE(m_dm->TabellenFehler);
    EXPECT_FALSE(m_dm->TableTeilnehmer->isOpen());
    EXPECT_TRUE(spur.contains(QStringLiteral("Die Teilnehmertabelle konnte nicht wieder geöffnet werden: ")))
        << spur.toStdString();
}

// A damaged table that another program holds is not offered for repair: the repair could not
// have it either, and the user learns of the other program.
TEST_F(ReparaturTest, GesperrteBeschaedigteTabelleWirdNichtAngeboten) {
    anlegenUndStarten();
    ASSERT_TRUE(QFile::remove(pfad(QStringLiteral("Teilnehmer.DBT"))));
    const int fd = ::open(QFile::encodeName(pfad(records::TeilnehmerDatei)).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_SH), 0); // a reader elsewhere holds it
    const auto vorher = verzeichnisInhalt(m_dir.path());
    starten();
    ::close(fd);
    EXPECT_TRUE(m_dm->ReparaturAngebot.isEmpty());
    EXPECT_TRUE(m_dm->TabellenFehler);
    EXPECT_EQ(
        m_meldungen,
        (std::vector<Meldung>{
            {ui::Kind::Error, QStringLiteral("Die Tabelle Teilnehmer kann nicht geöffnet werden")},
            {ui::Kind::Information, QStringLiteral("Die Tabelle ist entweder nicht vorhanden, oder defekt.")},
            {ui::Kind::Information,
             QStringLiteral("Die Tabelle Teilnehmer wird von einem anderen Programm benutzt (zum "
                            "Beispiel von QuorvelPro, das schon läuft).\rBeenden Sie jenes Programm "
                            "und starten Sie QuorvelPro dann neu.")}}));
    m_dm.reset();
    EXPECT_EQ(verzeichnisInhalt(m_dir.path()), vorher);
}

TEST_F(ReparaturTest, BefundUnterscheidetDieUrsachen) {
    anlegenUndStarten();
    const QString dbf = pfad(records::TeilnehmerDatei);
    const tbl::FileAccess& io = tbl::FileAccess::system();
    EXPECT_EQ(TDM::TabelleBefinden(pfad(QStringLiteral("Fehlt.DBF")), QStringLiteral("x"), io, true).art,
              Tabellenbefund::Art::Fehlt);
    {
        tbl::Table halter;
        halter.setFileName(dbf);
        halter.open(tbl::OpenMode::Exclusive);
        const Tabellenbefund b = TDM::TabelleBefinden(dbf, QStringLiteral("x"), io, true);
        EXPECT_EQ(b.art, Tabellenbefund::Art::Gesperrt);
        EXPECT_FALSE(b.reparierbar);
    }
    const Tabellenbefund b = TDM::TabelleBefinden(dbf, QStringLiteral("x"), schreibgeschuetzt(), true);
    EXPECT_EQ(b.art, Tabellenbefund::Art::Schreibgeschuetzt);
    EXPECT_EQ(b.grund, QStringLiteral("Der Datenträger ist schreibgeschützt."));
    EXPECT_FALSE(b.reparierbar);
    // A table file with no fields left to read is damaged beyond what the repair can take over.
    schreibeDatei(dbf, QByteArray(100, 'x'));
    const Tabellenbefund kaputt = TDM::TabelleBefinden(dbf, QStringLiteral("x"), io, true);
    EXPECT_EQ(kaputt.art, Tabellenbefund::Art::Beschaedigt);
    EXPECT_FALSE(kaputt.reparierbar);
}

// ---- leftovers of a killed repair, junk in the memo file ---------------------------------------

TEST_F(ReparaturTest, ResteEinerAbgebrochenenReparaturWerdenEntfernt) {
    anlegenUndStarten();
    const auto rest = [&](const char* name) {
        QDir(m_dir.path()).mkpath(QString::fromLatin1(name));
        schreibeDatei(pfad(QString::fromLatin1(name) + QStringLiteral("/Teilnehmer.DBF")), "halb");
    };
    rest("TeilnehmerReparatur-a1B2c3");
    rest("TeilnehmerReparatur-Kopie-vom-Mai"); // the user's own folder: not the repair's name
    // The start, which holds the tables, removes what a killed repair left.
    starten();
    EXPECT_EQ(arbeitsReste(), QStringList{QStringLiteral("TeilnehmerReparatur-Kopie-vom-Mai")});
    // And so does the next repair, while the program runs.
    rest("TeilnehmerReparatur-zZ9yY8");
    m_dm->TeilnehmerReparieren();
    EXPECT_EQ(arbeitsReste(), QStringList{QStringLiteral("TeilnehmerReparatur-Kopie-vom-Mai")});
}

// Junk over a memo's blocks (a bad sector, another program's bytes) is no memo: counted among the
// values not taken over, never copied into the repaired table as if it were the speaker's note.
TEST_F(ReparaturTest, MuellImMemoblockWirdGezaehlt) {
    anlegenUndStarten();
    const QString dbt = pfad(QStringLiteral("Teilnehmer.DBT"));
    QByteArray b = dateiInhalt(dbt);
    ASSERT_GE(b.size(), 1024);
    for (qsizetype i = 512; i < b.size(); ++i)
        b[i] = char('A' + (i * 31) % 26);
    schreibeDatei(dbt, b);
    starten();
    ui::zeigen(m_dm->TeilnehmerReparieren());
    EXPECT_EQ(m_dm->ReparaturFehlendeWerte, 1);
    EXPECT_EQ(m_meldungen,
              (std::vector<Meldung>{
                  {ui::Kind::Warning, QStringLiteral("Bei der Reparatur konnte 1 Feldwert nicht "
                                                     "übernommen werden.\rDie ursprünglichen Daten "
                                                     "liegen in TeilnehmerCorrupt1.dbf.")}}));
    tbl::Table& t = *m_dm->TableTeilnehmer;
    t.setIndexName(QString());
    t.first();
    EXPECT_EQ(m_dm->TableTeilnehmerNAME.asString(), QStringLiteral("Zeller"));
    EXPECT_TRUE(m_dm->TableTeilnehmerMEMO1.isNull());
}

// ---- a read-only data directory, a full disk at close ------------------------------------------

TEST_F(ReparaturTest, SchreibgeschuetztesVerzeichnisNenntDenGrund) {
    anlegenUndStarten();
    m_dm = std::make_unique<TDM>();
    m_dm->setDateizugriff(schreibgeschuetzt());
    ui::zeigen(m_dm->DataModuleCreate());
    EXPECT_TRUE(m_dm->TabellenFehler);
    EXPECT_TRUE(m_dm->ReparaturAngebot.isEmpty());
    EXPECT_EQ(
        m_meldungen,
        (std::vector<Meldung>{
            {ui::Kind::Error, QStringLiteral("Die Tabelle Kategorie kann nicht geöffnet werden")},
            {ui::Kind::Error, QStringLiteral("Die Tabelle Teilnehmer kann nicht geöffnet werden")},
            {ui::Kind::Information,
             QStringLiteral("Die Tabellen im Verzeichnis %1 können nicht zum Schreiben geöffnet werden:\r"
                            "Der Datenträger ist schreibgeschützt.")
                 .arg(QDir::toNativeSeparators(m_dm->Verzeichnis))}}));
}

// A memo or index file marked read-only in a folder that may be written: the start names that
// file and offers no repair (the records are sound, and a repair could not replace the file
// either), and writes nothing. The index file is refused at the start too: the engine would only
// find it at the first save.
TEST_F(ReparaturTest, SchreibgeschuetzteNebendateiWirdGenanntUndNichtRepariert) {
    const struct {
        const char* datei;
        const char* art;
    } faelle[] = {{"Teilnehmer.DBT", "Die Memodatei"}, {"Teilnehmer.MDX", "Die Indexdatei"}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.datei);
        m_dm.reset();
        m_meldungen.clear();
        anlegenUndStarten();
        const QByteArray gesperrt = QByteArray("/") + f.datei;
        tbl::FileAccess io = tbl::FileAccess::system();
        io.open = [gesperrt](const char* p, int flags, mode_t mode) {
            if ((flags & O_ACCMODE) != O_RDONLY && QByteArray(p).endsWith(gesperrt)) {
                errno = EACCES;
                return -1;
            }
            return ::open(p, flags, mode);
        };
        const auto vorher = verzeichnisInhalt(m_dir.path());
        m_dm = std::make_unique<TDM>();
        m_dm->setDateizugriff(io);
        ui::zeigen(m_dm->DataModuleCreate());
        EXPECT_TRUE(m_dm->TabellenFehler);
        EXPECT_TRUE(m_dm->ReparaturAngebot.isEmpty());
        EXPECT_TRUE(m_dm->TableKategorie->isOpen());
        EXPECT_EQ(m_meldungen,
                  (std::vector<Meldung>{
                      {ui::Kind::Error, QStringLiteral("Die Tabelle Teilnehmer kann nicht geöffnet werden")},
                      {ui::Kind::Information,
                       QStringLiteral("%1 %2 kann nicht zum Schreiben geöffnet werden:\r"
                                      "Keine Berechtigung für diese Datei oder dieses Verzeichnis.")
                           .arg(QLatin1String(f.art),
                                QDir::toNativeSeparators(
                                    QDir(m_dm->Verzeichnis).filePath(QLatin1String(f.datei))))}}));
        m_dm.reset();
        EXPECT_EQ(verzeichnisInhalt(m_dir.path()), vorher);
    }
}

// The same with the permissions of the files and the directory, where the system enforces them
// (not for root, who may write anyway: the simulated medium above covers that case).
TEST_F(ReparaturTest, SchreibgeschuetzteDateienNennenDenGrund) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes to read-only files; the simulated medium covers it";
    anlegenUndStarten();
    for (const QString& n : QDir(m_dir.path()).entryList(QDir::Files))
        QFile::setPermissions(pfad(n), QFileDevice::ReadOwner);
    starten();
    for (const QString& n : QDir(m_dir.path()).entryList(QDir::Files))
        QFile::setPermissions(pfad(n), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_EQ(m_meldungen.size(), 3u);
    EXPECT_TRUE(m_meldungen[2].text.endsWith(
        QStringLiteral("Keine Berechtigung für diese Datei oder dieses Verzeichnis.")))
        << m_meldungen[2].text.toStdString();
}

TEST_F(ReparaturTest, VolleFestplatteBeimSchliessenWirdGemeldet) {
    anlegenUndStarten();
    starten();
    tbl::Table& t = *m_dm->TableTeilnehmer;
    ASSERT_TRUE(t.locate({QStringLiteral("NAME")}, {QStringLiteral("Albrecht")}));
    t.edit();
    m_dm->TableTeilnehmerLAUFWERT.setAsFloat(0.001); // moves the record in the LAUFWERT order
    t.post();
    m_dm->setDateizugriff(plattenVoll());
    ui::zeigen(m_dm->TabellenSchliessen());
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Warning);
    EXPECT_TRUE(m_meldungen[0].text.startsWith(
        QStringLiteral("Der Index der Tabelle Teilnehmer konnte beim Beenden nicht gespeichert werden:\r")))
        << m_meldungen[0].text.toStdString();
    EXPECT_TRUE(m_meldungen[0].text.contains(QStringLiteral("Der Datenträger ist voll.")));
    EXPECT_TRUE(
        m_meldungen[0].text.endsWith(QStringLiteral("Die Datensätze sind vollständig gespeichert; der Index "
                                                    "wird beim nächsten Start aus ihnen neu aufgebaut.")));
    EXPECT_FALSE(t.isOpen());
    EXPECT_FALSE(m_dm->TableKategorie->isOpen());

    // A start on the still full disk rebuilds the index and says once that it cannot save it.
    m_dm.reset();
    m_meldungen.clear();
    m_dm = std::make_unique<TDM>();
    m_dm->setDateizugriff(plattenVoll());
    ui::zeigen(m_dm->DataModuleCreate());
    EXPECT_FALSE(m_dm->TabellenFehler);
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Warning);
    EXPECT_TRUE(m_meldungen[0].text.contains(QStringLiteral("kann aber nicht gespeichert werden")))
        << m_meldungen[0].text.toStdString();
    auto saetze = beispielTeilnehmer();
    saetze[1][QStringLiteral("LAUFWERT")] = 0.001;
    EXPECT_EQ(reihenfolge(*m_dm->TableTeilnehmer, QStringLiteral("LAUFWERT")),
              erwarteteOrdnung(saetze).at(QStringLiteral("LAUFWERT")))
        << "the program works with the rebuilt order";

    // With room again the start writes the index at once and says nothing; other readers of the
    // .MDX see the right order.
    m_dm.reset();
    m_meldungen.clear();
    starten();
    EXPECT_TRUE(m_meldungen.empty());
    const auto gelesen = tbl::mdx::parse(dateiInhalt(pfad(QStringLiteral("Teilnehmer.MDX"))));
    bool gefunden = false;
    for (const auto& info : gelesen) {
        if (info.name != QLatin1String("LAUFWERT")) continue;
        gefunden = true;
        EXPECT_EQ(info.recordOrder, erwarteteOrdnung(saetze).at(QStringLiteral("LAUFWERT")));
    }
    EXPECT_TRUE(gefunden);
}
