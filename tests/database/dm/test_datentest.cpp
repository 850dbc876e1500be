// The data test: its report on a fixture that triggers every message, its repairs, and the window
// under the offscreen platform.
#include "manager/shell/laufdatentest.h"
#include "tests/database/dm/dmfixture.h"

#include <QPlainTextEdit>
#include <QTest>

using namespace dmtest;

namespace {

Satz teilnehmer(const char* name, const char* vorname, QVariant startnum, const char* sex,
                const char* kategorie, std::initializer_list<std::pair<const char*, QVariant>> weitere = {}) {
    Satz s = satz({{"NAME", name},
                   {"VORNAME", vorname},
                   {"LISTNAME", QString::fromUtf8(name) + QLatin1Char(' ') + QString::fromUtf8(vorname)},
                   {"SEX", sex},
                   {"KATEGORIE", kategorie},
                   {"STARTGELD", 20},
                   {"LAUFWERT", 0.999999}});
    if (startnum.isValid()) s.insert(QStringLiteral("STARTNUM"), startnum);
    for (const auto& [k, v] : weitere)
        s.insert(QString::fromLatin1(k), v);
    return s;
}

std::vector<Satz> kategorien() {
    return {
        satz({{"CODE", "A1"},
              {"SEX", "m"},
              {"KATEGORIE", "Herren"},
              {"STARTZEIT", "12:00:00"}}), // 8 characters
        satz({{"CODE", "B"}, {"SEX", "w"}, {"KATEGORIE", "Damen"}, {"STARTZEIT", "12:00"}}),
        satz({{"CODE", "C"}, {"SEX", "u"}, {"KATEGORIE", "Offen"}, {"STARTZEIT", "10:00:00:000"}}),
        satz(
            {{"CODE", "D"}, {"SEX", "u"}, {"KATEGORIE", "Kaputt"}, {"STARTZEIT", "ab:cd"}}), // no time of day
        satz({{"CODE", "E"}, {"SEX", "m"}, {"KATEGORIE", "Ohne Start"}}),
    };
}

// In stored order; the walk goes by STARTNUM (equal numbers in stored order).
std::vector<Satz> teilnehmerAlle() {
    return {
        teilnehmer("Adler", "Anna", 12, "w", "C", {{"EMAIL", "anna.adler"}}),
        teilnehmer("Bauer", "Ben", 12, "m", "A1", {{"EMAIL", "ben@example.ch"}}),
        teilnehmer("Christ", "Clara", 13, "w", "E"),
        teilnehmer("Dorn", "Dora", 13, "w", "B"),
        teilnehmer("Egli", "Emil", 13, "m", "a1"), // the lookup ignores case
        teilnehmer("Frei", "Fritz", 0, "m", ""),
        teilnehmer("Gut", "Gina", 0, "w", "ZZ", {{"ZIELZEIT", "10:30:00:000"}}),
        teilnehmer("Huber", "Hans", -1, "m", "", {{"ZIELZEIT", "10:30:00:000"}}),
        teilnehmer("Imhof", "Ida", -1, "w", "ZZ"),
        teilnehmer("Jost", "Jan", 20, "m", "E", {{"ZIELZEIT", "11:00:00:000"}}),
        teilnehmer("Keller", "Kurt", 21, "m", "C", {{"STARTZEIT", "25:00:00:000"}, {"ZIELZEIT", "xx"}}),
        teilnehmer("Moser", "Mia", 30, "w", "B", {{"STARTGELD", QVariant()}}),
        teilnehmer("Adler", "Anna", 31, "w", "C"),
        teilnehmer("Lang", "Lea", 40, "w", "B",
                   {{"ZIELZEIT", "10:00:00:000"}, {"STARTZEIT", "09:00:00:000"}}),
    };
}

const QString E8 = QStringLiteral("        ");

} // namespace

class DatenTestTest : public DmTest {
protected:
    void fuellen(const std::vector<Satz>& kat, const std::vector<Satz>& tn) {
        tabellenAnlegen();
        datensaetzeAnhaengen(pfad(records::KategorienDatei), kat);
        datensaetzeAnhaengen(pfad(records::TeilnehmerDatei), tn);
        starten();
        ASSERT_FALSE(m_dm->TabellenFehler);
    }
    QStringList bericht(TFrmLaufDatenTest& w) { return w.Memo->toPlainText().split(QLatin1Char('\n')); }
};

