// The category window: the grid, the flag click (also on a new row), a typed start time, the
// selection, clearing the start times, emptying the table, and the close rule.
#include "database/records.h"
#include "manager/registration/laufkategorien.h"
#include "manager/registration/laufselectkategorie.h"
#include "platform/dbui/dbui.h"
#include "tests/manager/registration/regfixture.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>

using namespace regtest;

namespace {

QString L(const char* s) {
    return QString::fromUtf8(s);
}

enum Spalte { CODE, SEX, KATEGORIE, DRUCKEN, LAUFZEIT, STARTZEIT, STARTGELD };

class KategorienTest : public RegTest {
protected:
    void SetUp() override {
        RegTest::SetUp();
        QVariantMap a = kategorie(L("A"), true);
        a[QStringLiteral("STARTZEIT")] = L("10:00:00:000");
        QVariantMap b = kategorie(L("B"), false);
        b[QStringLiteral("LAUFZEIT")] = false;
        b[QStringLiteral("STARTZEIT")] = L("10:30:00:000");
        kategorien({a, b});
        oeffnen();
        m_auswahl = std::make_unique<TFrmSelectKategorie>();
        FrmSelectKategorie = m_auswahl.get();
        m_fenster = std::make_unique<TFrmLaufKategorien>();
        m_fenster->show();
    }
    void TearDown() override {
        m_fenster.reset();
        m_auswahl.reset();
        RegTest::TearDown();
    }
    dbui::RecordModel* modell() const { return m_fenster->DBGridKategorie->recordModel(); }
    QString zelle(int zeile, Spalte s) const { return modell()->index(zeile, s).data().toString(); }
    QVariant wert(const char* code, const char* feld) const {
        return m_dm->KategorieWert(m_dm->KategorieVon(L(code)), L(feld));
    }
    void klicken(int zeile, Spalte s) {
        dbui::DBGrid* g = m_fenster->DBGridKategorie;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          g->visualRect(modell()->index(zeile, s)).center());
    }

    std::unique_ptr<TFrmSelectKategorie> m_auswahl;
    std::unique_ptr<TFrmLaufKategorien> m_fenster;
};

TEST_F(KategorienTest, GitterUndKlickAufDieSchalter) {
    ASSERT_EQ(modell()->columnCount(), 7);
    const QStringList titel = {L("CODE"),     L("SEX"),       L("KATEGORIE"), L("DRUCKEN"),
                               L("LAUFZEIT"), L("STARTZEIT"), L("STARTGELD")};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(modell()->headerData(c, Qt::Horizontal).toString(), titel[c]);
    ASSERT_EQ(modell()->rowCount(), 2);
    EXPECT_EQ(zelle(0, DRUCKEN), L("Wahr"));
    EXPECT_EQ(zelle(1, DRUCKEN), L("Falsch"));

    // A click on a flag cell switches it and saves at once; other columns change nothing.
    klicken(1, DRUCKEN);
    EXPECT_TRUE(wert("B", "DRUCKEN").toBool());
    EXPECT_EQ(m_dm->TableKategorie->state(), tbl::State::Browse);
    klicken(1, LAUFZEIT);
    EXPECT_TRUE(wert("B", "LAUFZEIT").toBool());
    klicken(0, KATEGORIE);
    klicken(0, STARTGELD);
    EXPECT_TRUE(wert("A", "DRUCKEN").toBool());
    EXPECT_TRUE(wert("A", "LAUFZEIT").toBool());
    EXPECT_EQ(m_dm->TableKategorie->state(), tbl::State::Browse);
}

