// Start numbers: the duplicate check with its report, and the assignment in both orders with the
// command's dialog and questions.
#include "manager/registration/laufdoppeltestartnummer.h"
#include "manager/registration/laufselectkategorie.h"
#include "manager/registration/startnummernzuteilung.h"
#include "tests/manager/registration/regfixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

#include <cerrno>
#include <deque>

using namespace regtest;
using startnummern::Folge;

namespace {

QString L(const char* s) {
    return QString::fromUtf8(s);
}

// --- duplicates ---------------------------------------------------------------------------------

class DoppelteTest : public RegTest {
protected:
    void SetUp() override {
        RegTest::SetUp();
        // In STARTNUM order holders of one number stand in record order: Amsel, Bach, Cuno.
        teilnehmer({regtest::teilnehmer(L("Amsel"), L("A"), 7), regtest::teilnehmer(L("Dorn"), L("A"), 3),
                    regtest::teilnehmer(L("Bach"), L("A"), 7), regtest::teilnehmer(L("Fink"), L("A"), 0),
                    regtest::teilnehmer(L("Gans"), L("A"), 0), regtest::teilnehmer(L("Hase"), L("A"), -1),
                    regtest::teilnehmer(L("Iltis"), L("A"), -1), regtest::teilnehmer(L("Cuno"), L("A"), 7),
                    regtest::teilnehmer(L("Eck"), L("A"), 3), regtest::teilnehmer(L("Jung"), L("A"), 12)});
        oeffnen();
    }
};

TEST_F(DoppelteTest, JedesNachbarpaarEinerNummerEineZeileAufsteigend) {
    tbl::Table& t = *m_dm->TableTeilnehmer;
    t.setIndexName(QStringLiteral("LISTNAME"));
    t.setFilter(QStringLiteral("STARTNUM >= 0"));
    t.setFiltered(true);

    const startnummern::Pruefergebnis e = startnummern::doppelteSuchen(*m_dm);
    EXPECT_FALSE(e.frei());
    EXPECT_EQ(e.zeilen(), QStringList({L("Startnummer 3 gefunden bei: Dorn X und Eck X"),
                                       L("Startnummer 7 gefunden bei: Amsel X und Bach X"),
                                       L("Startnummer 7 gefunden bei: Bach X und Cuno X")}));
    // 0 and -1 are never reported; the table is left in NAME order without filter.
    EXPECT_EQ(t.indexName(), QStringLiteral("NAME"));
    EXPECT_FALSE(t.filtered());
    EXPECT_EQ(m_dm->TableTeilnehmerNAME.asString(), L("Amsel"));
}

TEST_F(DoppelteTest, OhneDoppelteOderLeerFrei) {
    m_dm.reset();
    tabellenAnlegen();
    oeffnen();
    EXPECT_TRUE(startnummern::doppelteSuchen(*m_dm).frei());
    m_dm.reset();
    tabellenAnlegen();
    teilnehmer({regtest::teilnehmer(L("A"), L("A"), 0), regtest::teilnehmer(L("B"), L("A"), 0),
                regtest::teilnehmer(L("C"), L("A"), -1), regtest::teilnehmer(L("D"), L("A"), -1),
                regtest::teilnehmer(L("E"), L("A"), 1), regtest::teilnehmer(L("F"), L("A"), 10)});
    oeffnen();
    EXPECT_TRUE(startnummern::doppelteSuchen(*m_dm).frei());
}

TEST_F(DoppelteTest, BerichtSprichtZumAnlassUndZeigtNurDieLetztePruefung) {
    TFrmDoppelteStartnummer fenster;
    using A = TFrmDoppelteStartnummer::Anlass;
    struct Fall {
        A anlass;
        const char* zeile1;
    };
    for (const Fall& f : {Fall{A::LaufzeitenEinlesen, "Neue Laufzeiten können erst eingelesen werden,"},
                          Fall{A::Handeingabe, "Laufzeiten können erst von Hand eingegeben werden,"},
                          Fall{A::Nachmeldungen, "Jede Startnummer darf nur einmal vergeben sein."}}) {
        bool ergebnis = true;
        QString memo;
        mitDialog(
            QStringLiteral("FrmDoppelteStartnummer"),
            [&](QWidget* w) {
                memo = fenster.MemoDoppelteStartnummer->toPlainText();
                w->close();
            },
            [&] { ergebnis = fenster.StartnummernPruefen(f.anlass); });
        EXPECT_FALSE(ergebnis);
        EXPECT_EQ(memo.count(QLatin1Char('\n')), 2) << memo.toStdString();
        EXPECT_EQ(fenster.Label1->text(), L(f.zeile1));
        // Only the time reading speaks of reading times.
        const bool einlesen = fenster.Label1->text().contains(L("eingelesen")) ||
                              fenster.Label2->text().contains(L("eingelesen"));
        EXPECT_EQ(einlesen, f.anlass == A::LaufzeitenEinlesen);
    }

    // Mended: the report is gone with the duplicates, and the window is not shown.
    tbl::Table& t = *m_dm->TableTeilnehmer;
    t.setIndexName(QString());
    for (t.first(); !t.eof(); t.next()) {
        t.edit();
        m_dm->TableTeilnehmerSTARTNUM.setAsInteger(t.bookmark() + 100);
        t.post();
    }
    EXPECT_TRUE(fenster.StartnummernPruefen(A::LaufzeitenEinlesen));
    EXPECT_TRUE(fenster.MemoDoppelteStartnummer->toPlainText().isEmpty());
    EXPECT_FALSE(fenster.isVisible());
}

// --- assignment ---------------------------------------------------------------------------------

class ZuteilungTest : public RegTest {
protected:
    void SetUp() override {
        RegTest::SetUp();
        daten();
    }
    // Fresh tables with the data of every case.
    void daten() {
        m_dm.reset();
        tabellenAnlegen();
        // Table order D, E, A, C, B, B. The first B is not selected, so B's participants are not
        // numbered whatever the second B says; E is selected but has nobody at 0.
        kategorien({kategorie(L("D"), true), kategorie(L("E"), true), kategorie(L("A"), true),
                    kategorie(L("C"), false), kategorie(L("B"), false), kategorie(L("B"), true)});
        teilnehmer({regtest::teilnehmer(L("Zahn"), L("D"), 0, L("Adler")),
                    regtest::teilnehmer(L("Berg"), L("d"), 0, L("Zug")), // letter case of the code
                    regtest::teilnehmer(L("Ast"), L("A"), 0, L("Zug")),
                    regtest::teilnehmer(L("Moor"), L("A"), 57, L("Adler")),
                    regtest::teilnehmer(L("Kern"), L("C"), 0, L("Adler")),
                    regtest::teilnehmer(L("Lutz"), L("B"), 0, L("Adler")),
                    regtest::teilnehmer(L("Frei"), QString(), 0, QString()),
                    regtest::teilnehmer(L("Gast"), L("X9"), 0, L("Adler")),
                    regtest::teilnehmer(L("Igel"), L("D"), -1, L("Adler")),
                    regtest::teilnehmer(L("Otto"), L("A"), 0, QString()),
                    regtest::teilnehmer(L("Hahn"), L("E"), 5, L("Zug"))});
        oeffnen();
    }