TEST_F(DatenTestTest, BerichtMitJederMeldung) {
    std::vector<Satz> tn = teilnehmerAlle();
    // Empty start number and empty fee: a record the rules of the data module never save.
    Satz leer = teilnehmer("Nagel", "Nina", QVariant(), "w", "B");
    leer.remove(QStringLiteral("STARTGELD"));
    tn.push_back(leer);
    fuellen(kategorien(), tn);

    TFrmLaufDatenTest w(nullptr, m_dm.get());
    w.FormActivate();

    // Where the engine puts an empty STARTNUM in the STARTNUM order decides where its message
    // stands: find it there, so that the rest of the report can be compared line for line.
    const QStringList leereNummer{QStringLiteral("Fehler: Die ungültige Startnummer von Nagel Nina"),
                                  E8 + QStringLiteral("wurde auf 0 gesetzt"), QString()};
    QStringList ist = bericht(w);
    const int pos = ist.indexOf(leereNummer[0]);
    ASSERT_GE(pos, 0) << w.Memo->toPlainText().toStdString();
    EXPECT_EQ(ist.mid(pos, 3), leereNummer);
    ist.erase(ist.begin() + pos, ist.begin() + pos + 3);

    const QStringList soll{
        QStringLiteral("Test der Kategorien Daten..."),
        QString(),
        QStringLiteral("Fehler: Die Startzeit der Kategorie A1 hat nicht das korrekte Format."),
        QStringLiteral("       12:00:00 -> entweder HH.MM oder HH.MM.SS.TTT"),
        QString(),
        QStringLiteral("Fehler: Die Startzeit der Kategorie D ist keine gültige Uhrzeit."),
        QStringLiteral("       ab:cd"),
        QString(),
        QStringLiteral("Test der Teilnehmer Daten..."),
        QString(),
        // STARTNUM -1: no checks.
        // STARTNUM 0 (Frei, Gut):
        QStringLiteral("Fehler: Die Kategoriezuteilung von Frei Fritz fehlt."),
        QString(),
        QStringLiteral("Fehler: Die Kategorie ZZ von Gut Gina gibt es nicht."),
        QString(),
        QStringLiteral("Fehler: Gut Gina (0) hat eine Zielzeit, aber keine Startzeit."),
        QString(),
        // 12: Adler, Bauer
        QStringLiteral("Fehler: Die eMail Adresse von Adler Anna ist unvollständig."),
        QStringLiteral("eMail: anna.adler"),
        QString(),
        QStringLiteral("Fehler: Adler Anna und Bauer Ben"),
        E8 + QStringLiteral("haben die selbe Startnummer: 12"),
        QString(),
        // 13: Christ, Dorn, Egli
        QStringLiteral("Fehler: Die Kategoriezuteilung von Christ Clara"),
        E8 + QStringLiteral("stimmt nicht mit dem Geschlecht der Kategorie überein."),
        QString(),
        QStringLiteral("Fehler: Christ Clara und Dorn Dora"),
        E8 + QStringLiteral("haben die selbe Startnummer: 13"),
        QString(),
        QStringLiteral("Fehler: Dorn Dora und Egli Emil"),
        E8 + QStringLiteral("haben die selbe Startnummer: 13"),
        QString(),
        // 20: Jost, category without start time
        QStringLiteral("Fehler: Jost Jan (20) hat eine Zielzeit, aber keine Startzeit."),
        QString(),
        // 21: Keller, times that the run-time computation could not convert
        QStringLiteral("Fehler: Die Startzeit von Keller Kurt ist keine gültige Uhrzeit."),
        E8 + QStringLiteral("Startzeit: 25:00:00:000"),
        QString(),
        QStringLiteral("Fehler: Die Zielzeit von Keller Kurt ist keine gültige Uhrzeit."),
        E8 + QStringLiteral("Zielzeit: xx"),
        QString(),
        // NAME order: the two Adler Anna
        QStringLiteral("Warnung: Adler Anna hat einen Doppelgänger."),
        E8 + QStringLiteral("Bitte prüfen ob dies so korrekt ist oder Duplikat löschen."),
        QString(),
        QStringLiteral("Ende der Datenprüfung."),
        QStringLiteral("15 Fehler/Warnung gefunden."),
    };
    EXPECT_EQ(ist, soll) << w.Memo->toPlainText().toStdString();
    EXPECT_EQ(w.Zaehler(), 15);
    EXPECT_TRUE(m_meldungen.empty());

    // Repairs: the empty start number and the empty fees are 0 now, saved with the record rules.
    tbl::Table& t = *m_dm->TableTeilnehmer;
    EXPECT_EQ(t.indexName(), QStringLiteral("NAME"));
    EXPECT_FALSE(t.filtered());
    EXPECT_FALSE(m_dm->TableKategorie->filtered());
    ASSERT_TRUE(t.locate({QStringLiteral("NAME")}, {QStringLiteral("Nagel")}));
    EXPECT_FALSE(m_dm->TableTeilnehmerSTARTNUM.isNull());
    EXPECT_EQ(m_dm->TableTeilnehmerSTARTNUM.asInteger(), 0);
    EXPECT_FALSE(m_dm->TableTeilnehmerSTARTGELD.isNull());
    ASSERT_TRUE(t.locate({QStringLiteral("NAME")}, {QStringLiteral("Moser")}));
    EXPECT_FALSE(m_dm->TableTeilnehmerSTARTGELD.isNull());
    EXPECT_EQ(m_dm->TableTeilnehmerSTARTGELD.asInteger(), 0);
    EXPECT_EQ(m_dm->TableTeilnehmerSTARTNUM.asInteger(), 30);
    ASSERT_TRUE(t.locate({QStringLiteral("NAME")}, {QStringLiteral("Adler")}));
    EXPECT_EQ(m_dm->TableTeilnehmerSTARTGELD.asInteger(), 20) << "others untouched";

    // A second run finds the repaired start number no more.
    w.FormActivate();
    EXPECT_EQ(w.Zaehler(), 14);
    EXPECT_FALSE(w.Memo->toPlainText().contains(QStringLiteral("ungültige Startnummer")));
}

