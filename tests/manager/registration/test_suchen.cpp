// The three participant searches, from the window's keys, with their dialogs answered as a user
// answers them: typed text, Enter, Esc, the close box.
#include "database/laufdatamodul.h"
#include "manager/registration/laufsuchename.h"
#include "manager/registration/laufsuchestartnummer.h"
#include "platform/dbui/dbui.h"
#include "platform/table/table.h"
#include "tests/manager/registration/teilnehmerfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace teilnehmertest;

namespace {

// The dialog becomes active, the text is typed, then the key ends it.
Antwort eingeben(const char* dialog, const char* text, Qt::Key ende) {
    return {QString::fromLatin1(dialog), [text, ende](QWidget* w) {
                aktivieren(w);
                tippen(w, text);
                druecken(w, ende);
            }};
}

} // namespace

TEST_F(TeilnehmerFensterTest, SucheNachName) {
    oeffnen();
    QString imFeld;
    mitDialogen({{QStringLiteral("FrmSucheName"),
                  [&](QWidget* w) {
                      aktivieren(w);
                      tippen(w, "meier");
                      imFeld = FrmSucheName->edName->text();
                      druecken(w, Qt::Key_Return);
                  }}},
                [&] { taste(Qt::Key_F2); });
    EXPECT_EQ(imFeld, QStringLiteral("MEIER")); // shown in capitals as typed
    EXPECT_EQ(name(), QStringLiteral("Meier Anna"));
    EXPECT_EQ(DM->TableTeilnehmer->indexName(), QStringLiteral("LISTNAME"));
    EXPECT_EQ(kategorienImFilter(), (QStringList{"D1", "U1", "D2"}));

    // Surname, blank and the beginning of the first name narrow it down.
    mitDialogen({eingeben("FrmSucheName", "meier h", Qt::Key_Return)}, [&] { taste(Qt::Key_F2); });
    EXPECT_EQ(name(), QStringLiteral("Meier Hans"));
    // Nobody: no movement, no message.
    mitDialogen({eingeben("FrmSucheName", "zz", Qt::Key_Return)}, [&] { taste(Qt::Key_F2); });
    EXPECT_EQ(name(), QStringLiteral("Meier Hans"));
    EXPECT_TRUE(m_meldungen.empty());
}

// Letters with accents and "ß" are searched as written: "ß" has no capital of one letter, so it
// stays "ß" in the box instead of becoming "SS", which no stored name holds.
TEST_F(TeilnehmerFensterTest, NamenssucheMitUmlautUndEszett) {
    tbl::Table& t = *DM->TableTeilnehmer;
    t.append();
    DM->TableTeilnehmerNAME.setAsString(QStringLiteral("Strauß"));
    DM->TableTeilnehmerVORNAME.setAsString(QStringLiteral("Jörg"));
    t.post();
    oeffnen();
    QString imFeld;
    mitDialogen({{QStringLiteral("FrmSucheName"),
                  [&](QWidget* w) {
                      aktivieren(w);
                      for (QChar c : QStringLiteral("strauß jö"))
                          QTest::sendKeyEvent(QTest::Click, FrmSucheName->edName, Qt::Key_unknown, QString(c),
                                              Qt::NoModifier);
                      imFeld = FrmSucheName->edName->text();
                      druecken(w, Qt::Key_Return);
                  }}},
                [&] { taste(Qt::Key_F2); });
    EXPECT_EQ(imFeld, QStringLiteral("STRAUß JÖ"));
    EXPECT_EQ(name(), QStringLiteral("Strauß Jörg"));
}

TEST_F(TeilnehmerFensterTest, AbgebrocheneNamenssucheSuchtNichts) {
    oeffnen();
    gehe("Egli Ida");
    // Esc through the key routing, after typing a name that would be found.
    mitDialogen({eingeben("FrmSucheName", "bach", Qt::Key_Escape)}, [&] { taste(Qt::Key_F2); });
    EXPECT_FALSE(FrmSucheName->isVisible());
    EXPECT_EQ(name(), QStringLiteral("Egli Ida"));
    EXPECT_EQ(kategorienImFilter(), (QStringList{"U1"})); // the category filter is set again
    // The close box.
    mitDialogen({{QStringLiteral("FrmSucheName"),
                  [](QWidget* w) {
                      aktivieren(w);
                      tippen(w, "bach");
                      w->close();
                  }}},
                [&] { taste(Qt::Key_F2); });
    EXPECT_EQ(name(), QStringLiteral("Egli Ida"));
    // The box is empty again at the next showing.
    QString beimZeigen = QStringLiteral("?");
    mitDialogen({{QStringLiteral("FrmSucheName"),
                  [&](QWidget* w) {
                      aktivieren(w);
                      beimZeigen = FrmSucheName->edName->text();
                      druecken(w, Qt::Key_Escape);
                  }}},
                [&] { taste(Qt::Key_F2); });
    EXPECT_EQ(beimZeigen, QString());
}