    std::map<QString, qint64> erwartet(std::initializer_list<std::pair<const char*, qint64>> neu) const {
        std::map<QString, qint64> m{{L("Zahn X"), 0},  {L("Berg X"), 0}, {L("Ast X"), 0},  {L("Moor X"), 57},
                                    {L("Kern X"), 0},  {L("Lutz X"), 0}, {L("Frei X"), 0}, {L("Gast X"), 0},
                                    {L("Igel X"), -1}, {L("Otto X"), 0}, {L("Hahn X"), 5}};
        for (const auto& [name, nr] : neu)
            m[L(name)] = nr;
        return m;
    }
};

TEST_F(ZuteilungTest, BeideFolgenAbHoechsterNummerPlusEins) {
    struct Fall {
        Folge folge;
        const char* index;
        std::map<QString, qint64> nummern;
    };
    const std::vector<Fall> faelle = {
        // Category by category in table order (D before A), each by LISTNAME.
        {Folge::Kategorie, "LISTNAME",
         erwartet({{"Berg X", 58}, {"Zahn X", 59}, {"Ast X", 60}, {"Otto X", 61}})},
        // Club by club (no club first), then surname, across categories.
        {Folge::Club, "VEREIN", erwartet({{"Otto X", 58}, {"Zahn X", 59}, {"Ast X", 60}, {"Berg X", 61}})},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.index);
        daten();
        m_dm->TableTeilnehmer->setFilter(QStringLiteral("STARTNUM >= 0"));
        m_dm->TableTeilnehmer->setFiltered(true);

        const startnummern::Zuteilung z = startnummern::zuteilen(*m_dm, f.folge);
        EXPECT_EQ(z.hoechste, 57);
        EXPECT_EQ(z.anzahl, 4);
        EXPECT_EQ(nummern(), f.nummern);
        EXPECT_EQ(m_dm->TableTeilnehmer->indexName(), QLatin1String(f.index));
        EXPECT_FALSE(m_dm->TableTeilnehmer->filtered());

        // A second run numbers nobody.
        EXPECT_EQ(startnummern::zuteilen(*m_dm, f.folge).anzahl, 0);
        EXPECT_EQ(nummern(), f.nummern);
    }
}