TEST_F(DatenTestTest, MehrereLeereStartnummernWerdenAlleEinmalGemeldetUndRepariert) {
    std::vector<Satz> tn;
    for (const char* n : {"Aa", "Bb", "Cc", "Dd"}) {
        Satz s = teilnehmer(n, "X", QVariant(), "m", "A1");
        s.remove(QStringLiteral("STARTGELD"));
        tn.push_back(s);
    }
    fuellen({satz({{"CODE", "A1"}, {"SEX", "m"}})}, tn);
    TFrmLaufDatenTest w(nullptr, m_dm.get());
    w.FormActivate();
    EXPECT_EQ(w.Zaehler(), 4);
    for (const char* n : {"Aa X", "Bb X", "Cc X", "Dd X"})
        EXPECT_EQ(w.Memo->toPlainText().count(QStringLiteral("Startnummer von ") + QLatin1String(n)), 1) << n;
    tbl::Table& t = *m_dm->TableTeilnehmer;
    for (t.first(); !t.eof(); t.next()) {
        EXPECT_FALSE(m_dm->TableTeilnehmerSTARTNUM.isNull());
        EXPECT_FALSE(m_dm->TableTeilnehmerSTARTGELD.isNull());
    }
}

TEST_F(DatenTestTest, LeereTabellen) {
    fuellen({}, {});
    TFrmLaufDatenTest w(nullptr, m_dm.get());
    w.FormActivate();
    EXPECT_EQ(w.Memo->toPlainText(),
              QStringLiteral("Test der Kategorien Daten...\n\nTest der Teilnehmer Daten...\n\n"
                             "Ende der Datenprüfung.\n0 Fehler/Warnung gefunden."));
}