TEST_F(TeilnehmerFensterTest, SucheNachStartnummer) {
    oeffnen();
    // Two hold number 20: the first in number order (the earlier record) wins over name order.
    mitDialogen({eingeben("FrmSucheStartnummer", "20", Qt::Key_Return)}, [&] { taste(Qt::Key_F3); });
    EXPECT_FALSE(FrmSucheStartnummer->Abgebrochen);
    EXPECT_EQ(name(), QStringLiteral("Meier Hans"));
    EXPECT_EQ(DM->TableTeilnehmer->indexName(), QStringLiteral("LISTNAME"));
    EXPECT_EQ(kategorienImFilter(), (QStringList{"H1", "U1"}));

    // Nobody has 99: the message names the text as typed; the participant stays.
    mitDialogen({eingeben("FrmSucheStartnummer", "99", Qt::Key_Return)}, [&] { taste(Qt::Key_F3); });
    EXPECT_EQ(name(), QStringLiteral("Meier Hans"));
    EXPECT_EQ(m_meldungen,
              (std::vector<Meldung>{{ui::Kind::Information,
                                     QStringLiteral("Die Startnummer 99 kann nicht gefunden werden.")}}));

    // An empty box and OK: cancelled, no message, the category filter set again.
    m_meldungen.clear();
    DM->TableKategorie->setFiltered(false);
    mitDialogen({eingeben("FrmSucheStartnummer", "", Qt::Key_Return)}, [&] { taste(Qt::Key_F3); });
    EXPECT_TRUE(FrmSucheStartnummer->Abgebrochen);
    EXPECT_TRUE(m_meldungen.empty());
    EXPECT_TRUE(DM->TableKategorie->filtered());

    // A number of a hidden participant is not found.
    gehe("Dorn Max");
    QTest::mouseClick(F->cbNichtteilnehmerAusblenden, Qt::LeftButton);
    mitDialogen({eingeben("FrmSucheStartnummer", "-1", Qt::Key_Return)}, [&] { taste(Qt::Key_F3); });
    EXPECT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(name(), QStringLiteral("Bach Urs"));
}

TEST_F(TeilnehmerFensterTest, StartnummerMitTippfehler) {
    oeffnen();
    gehe("Bach Urs");
    bool offenNachFehler = false;
    QString feldNachFehler = QStringLiteral("?");
    mitDialogen({{QStringLiteral("FrmSucheStartnummer"),
                  [&](QWidget* w) {
                      aktivieren(w);
                      tippen(w, "12a");
                      druecken(w, Qt::Key_Return);
                      offenNachFehler = w->isVisible();
                      feldNachFehler = FrmSucheStartnummer->edStartnummer->text();
                      tippen(w, "12");
                      druecken(w, Qt::Key_Escape); // Esc cancels whatever the box holds
                  }}},
                [&] { taste(Qt::Key_F3); });
    EXPECT_TRUE(offenNachFehler);
    EXPECT_EQ(feldNachFehler, QString());
    EXPECT_EQ(m_meldungen,
              (std::vector<Meldung>{{ui::Kind::Error, QStringLiteral("Die Eingabe ist ungültig.")}}));
    EXPECT_TRUE(FrmSucheStartnummer->Abgebrochen);
    EXPECT_EQ(name(), QStringLiteral("Bach Urs")); // 12 would have been Egli

    // The close box cancels as well.
    mitDialogen({{QStringLiteral("FrmSucheStartnummer"),
                  [](QWidget* w) {
                      aktivieren(w);
                      tippen(w, "12");
                      w->close();
                  }}},
                [&] { taste(Qt::Key_F3); });
    EXPECT_TRUE(FrmSucheStartnummer->Abgebrochen);
    EXPECT_EQ(name(), QStringLiteral("Bach Urs"));
}

TEST_F(TeilnehmerFensterTest, SucheNachVerein) {
    oeffnen();
    // The menu shows which club F4 will look for.
    gehe("Cuno Lea");
    F->Suchen->popup(F->mapToGlobal(QPoint(40, 40)));
    EXPECT_EQ(F->SuchenVerein->text(), QStringLiteral("Verein = LV Bern"));
    F->Suchen->hide();

    // F4: the first member of the club in club order, any letter case; club order stays.
    taste(Qt::Key_F4);
    EXPECT_EQ(name(), QStringLiteral("Amsel Eva"));
    EXPECT_EQ(DM->TableTeilnehmer->indexName(), QStringLiteral("VEREIN"));
    EXPECT_EQ(kategorienImFilter(), (QStringList{"D1", "U1", "D2"}));
    taste(Qt::Key_Down);
    EXPECT_EQ(name(), QStringLiteral("Cuno Lea"));

    // Egli's "lv basel" finds Frei's "LV Basel" first: it comes first in club order.
    gehe("Egli Ida");
    taste(Qt::Key_F4);
    EXPECT_EQ(name(), QStringLiteral("Frei Tom"));

    // An empty club: the caption has nothing after the sign.
    gehe("Dorn Max");
    F->Suchen->popup(F->mapToGlobal(QPoint(40, 40)));
    EXPECT_EQ(F->SuchenVerein->text(), QStringLiteral("Verein = "));
    F->Suchen->hide();

    // The next opening is in name order again.
    schliessen();
    oeffnen();
    EXPECT_EQ(DM->TableTeilnehmer->indexName(), QStringLiteral("LISTNAME"));
}

// F2 is the name search also while the grid has the focus, where Qt's table view would take it as
// the key that opens a cell's editor.
TEST_F(TeilnehmerFensterTest, SucheNachNameAusDemGitter) {
    oeffnen();
    F->btTabellenansicht->click();
    dbui::DBGrid* gitter = F->DBGridTeilnehmer;
    const QRect zelle = gitter->visualRect(gitter->model()->index(2, 0));
    QTest::mouseClick(gitter->viewport(), Qt::LeftButton, {}, zelle.center());
    ASSERT_TRUE(gitter->hasFocus());
    mitDialogen({eingeben("FrmSucheName", "meier h", Qt::Key_Return)}, [&] { taste(Qt::Key_F2); });
    EXPECT_EQ(name(), QStringLiteral("Meier Hans"));
    EXPECT_EQ(DM->TableTeilnehmer->state(), tbl::State::Browse);
}