TEST_F(ZuteilungTest, VonHandGesetzteNummerOderKeineNummer) {
    // A number typed by hand sets where the run goes on; nothing below it is filled.
    tbl::Table& t = *m_dm->TableTeilnehmer;
    ASSERT_TRUE(t.locate({QStringLiteral("NAME")}, {L("Kern")}));
    t.edit();
    m_dm->TableTeilnehmerSTARTNUM.setAsInteger(101);
    t.post();
    EXPECT_EQ(startnummern::zuteilen(*m_dm, Folge::Club).hoechste, 101);
    EXPECT_EQ(nummern()[L("Otto X")], 102);
    EXPECT_EQ(nummern()[L("Berg X")], 105);

    // Without any number above 0 the run starts at 1.
    daten();
    tbl::Table& neu = *m_dm->TableTeilnehmer;
    for (neu.first(); !neu.eof(); neu.next()) {
        if (m_dm->TableTeilnehmerSTARTNUM.asInteger() <= 0) continue;
        neu.edit();
        m_dm->TableTeilnehmerSTARTNUM.setAsInteger(0);
        neu.post();
    }
    const startnummern::Zuteilung z = startnummern::zuteilen(*m_dm, Folge::Kategorie);
    EXPECT_EQ(z.hoechste, 0);
    // Moor (A) and Hahn (E) are at 0 now too: D: Berg 1, Zahn 2; E: Hahn 3; A: Ast 4, Moor 5, Otto 6.
    EXPECT_EQ(
        nummern(),
        erwartet({{"Berg X", 1}, {"Zahn X", 2}, {"Hahn X", 3}, {"Ast X", 4}, {"Moor X", 5}, {"Otto X", 6}}));
}

TEST_F(ZuteilungTest, ZaehlerUeberlaufGibtKeineNummer) {
    tbl::Table& t = *m_dm->TableTeilnehmer;
    ASSERT_TRUE(t.locate({QStringLiteral("NAME")}, {L("Moor")}));
    t.edit();
    m_dm->TableTeilnehmerSTARTNUM.setAsInteger(2147483646);
    t.post();
    EXPECT_THROW(startnummern::zuteilen(*m_dm, Folge::Club), plat::Fehler);
    EXPECT_EQ(nummern()[L("Otto X")], 0);
}

// A save that fails ends the run there; the numbers given before it are the first of the sequence,
// in the walk's order, so that the next run goes on without a gap.
TEST_F(ZuteilungTest, FehlgeschlagenesSpeichernLaesstDieErstenNummernOhneLuecke) {
    tbl::Table& t = *m_dm->TableTeilnehmer;
    int satzSchreiben = 0;
    tbl::FileAccess io = tbl::FileAccess::system();
    const auto echt = io.pwrite;
    io.pwrite = [&](int fd, const void* buf, size_t n, off_t at) -> ssize_t {
        // The header's date and count are a few bytes; a record is longer.
        if (n > 16 && ++satzSchreiben == 2) {
            errno = ENOSPC;
            return -1;
        }
        return echt(fd, buf, n, at);
    };
    t.setFileAccess(io);
    EXPECT_ANY_THROW(startnummern::zuteilen(*m_dm, Folge::Kategorie));
    t.setFileAccess(tbl::FileAccess::system());
    // Berg (58) was saved; Zahn (59) failed, and nobody after him was numbered.
    EXPECT_EQ(nummern(), erwartet({{"Berg X", 58}}));
    EXPECT_EQ(startnummern::zuteilen(*m_dm, Folge::Kategorie).hoechste, 58);
    EXPECT_EQ(nummern(), erwartet({{"Berg X", 58}, {"Zahn X", 59}, {"Ast X", 60}, {"Otto X", 61}}));
}