TEST_F(DatenTestTest, GrenzfaelleDerPruefungen) {
    fuellen(
        {
            satz({{"CODE", "KF"}, {"SEX", "u"}, {"STARTZEIT", "12:00"}}),
            satz({{"CODE", "KV"}, {"SEX", "u"}, {"STARTZEIT", "12:00:00:000"}}),
        },
        {
            teilnehmer("Gleich", "Name", 0, "m", "KF"),
            teilnehmer("Gleich", "Anders", 0, "m", "KF"), // same surname, other first name: no warning
            teilnehmer("Null", "A", 0, "m", "KF"), teilnehmer("Null", "B", 0, "m", "KF"),
            teilnehmer("Weg", "A", -1, "w", "XX", {{"ZIELZEIT", "10:00:00:000"}, {"STARTZEIT", "99"}}),
            teilnehmer("Weg", "B", -1, "w", ""),
            teilnehmer("Ohne", "Mail", 5, "w", "KV", {{"EMAIL", ""}, {"ZIELZEIT", "10:00:00:000"}}),
            teilnehmer("Leer", "", 0, "m", "KF"),
            teilnehmer("", "", 0, "m", "KF"), // first in NAME order: no neighbour to be equal to
        });
    TFrmLaufDatenTest w(nullptr, m_dm.get());
    w.FormActivate();
    EXPECT_EQ(w.Zaehler(), 0) << w.Memo->toPlainText().toStdString();
}

TEST_F(DatenTestTest, FensterLaeuftBeiJederAktivierung) {
    fuellen(kategorien(), {teilnehmer("Adler", "Anna", 12, "w", "C")});
    TFrmLaufDatenTest w(nullptr, m_dm.get());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Daten Test"));
    EXPECT_TRUE(w.Memo->isReadOnly());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);

    w.Zeigen();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_FALSE(w.isModal());
    EXPECT_TRUE(w.Memo->toPlainText().endsWith(QStringLiteral("2 Fehler/Warnung gefunden.")))
        << w.Memo->toPlainText().toStdString();

    // The user corrects a participant in another window and comes back: the report is new.
    QWidget anderes;
    anderes.show();
    anderes.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&anderes));
    tbl::Table& k = *m_dm->TableKategorie;
    ASSERT_TRUE(k.locate({QStringLiteral("CODE")}, {QStringLiteral("A1")}));
    k.edit();
    m_dm->TableKategorieSTARTZEIT.setAsString(QStringLiteral("12:00"));
    k.post();
    w.Zeigen();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_TRUE(w.Memo->toPlainText().endsWith(QStringLiteral("1 Fehler/Warnung gefunden.")))
        << w.Memo->toPlainText().toStdString();

    w.close();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(DatenTestTest, VerweigertesSpeichernFuehrtZuKeinerSchleife) {
    Satz leer = teilnehmer("Nagel", "Nina", QVariant(), "w", "B");
    fuellen(kategorien(), {leer, teilnehmer("Adler", "Anna", 12, "w", "C")});
    m_dm->TableTeilnehmer->beforePost = [](tbl::Table&) {
        throw tbl::TableError(QStringLiteral("Der Datensatz ist gesperrt (Test)."));
    };

    TFrmLaufDatenTest w(nullptr, m_dm.get());
    int laeufe = 0;
    QObject::connect(w.Memo, &QPlainTextEdit::textChanged, [&] {
        if (w.Memo->document()->isEmpty()) ++laeufe;
    });
    w.Zeigen();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::qWait(200);
    EXPECT_EQ(laeufe, 1);
    EXPECT_TRUE(m_meldungen.empty()) << "no box over the window";
    const QString text = w.Memo->toPlainText();
    EXPECT_TRUE(text.contains(
        QStringLiteral("Fehler: Der Datensatz von Nagel Nina kann nicht gespeichert werden.\n") + E8 +
        QStringLiteral("Der Datensatz ist gesperrt (Test).")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("Ende der Datenprüfung.\n4 Fehler/Warnung gefunden.")))
        << text.toStdString();
    EXPECT_EQ(m_dm->TableTeilnehmer->state(), tbl::State::Browse);
    EXPECT_EQ(m_dm->TableTeilnehmer->indexName(), QStringLiteral("NAME"));
}