TEST_F(KategorienTest, KlickAufEineNeueZeileOhneCodeSpeichertNichts) {
    tbl::Table& k = *m_dm->TableKategorie;
    m_fenster->DBNavigator1->ausfuehren(dbui::DBNavigator::Knopf::Insert);
    ASSERT_EQ(k.state(), tbl::State::Insert);
    m_fenster->DBGridKategorieCellClick(DRUCKEN);
    EXPECT_EQ(k.state(), tbl::State::Insert) << "a row without a code is not saved by the click";
    EXPECT_FALSE(m_dm->TableKategorieDRUCKEN.asBoolean()) << "the flag switched in the pending row";
    EXPECT_EQ(k.physicalRecordCount(), 2u);
    // Closing drops it.
    m_fenster->FensterschliessenClick();
    EXPECT_EQ(k.state(), tbl::State::Browse);
    EXPECT_EQ(k.physicalRecordCount(), 2u);

    // With a code the click saves the new row, with the record rules.
    m_fenster->show();
    m_fenster->DBNavigator1->ausfuehren(dbui::DBNavigator::Knopf::Insert);
    ASSERT_TRUE(modell()->setData(modell()->index(2, CODE), L("c")));
    m_fenster->DBGridKategorieCellClick(LAUFZEIT);
    EXPECT_EQ(k.state(), tbl::State::Browse);
    EXPECT_FALSE(wert("C", "LAUFZEIT").toBool());
    EXPECT_EQ(m_dm->TableKategorieCODE.asString(), L("C"));
}

// Typed at speed after Insert: the new row is filled from CODE, and no Tab, Shift+Tab or character
// ever lands in a saved category; only a row the user chooses takes the typing.
TEST_F(KategorienTest, TippenNachEinfuegenBleibtInDerNeuenZeile) {
    dbui::DBGrid* g = m_fenster->DBGridKategorie;
    m_fenster->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_fenster.get()));
    g->setFocus();
    g->setCurrentIndex(modell()->index(1, STARTGELD));
    // Keys go where the user's keys would: to the widget that has the focus.
    auto tippen = [](const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    };
    auto taste = [](Qt::Key k, int mal = 1) {
        for (int i = 0; i < mal; ++i)
            QTest::keyClick(QApplication::focusWidget(), k);
    };
    taste(Qt::Key_Insert);
    ASSERT_EQ(m_dm->TableKategorie->state(), tbl::State::Insert);
    EXPECT_EQ(g->currentIndex().column(), int(CODE));
    EXPECT_EQ(g->currentIndex().row(), 2);
    tippen(L("he"));
    taste(Qt::Key_Tab);
    tippen(L("m"));
    // Past the row's last cell and back past its first one, typing all the way.
    for (int i = 0; i < 10; ++i) {
        taste(Qt::Key_Tab);
        tippen(L("9"));
    }
    for (int i = 0; i < 10; ++i) {
        taste(Qt::Key_Backtab);
        tippen(L("x"));
    }
    taste(Qt::Key_Return);
    m_fenster->FensterschliessenClick();

    // The saved categories are as they were; the new row took every character (its code last
    // got the "x" of the way back, its SEX the "x" that became "u").
    EXPECT_EQ(wert("A", "STARTZEIT").toString(), L("10:00:00:000"));
    EXPECT_EQ(wert("B", "STARTZEIT").toString(), L("10:30:00:000"));
    tbl::Table& k = *m_dm->TableKategorie;
    QStringList zeilen;
    for (k.first(); !k.eof(); k.next())
        zeilen.append(m_dm->TableKategorieCODE.asString() + L("|") + m_dm->TableKategorieSEX.asString() +
                      L("|") + m_dm->TableKategorieKATEGORIE.asString() + L("|") +
                      m_dm->TableKategorieSTARTGELD.asString());
    EXPECT_EQ(zeilen, (QStringList{L("A|u|Kategorie A|"), L("B|u|Kategorie B|"), L("X|u|x|9")}));
}

TEST_F(KategorienTest, StartzeitMussLesbarSein) {
    for (const char* falsch : {"25:00:00:000", "halb zehn", "10-30"}) {
        m_meldungen.clear();
        EXPECT_FALSE(modell()->setData(modell()->index(0, STARTZEIT), L(falsch))) << falsch;
        ASSERT_EQ(m_meldungen.size(), 1u);
        EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Error);
        EXPECT_TRUE(m_meldungen[0].text.startsWith(L("\"%1\" ist keine gültige Startzeit.").arg(L(falsch))));
    }
    m_dm->TableKategorie->checkBrowseMode();
    EXPECT_EQ(wert("A", "STARTZEIT").toString(), L("10:00:00:000"));

    for (const char* gut : {"09:30:00:000", "09:30:00.500", ""}) {
        EXPECT_TRUE(modell()->setData(modell()->index(0, STARTZEIT), L(gut))) << gut;
        m_dm->TableKategorie->post();
        EXPECT_EQ(wert("A", "STARTZEIT").toString(), L(gut));
    }
}

