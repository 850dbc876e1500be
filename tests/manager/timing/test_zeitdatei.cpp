// Reading a time file into review lines and category starts, the corrected copy, and storing the
// accepted review lines.
#include "manager/timing/laufzeiten.h"
#include "tests/manager/timing/timingfixture.h"

#include <QDir>
#include <QFile>

using namespace laufzeiten;
using namespace timingtest;

namespace {

// Follows a time file from its text to the stored records. zeitdateiLesen turns the lines into
// review lines, category starts and errors; kopieName and KorrigierteKopie name and write the
// corrected copy; pruefzeilenPruefen checks the edited review lines, and pruefzeilenSpeichern and
// kategorienStarten write to the tables. The tests up to KorrigierteKopie work on lists and
// temporary directories, the Speichern tests on a fixture with three categories. The sample here
// mixes usable lines with a heading, an empty line and one without a semicolon.
const QStringList Datei = {
    QStringLiteral("Startzeit;09:30:00:125;Kategorie A/d"),
    QStringLiteral("Startzeit;09:31:12.004;Teilnehmer 7/1234"),
    QStringLiteral("7;10:02:45:830"),
    QStringLiteral(";10:03:00:000"),
    QStringLiteral("Startnummer;Zeit"),
    QString(),
    QStringLiteral("ohne Trenner"),
    QStringLiteral("100001;10:04:00:000"),
};

// One line with two codes or numbers, split by a slash, gives two entries. Of the eight sample
// lines the category line, the heading, the empty one and the one without a semicolon yield no
// review line; the participant start yields two, which makes five. The line without a number
// stays, with four blanks, and so does 100001, which is only refused when it is to be stored.
TEST(Zeitdatei, ReviewLinesAlignTheirSemicolonsAndCategoryLinesAreKeptForTheCopy) {
    const Einlesung e = zeitdateiLesen(Datei);
    EXPECT_TRUE(e.fehler.isEmpty());
    EXPECT_EQ(e.kategorieZeilen, QStringList{Datei.at(0)});
    ASSERT_EQ(e.kategorieStarts.size(), 2u);
    EXPECT_EQ(e.kategorieStarts[0].code, QStringLiteral("A"));
    EXPECT_EQ(e.kategorieStarts[1].code, QStringLiteral("d"));
    EXPECT_EQ(e.kategorieStarts[1].zeit, QStringLiteral("09:30:00:125"));
    EXPECT_EQ(e.kategorieStarts[1].zeile, 1);
    // A start read with a point is shown with a colon; number 7 gets three blanks, 1234 none.
    EXPECT_EQ(e.pruefzeilen, (QStringList{
                                 QStringLiteral("Start 7   ;09:31:12:004"),
                                 QStringLiteral("Start 1234;09:31:12:004"),
                                 QStringLiteral("7   ;10:02:45:830"),
                                 QStringLiteral("    ;10:03:00:000"),
                                 QStringLiteral("100001;10:04:00:000"),
                             }));
}

TEST(Zeitdatei, CrLfAndLfFilesReadAlike) {
    QTemporaryDir dir;
    const QString crlf = dir.filePath(QStringLiteral("crlf.txt"));
    const QString lf = dir.filePath(QStringLiteral("lf.txt"));
    QFile a(crlf), b(lf);
    ASSERT_TRUE(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
    // Opened without the Text flag, so the line ends reach the disk exactly as written here.
    a.write(Datei.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
    b.write(Datei.join(QStringLiteral("\n")).toLatin1() + "\n");
    a.close();
    b.close();
    const Einlesung x = zeitdateiLesen(crlf);
    const Einlesung y = zeitdateiLesen(lf);
    EXPECT_EQ(x.pruefzeilen, y.pruefzeilen);
    EXPECT_EQ(x.kategorieZeilen, y.kategorieZeilen);
    // Without a fixed count, two results that were both empty would pass as alike.
    EXPECT_EQ(x.pruefzeilen.size(), 5);
    EXPECT_THROW(zeitdateiLesen(dir.filePath(QStringLiteral("fehlt.txt"))), plat::Fehler);
}

TEST(Zeitdatei, EveryStartLineWithAnUnreadableTimeIsNamedByItsLineNumber) {
    const Einlesung e = zeitdateiLesen(QStringList{
        QStringLiteral("Startzeit;09:30:00:125;Kategorie A"),
        QStringLiteral("Startzeit;xx:30:00:125;Kategorie B"),
        QStringLiteral("5;10:00:00:000"),
        QStringLiteral("Startzeit;24:00:00:000;Teilnehmer 5"),
    });
    ASSERT_EQ(e.fehler.size(), 2);
    EXPECT_TRUE(e.fehler[0].startsWith(QStringLiteral("Zeile 2: 'xx:30:00:125'")))
        << e.fehler[0].toStdString();
    EXPECT_TRUE(e.fehler[1].startsWith(QStringLiteral("Zeile 4: '24:00:00:000'")))
        << e.fehler[1].toStdString();
}

TEST(KopieName, VersionsCountOnAndOnlyTheFileNameIsLookedAt) {
    // Only %V followed by digits at the end of the name counts as a version, so %Vorlauf is kept
    // and %V1 is added; %V9 goes to %V10 as a number. The result ends in .txt, also for .TXT or no
    // ending. A version in a directory name is ignored.
    const std::vector<std::pair<QString, QString>> faelle = {
        {QStringLiteral("/d/Lauf.txt"), QStringLiteral("/d/Lauf %V1.txt")},
        {QStringLiteral("/d/Lauf %V1.txt"), QStringLiteral("/d/Lauf %V2.txt")},
        {QStringLiteral("/d/Lauf %V9.txt"), QStringLiteral("/d/Lauf %V10.txt")},
        {QStringLiteral("/d/Lauf %V10.txt"), QStringLiteral("/d/Lauf %V11.txt")},
        {QStringLiteral("/d/Lauf.TXT"), QStringLiteral("/d/Lauf %V1.txt")},
        {QStringLiteral("/Sicherung %V3/Lauf.txt"), QStringLiteral("/Sicherung %V3/Lauf %V1.txt")},
        {QStringLiteral("/d/Lauf %Vorlauf.txt"), QStringLiteral("/d/Lauf %Vorlauf %V1.txt")},
        {QStringLiteral("Lauf"), QStringLiteral("Lauf %V1.txt")},
        // The name is the user's: "%1" and "%2" in it stay as they are.
        {QStringLiteral("/d/Lauf%2.txt"), QStringLiteral("/d/Lauf%2 %V1.txt")},
        {QStringLiteral("/d/%1%2 %V3.txt"), QStringLiteral("/d/%1%2 %V4.txt")},
    };
    for (const auto& [ein, aus] : faelle)
        EXPECT_EQ(kopieName(ein), aus) << ein.toStdString();
    EXPECT_EQ(kopieVersion(QStringLiteral("/d/Lauf %V10.txt")), 10);
    EXPECT_EQ(kopieVersion(QStringLiteral("/x %V3/Lauf.txt")), 0);
}

TEST(KorrigierteKopie, AppearsOnlyWhenCommittedAndNeverReplacesAnExistingCopy) {
    QTemporaryDir dir;
    const QString v1 = dir.filePath(QStringLiteral("Lauf %V1.txt"));
    {
        // The constructor already creates the temporary file; leaving the block without
        // festschreiben removes it, which is the cancel case.
        KorrigierteKopie k(v1);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0); // the temp name is hidden
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "cancel leaves nothing";

    {
        KorrigierteKopie k(v1);
        // festschreiben returns the name really used, which can differ from the one given, as the
        // next block shows.
        EXPECT_EQ(k.festschreiben({QStringLiteral("a"), QStringLiteral("ä")}), v1);
    }
    // Latin-1 with CR LF after the last line too: ä is the single byte E4.
    EXPECT_EQ(testutil::dateiInhalt(v1), QByteArray("a\r\n\xE4\r\n"));

    // The same name again: the first copy stays, the new one takes the next free version.
    {
        KorrigierteKopie k(v1);
        EXPECT_EQ(k.festschreiben({QStringLiteral("b")}), dir.filePath(QStringLiteral("Lauf %V2.txt")));
    }
    EXPECT_EQ(testutil::dateiInhalt(v1), QByteArray("a\r\n\xE4\r\n"));
    // A cancelled reading leaves every earlier copy as it was.
    { KorrigierteKopie k(v1); }
    EXPECT_EQ(testutil::dateiInhalt(v1), QByteArray("a\r\n\xE4\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // A missing directory shows in the constructor, before there is any text to write.
    EXPECT_THROW(KorrigierteKopie(dir.filePath(QStringLiteral("fehlt/Lauf %V1.txt"))), plat::Fehler);
}

// Tables for the storing tests: A has no start, D a five-character one that counts as none, H a
// full one. Participant 8 already has a finish, and 100000 is the highest number accepted.
// rueckfragen collects messages and questions and answers a question with m_ja, which starts as
// No.
class Speichern : public TimingTest {
protected:
    void SetUp() override {
        TimingTest::SetUp();
        starten({satz({{"CODE", "A"}, {"STARTZEIT", ""}}), satz({{"CODE", "D"}, {"STARTZEIT", "09:00"}}),
                 satz({{"CODE", "H"}, {"STARTZEIT", "08:00:00:000"}})},
                {laeufer(7, "A"), laeufer(8, "A", {{"ZIELZEIT", "10:00:00:000"}}), laeufer(100000, "A")});
    }
    // The lambdas hold this, so the result must not outlive the fixture. The order matters: first
    // the message, then the question.
    Rueckfragen rueckfragen() {
        return {[this](const QString& t) { m_texte.append(t); },
                [this](const QString& t) {
                    m_fragen.append(t);
                    return m_ja;
                }};
    }
    QStringList m_texte, m_fragen;
    bool m_ja = false;
};

TEST_F(Speichern, CategoryStartsSetOnceAndASecondDifferentStartIsReported) {
    const KategorieErgebnis r = kategorienStarten(*m_dm, {{1, "a", "09:30:00:125"},
                                                          {1, "d", "09:30:00:125"},
                                                          {2, "A", "09:40:00:000"},
                                                          {2, "H", "08:00:00:000"},
                                                          {3, "ABC", "09:00:00:000"},
                                                          {3, "X", "09:00:00:000"}});
    EXPECT_EQ(kategorieStart("A"), QStringLiteral("09:30:00:125")); // lower case finds A
    EXPECT_EQ(kategorieStart("D"), QStringLiteral("09:30:00:125")); // five characters are no start
    EXPECT_EQ(kategorieStart("H"), QStringLiteral("08:00:00:000"));
    EXPECT_EQ(r.zweiteStarts,
              QStringList{QStringLiteral("Kategorie A: Startzeit 09:30:00:125 bleibt, 09:40:00:000 (Zeile 2) "
                                         "wurde nicht übernommen.")});
    EXPECT_EQ(
        r.nichtGefunden,
        (QStringList{
            QStringLiteral("In der Tabelle der Kategorien kann die Kategorie ABC nicht gefunden "
                           "werden.\r==> Die Startzeit kann der Kategorie ABC nicht zugeteilt werden."),
            QStringLiteral("In der Tabelle der Kategorien kann die Kategorie X nicht gefunden "
                           "werden.\r==> Die Startzeit kann der Kategorie X nicht zugeteilt werden.")}));
}

TEST_F(Speichern, CategoryStartsLeaveTheCategoryWindowsCursorAlsoWhenAPostFails) {
    tbl::Table& k = *m_dm->TableKategorie;
    k.setFilter(QStringLiteral("CODE <> 'A'")); // the window's filter hides the category to be set
    k.setFiltered(true);
    k.last();
    const tbl::Bookmark vorher = k.bookmark();
    // 0 stands for no record; with it the later comparisons would prove nothing.
    ASSERT_NE(vorher, 0u);
    const std::vector<KategorieStart> starts = {{1, "A", "09:30:00:000"}, {1, "D", "09:30:00:000"}};

    schreibfehlerNach(k, 1); // the second category's post fails
    EXPECT_THROW(kategorienStarten(*m_dm, starts), tbl::TableError);
    EXPECT_EQ(k.state(), tbl::State::Browse); // the half-set start is dropped
    EXPECT_TRUE(k.filtered());
    EXPECT_EQ(k.filter(), QStringLiteral("CODE <> 'A'"));
    EXPECT_EQ(k.bookmark(), vorher);
    // The category written before the failure keeps its start; nothing is rolled back, so a second
    // run has to cope with it.
    EXPECT_EQ(kategorieStart("A"), QStringLiteral("09:30:00:000"));
    EXPECT_EQ(kategorieStart("D"), QStringLiteral("09:00"));

    k.setFileAccess(tbl::FileAccess::system());
    const KategorieErgebnis r = kategorienStarten(*m_dm, starts);
    EXPECT_TRUE(r.nichtGefunden.isEmpty());
    EXPECT_TRUE(r.zweiteStarts.isEmpty()); // the same start again is no second start
    EXPECT_EQ(kategorieStart("D"), QStringLiteral("09:30:00:000"));
    EXPECT_TRUE(k.filtered());
    EXPECT_EQ(k.bookmark(), vorher);
}

TEST_F(Speichern, EditedLinesAreCheckedBeforeAnythingIsStored) {
    const QStringList zeilen = {
        QStringLiteral("Start 7   ;09:31:12:004"),
        QStringLiteral("8   ;10:0:45:830"),
        QStringLiteral("7   ;"),
        QStringLiteral("0   ;"),
        QString(),
        QStringLiteral("7;10:02:45.830"),
        QStringLiteral("7;1O:02:45:830"),
    };
    // The check only returns messages, numbered from 1 with the empty line counted in.
    EXPECT_EQ(
        pruefzeilenPruefen(zeilen),
        (QStringList{QStringLiteral("Zeile 2: '10:0:45:830' ist keine gültige Uhrzeit (8   ;10:0:45:830)"),
                     QStringLiteral("Zeile 3: 7   ; hat keine Zeit"),
                     QStringLiteral("Zeile 7: '1O:02:45:830' ist keine gültige Uhrzeit (7;1O:02:45:830)")}));
}

TEST_F(Speichern, StoresStartsAndFinishesAndAsksBeforeADifferentTimeIsReplaced) {
    const QStringList zeilen = {
        QStringLiteral("Start 7   ;09:31:12:004"),
        QStringLiteral("7   ;10:02:45:830"),
        QStringLiteral("8   ;10:00:00:000"), // equal: nothing asked
        QStringLiteral("8   ;10:05:00:000"), // different: asked, No keeps it
        QStringLiteral("9   ;10:06:00:000"),
        QStringLiteral("    ;10:07:00:000"),
        QStringLiteral("100000;10:08:00:000"),
        QStringLiteral("100001;10:09:00:000"),
        QStringLiteral("0   ;"),
    };
    // m_ja is false here, so the finish 10:05 for number 8 is asked about and dropped. The line
    // with number 0 and no time causes neither a store nor a message.
    pruefzeilenSpeichern(*m_dm, zeilen, rueckfragen());
    EXPECT_EQ(feld(7, "STARTZEIT"), QStringLiteral("09:31:12:004"));
    EXPECT_EQ(feld(7, "ZIELZEIT"), QStringLiteral("10:02:45:830"));
    EXPECT_EQ(feld(8, "ZIELZEIT"), QStringLiteral("10:00:00:000"));
    EXPECT_EQ(feld(100000, "ZIELZEIT"), QStringLiteral("10:08:00:000"));
    EXPECT_EQ(m_fragen, QStringList{QStringLiteral(
                            "Der Teilnehmer Muster8 Hans mit der Startnummer 8 hat bereits eine Zielzeit.\r"
                            "Soll die bereits registrierte Zielzeit 10:00:00:000\rmit der neuen Zielzeit "
                            "10:05:00:000 überschrieben werden?")});
    // 9 is a valid number that nobody holds, so it gets a different text from the empty number and
    // 100001, which are not valid at all. The lines after a refused one are still stored, as
    // 100000 shows.
    EXPECT_EQ(
        m_texte,
        (QStringList{QStringLiteral("In der Tabelle der Teilnehmer kann die Startnummer 9 nicht gefunden "
                                    "werden.\r==> Die Zieleinlaufzeit 10:06:00:000 kann keiner Person "
                                    "zugeteilt werden."),
                     QStringLiteral("Der Zieleinlaufzeit 10:07:00:000 ist keine gültige Startnummer () "
                                    "zugeordnet.\r==> Die Zieleinlaufzeit 10:07:00:000 kann nicht zugeteilt "
                                    "werden."),
                     QStringLiteral("Der Zieleinlaufzeit 10:09:00:000 ist keine gültige Startnummer (100001) "
                                    "zugeordnet.\r==> Die Zieleinlaufzeit 10:09:00:000 kann nicht zugeteilt "
                                    "werden.")}));

    m_ja = true;
    pruefzeilenSpeichern(*m_dm, {QStringLiteral("8   ;10:05:00:000")}, rueckfragen());
    EXPECT_EQ(feld(8, "ZIELZEIT"), QStringLiteral("10:05:00:000"));
    // The copy line of a review line is the line without blanks.
    EXPECT_EQ(kopieZeile(QStringLiteral("Start 7   ;09:31:12:004")), QStringLiteral("Start7;09:31:12:004"));
}

} // namespace