// --- the command with its dialog and questions ----------------------------------------------------

class ZuteilenBefehlTest : public ZuteilungTest {
protected:
    void SetUp() override {
        ZuteilungTest::SetUp();
        m_dialog = std::make_unique<TFrmSelectKategorie>();
        FrmSelectKategorie = m_dialog.get();
        ui::setInterceptor([this](ui::Kind, const QString& text, ui::Buttons) {
            m_fragen.push_back(text);
            if (m_antworten.empty()) return ui::Answer::Cancel;
            const ui::Answer a = m_antworten.front();
            m_antworten.pop_front();
            return a;
        });
        m_bezug.teilnehmerFiltern = [this] { m_gefiltert += L("T"); };
        m_bezug.kategorienFiltern = [this] { m_gefiltert += L("K"); };
        m_bezug.warten = [this] {
            ++m_warten;
            return std::shared_ptr<void>();
        };
    }
    void TearDown() override {
        m_dialog.reset();
        ZuteilungTest::TearDown();
    }
    // Runs the command; the dialog is answered by handeln.
    void ausfuehren(const std::function<void(TFrmSelectKategorie*)>& handeln) {
        mitDialog(
            QStringLiteral("FrmSelectKategorie"),
            [&](QWidget* w) { handeln(static_cast<TFrmSelectKategorie*>(w)); },
            [&] { startnummern::DienstStartnummernClick(m_bezug); });
    }

    std::unique_ptr<TFrmSelectKategorie> m_dialog;
    std::deque<ui::Answer> m_antworten;
    QStringList m_fragen;
    QString m_gefiltert;
    int m_warten = 0; // wait panels shown
    TeilnehmerFensterBezug m_bezug;
};

TEST_F(ZuteilenBefehlTest, AbbruchOderKeinJaNummeriertNiemanden) {
    m_dialog->setWindowTitle(L("vom letzten Aufrufer"));
    ausfuehren([](TFrmSelectKategorie* d) { d->FensterSchliessenClick(); });
    EXPECT_EQ(m_dialog->windowTitle(), startnummern::auswahlTitel());
    EXPECT_TRUE(m_fragen.isEmpty());
    EXPECT_EQ(m_gefiltert, L("TK"));

    m_antworten = {ui::Answer::Yes, ui::Answer::Cancel};
    ausfuehren([](TFrmSelectKategorie* d) { d->btOKClick(); });
    EXPECT_EQ(m_fragen, QStringList({startnummern::frageFolge(), startnummern::frageUntersteNummer()}));
    EXPECT_EQ(nummern(), erwartet({}));
    EXPECT_EQ(m_gefiltert, L("TKTK"));
    EXPECT_EQ(m_warten, 0);
}

TEST_F(ZuteilenBefehlTest, JaNeinWaehltDieFolgeUndDieAuswahlLaesstKategorienAus) {
    struct Fall {
        ui::Answer folge;
        std::map<QString, qint64> nummern;
    };
    // The dialog unticks A (third box): only D is numbered.
    for (const Fall& f : {Fall{ui::Answer::Yes, erwartet({{"Zahn X", 58}, {"Berg X", 59}})},
                          Fall{ui::Answer::No, erwartet({{"Berg X", 58}, {"Zahn X", 59}})}}) {
        daten();
        m_antworten = {f.folge, ui::Answer::Yes};
        ausfuehren([](TFrmSelectKategorie* d) {
            d->cbKategorie.at(2)->setChecked(false);
            d->btOKClick();
        });
        EXPECT_EQ(nummern(), f.nummern);
        EXPECT_EQ(m_warten, f.folge == ui::Answer::Yes ? 1 : 2) << "the numbering runs under the wait panel";
        EXPECT_FALSE(m_dm->KategorieWert(m_dm->KategorieVon(L("A")), QStringLiteral("DRUCKEN")).toBool());
    }
}

} // namespace