TEST_F(KategorienTest, AuswahlUndStartzeitenLoeschen) {
    // "Auswahl der Kategorien" stores the ticks also when closed with "Fenster schliessen".
    mitDialog(
        QStringLiteral("FrmSelectKategorie"),
        [](QWidget*) {
            FrmSelectKategorie->btKeine->click();
            FrmSelectKategorie->FensterSchliessenClick();
        },
        [&] { m_fenster->Drucken->trigger(); });
    EXPECT_EQ(FrmSelectKategorie->windowTitle(), L("Kategorien auswählen"));
    EXPECT_FALSE(wert("A", "DRUCKEN").toBool());
    EXPECT_EQ(zelle(0, DRUCKEN), L("Falsch"));

    klicken(0, DRUCKEN);
    m_antwort = ui::Answer::No;
    m_fenster->StartzeitenLoeschen->trigger();
    EXPECT_EQ(wert("A", "STARTZEIT").toString(), L("10:00:00:000"));
    m_antwort = ui::Answer::Yes;
    m_fenster->StartzeitenLoeschen->trigger();
    EXPECT_EQ(m_meldungen.back(),
              (Meldung{ui::Kind::Confirmation,
                       L("Wollen Sie wirklich die Startzeiten aller Kategorien löschen?")}));
    for (const char* c : {"A", "B"}) {
        EXPECT_EQ(wert(c, "STARTZEIT").toString(), QString());
        EXPECT_FALSE(wert(c, "DRUCKEN").toBool());
    }
    EXPECT_TRUE(wert("A", "LAUFZEIT").toBool());
    EXPECT_FALSE(wert("B", "LAUFZEIT").toBool());
}

TEST_F(KategorienTest, KategoriendatenbankLoeschen) {
    tbl::Table& k = *m_dm->TableKategorie;
    const Meldung frage{ui::Kind::Confirmation,
                        L("Wollen Sie wirklich die ganze Katogeroriendatenbank löschen?")};
    m_antwort = ui::Answer::No;
    m_fenster->KategoriendatenbankLoeschen->trigger();
    EXPECT_EQ(m_meldungen, std::vector<Meldung>({frage}));
    EXPECT_EQ(k.recordCount(), 2);

    // Held by another program: told so, nothing lost, open as before.
    geteiltOeffnen(&k);
    {
        ZweiterProzess anderes(dbf(records::KategorienDatei));
        ASSERT_TRUE(anderes.haeltTabelle());
        m_antwort = ui::Answer::Yes;
        m_meldungen.clear();
        m_fenster->KategoriendatenbankLoeschen->trigger();
        ASSERT_EQ(m_meldungen.size(), 2u);
        EXPECT_EQ(m_meldungen[1].kind, ui::Kind::Error);
        EXPECT_TRUE(m_meldungen[1].text.startsWith(L("Die Tabelle Kategorien wurde NICHT gelöscht")));
        ASSERT_TRUE(k.isOpen());
        EXPECT_EQ(k.recordCount(), 2);
        EXPECT_EQ(modell()->rowCount(), 2);
    }

    // Alone: empty, open shared, and new categories can be entered at once.
    m_fenster->KategoriendatenbankLoeschen->trigger();
    EXPECT_TRUE(k.isEmpty());
    EXPECT_EQ(k.openMode(), tbl::OpenMode::Shared);
    EXPECT_EQ(modell()->rowCount(), 0);
    m_fenster->DBNavigator1->ausfuehren(dbui::DBNavigator::Knopf::Insert);
    ASSERT_TRUE(modell()->setData(modell()->index(0, CODE), L("N")));
    m_fenster->FensterschliessenClick();
    EXPECT_EQ(k.recordCount(), 1);
}

} // namespace
