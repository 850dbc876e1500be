// The participant window driven as a user drives it: keys through the window (so that the key
// routing sees them), clicks on its boxes, the main menu that opens it.
#include "manager/registration/ruecksetzen.h"
#include "manager/registration/startnummernzuteilung.h"
#include "manager/registration/teilnehmerlogik.h"
#include "manager/shell/laufmain.h"
#include "manager/timing/laufzeiten.h"
#include "platform/dbui/dbui.h"
#include "platform/table/editguard.h"
#include "tests/manager/registration/teilnehmerfixture.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>

#include <cerrno>
#include <functional>
#include <memory>

using namespace teilnehmertest;

namespace {

// Chooses a row of a lookup box as the user does with the mouse: open the list, click the row.
void waehlen(QComboBox* box, const QString& text) {
    const int zeile = box->findText(text);
    ASSERT_GE(zeile, 0) << text.toStdString();
    box->showPopup();
    QAbstractItemView* liste = box->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(liste->window()));
    const QRect r = liste->visualRect(liste->model()->index(zeile, box->modelColumn()));
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_TRUE(QTest::qWaitFor([liste] { return !liste->window()->isVisible(); }));
}

QString wert(const char* feld) {
    return DM->TableTeilnehmer->field(QString::fromLatin1(feld)).asString();
}

} // namespace

// --- entering a participant ------------------------------------------------------------------------

TEST_F(TeilnehmerFensterTest, EinTeilnehmerGanzMitDerTastaturErfasst) {
    const int vorher = anzahl();
    QStringList fokusFolge;
    auto fokus = [] { return QApplication::focusWidget(); };
    // Tab, and note where the focus went (the radio group counts as one stop).
    auto tab = [&] {
        druecken(F, Qt::Key_Tab);
        QWidget* w = fokus();
        while (w && w->objectName().isEmpty())
            w = w->parentWidget();
        if (w && F->rgSex->isAncestorOf(w)) w = F->rgSex;
        fokusFolge << (w ? w->objectName() : QString());
    };

    // Through the main menu, as the user opens it; the window is modal.
    mitDialogen({{QStringLiteral("FrmLaufTeilnehmer"),
                  [&](QWidget* w) {
                      aktivieren(w);
                      druecken(F, Qt::Key_F1);
                      ASSERT_EQ(fokus(), F->DBEdit1);
                      tippen(F, "Zeller");
                      tab();
                      tippen(F, "Anna");
                      tab();
                      tippen(F, "85");
                      tab();
                      druecken(F, Qt::Key_Space); // the focused button of the group: "weiblich"
                      EXPECT_EQ(DM->TableTeilnehmerSEX.asString(), QStringLiteral("w"));
                      while (F->rgSex->isAncestorOf(fokus()))
                          druecken(F, Qt::Key_Tab);
                      fokusFolge << fokus()->objectName();
                      tippen(F, "Seeweg 3");
                      tab();
                      tippen(F, "3600 Thun");
                      tab();
                      tippen(F, "anna@example.ch");
                      tab();
                      druecken(F, Qt::Key_Space); // Rangliste per Post
                      tab();
                      druecken(F, Qt::Key_Space); // Startgeld bezahlt
                      tab();
                      tippen(F, "17");
                      tab();
                      tippen(F, "D"); // the first category of her sex beginning with D
                      tab();
                      tab();
                      tab();
                      tippen(F, "Erster Start");
                      tab();
                      tippen(F, "LV Thun");
                      druecken(F, Qt::Key_Escape); // closes through the key routing; saved
                  }}},
                [] { FrmLaufMain->TeilnehmerErfassen->trigger(); });

    EXPECT_FALSE(F->isVisible());
    EXPECT_EQ(
        fokusFolge,
        (QStringList{QStringLiteral("DBEdit2"), QStringLiteral("DBEdit3"), QStringLiteral("rgSex"),
                     QStringLiteral("DBEdit4"), QStringLiteral("Ort"), QStringLiteral("DBEdit7"),
                     QStringLiteral("cbRangliste"), QStringLiteral("cbBezahlt"), QStringLiteral("DBEdit6"),
                     QStringLiteral("DBLookupCBKategorie"), QStringLiteral("DBLookupComboBox2"),
                     QStringLiteral("DBEditStartgeld"), QStringLiteral("DBMemo1"), QStringLiteral("Club")}));
    EXPECT_EQ(anzahl(), vorher + 1);
    EXPECT_TRUE(m_meldungen.empty());

    // Closing left NAME order without filters; the new participant is on disk.
    EXPECT_EQ(DM->TableTeilnehmer->indexName(), QStringLiteral("NAME"));
    EXPECT_FALSE(DM->TableTeilnehmer->filtered());
    EXPECT_FALSE(DM->TableKategorie->filtered());
    ASSERT_TRUE(DM->TableTeilnehmer->locate({QStringLiteral("NAME")}, {QStringLiteral("Zeller")}));
    const std::pair<const char*, const char*> erwartet[] = {
        {"VORNAME", "Anna"},          {"LISTNAME", "Zeller Anna"},
        {"JAHRGANG", "85"},           {"SEX", "w"},
        {"STRASSE", "Seeweg 3"},      {"PLZ_ORT", "3600 Thun"},
        {"EMAIL", "anna@example.ch"}, {"RANGLISTE", "True"},
        {"BEZAHLT", "True"},          {"STARTNUM", "17"},
        {"KATEGORIE", "D1"},          {"STARTGELD", "20"},
        {"MEMO1", "Erster Start"},    {"VEREIN", "LV Thun"},
    };
    for (const auto& [feld, text] : erwartet)
        EXPECT_EQ(wert(feld), QString::fromUtf8(text)) << feld;
}

// --- the category lists follow the participant's sex ----------------------------------------------

TEST_F(TeilnehmerFensterTest, KategorienlistenNachGeschlecht) {
    oeffnen();
    const struct {
        const char* teilnehmer;
        QStringList codes;
        QStringList namen;
    } faelle[] = {
        {"Amsel Eva", {"D1", "U1", "D2"}, {"Damen", "Alle", "Damen II"}},
        {"Bach Urs", {"H1", "U1"}, {"Herren", "Alle"}},
        {"Egli Ida", {"U1"}, {"Alle"}}, // an empty SEX: the categories for all only
    };
    for (const auto& f : faelle) {
        gehe(f.teilnehmer);
        EXPECT_EQ(kategorienImFilter(), f.codes) << f.teilnehmer;
        QStringList imKurzen, imLangen;
        for (int i = 0; i < F->DBLookupCBKategorie->count(); ++i)
            imKurzen << F->DBLookupCBKategorie->itemText(i);
        for (int i = 0; i < F->DBLookupComboBox2->count(); ++i)
            imLangen << F->DBLookupComboBox2->itemText(i);
        EXPECT_EQ(imKurzen, f.codes) << f.teilnehmer;
        EXPECT_EQ(imLangen, f.namen) << f.teilnehmer;
    }

    // Changing the sex and leaving the group: the lists follow.
    gehe("Egli Ida");
    F->rgSex->button(1)->setFocus();
    QTest::mouseClick(F->rgSex->button(1), Qt::LeftButton); // "männlich"
    F->DBEdit4->setFocus();
    EXPECT_EQ(kategorienImFilter(), (QStringList{"H1", "U1"}));

    // The grid view shows every category; back in the panel they are filtered again.
    F->btTabellenansicht->click();
    EXPECT_FALSE(DM->TableKategorie->filtered());
    F->btTabellenansicht->click();
    EXPECT_EQ(kategorienImFilter(), (QStringList{"H1", "U1"}));
}

// --- the entry-fee copy ---------------------------------------------------------------------------

TEST_F(TeilnehmerFensterTest, StartgeldKommtMitDerKategorie) {
    oeffnen();
    gehe("Bach Urs");
    waehlen(F->DBLookupComboBox2, QStringLiteral("Herren"));
    EXPECT_EQ(wert("KATEGORIE"), QStringLiteral("H1"));
    EXPECT_EQ(wert("STARTGELD"), QStringLiteral("25"));
    EXPECT_EQ(F->DBEditStartgeld->text(), QStringLiteral("25"));

    // A fee typed by hand is overwritten when the same category is chosen again, in either box.
    F->DBEditStartgeld->setFocus();
    F->DBEditStartgeld->selectAll();
    tippen(F, "99");
    F->DBLookupCBKategorie->setFocus();
    EXPECT_EQ(wert("STARTGELD"), QStringLiteral("99"));
    waehlen(F->DBLookupCBKategorie, QStringLiteral("H1"));
    EXPECT_EQ(wert("STARTGELD"), QStringLiteral("25"));
    waehlen(F->DBLookupComboBox2, QStringLiteral("Alle"));
    EXPECT_EQ(wert("KATEGORIE"), QStringLiteral("U1"));
    EXPECT_EQ(wert("STARTGELD"), QStringLiteral("10"));

    // Typing the beginning of the category already chosen chooses it again, too.
    F->DBEditStartgeld->setFocus();
    F->DBEditStartgeld->selectAll();
    tippen(F, "99");
    F->DBLookupCBKategorie->setFocus();
    ASSERT_EQ(wert("STARTGELD"), QStringLiteral("99"));
    tippen(F, "u");
    EXPECT_EQ(wert("KATEGORIE"), QStringLiteral("U1"));
    EXPECT_EQ(wert("STARTGELD"), QStringLiteral("10"));

    druecken(F, Qt::Key_Down); // saved by the move
    gehe("Bach Urs");
    EXPECT_EQ(wert("STARTGELD"), QStringLiteral("10"));
}

// --- hiding deactivated participants ----------------------------------------------------------------

TEST_F(TeilnehmerFensterTest, DeaktivierteAusblenden) {
    oeffnen();
    EXPECT_EQ(name(), QStringLiteral("Amsel Eva")); // the first of all
    gehe("Dorn Max");
    QTest::mouseClick(F->cbNichtteilnehmerAusblenden, Qt::LeftButton);
    EXPECT_EQ(name(), QStringLiteral("Bach Urs")); // the first with a number of 0 or more
    EXPECT_EQ(DM->TableTeilnehmer->recordCount(), 6);
    EXPECT_EQ(kategorienImFilter(), (QStringList{"H1", "U1"}));

    gehe("Dorn Max");
    QTest::mouseClick(F->cbNichtteilnehmerAusblenden, Qt::LeftButton);
    EXPECT_EQ(name(), QStringLiteral("Amsel Eva"));
    EXPECT_EQ(DM->TableTeilnehmer->recordCount(), 8);

    // The box survives closing; opening with it ticked starts on the first one not hidden.
    QTest::mouseClick(F->cbNichtteilnehmerAusblenden, Qt::LeftButton);
    schliessen();
    ASSERT_FALSE(F->isVisible());
    EXPECT_FALSE(DM->TableTeilnehmer->filtered());
    oeffnen();
    EXPECT_TRUE(F->cbNichtteilnehmerAusblenden->isChecked());
    EXPECT_EQ(name(), QStringLiteral("Bach Urs"));
}

// --- Up and Down through the key routing ------------------------------------------------------------

TEST_F(TeilnehmerFensterTest, AufUndAbDurchDieTastenverteilung) {
    oeffnen();
    F->DBMemo1->setFocus();
    druecken(F, Qt::Key_Down);
    EXPECT_EQ(name(), QStringLiteral("Bach Urs"));
    EXPECT_EQ(kategorienImFilter(), (QStringList{"H1", "U1"}));
    EXPECT_TRUE(F->DBMemo1->toPlainText().isEmpty()); // the memo never sees the keys
    druecken(F, Qt::Key_Down);
    druecken(F, Qt::Key_Up);
    druecken(F, Qt::Key_Up);
    druecken(F, Qt::Key_Up); // on the first participant: stays, the filter is set again
    EXPECT_EQ(name(), QStringLiteral("Amsel Eva"));
    EXPECT_EQ(kategorienImFilter(), (QStringList{"D1", "U1", "D2"}));

    // What is typed in a box is saved by the step.
    F->DBEdit3->setFocus();
    F->DBEdit3->selectAll();
    tippen(F, "77");
    druecken(F, Qt::Key_Down);
    EXPECT_EQ(name(), QStringLiteral("Bach Urs"));
    druecken(F, Qt::Key_Up);
    EXPECT_EQ(wert("JAHRGANG"), QStringLiteral("77"));

    // In the grid view the grid follows.
    F->btTabellenansicht->click();
    druecken(F, Qt::Key_Down);
    EXPECT_EQ(name(), QStringLiteral("Bach Urs"));
    EXPECT_EQ(F->DBGridTeilnehmer->currentIndex().row(), 1);
    EXPECT_EQ(kategorienImFilter(), (QStringList{"H1", "U1"})); // KategorienFiltern runs in either view
}

// --- closing ---------------------------------------------------------------------------------------

TEST_F(TeilnehmerFensterTest, SchliessenMitUndOhneNamen) {
    const int vorher = anzahl();

    // With both names: saved.
    oeffnen();
    druecken(F, Qt::Key_F1);
    tippen(F, "Zahn");
    druecken(F, Qt::Key_Tab);
    tippen(F, "Ute");
    schliessen();
    EXPECT_FALSE(F->isVisible());
    EXPECT_EQ(anzahl(), vorher + 1);
    EXPECT_TRUE(m_meldungen.empty());

    // Typed data without a first name: asked before it is dropped; No keeps the window open.
    oeffnen();
    druecken(F, Qt::Key_F1);
    tippen(F, "Ohnevorname");
    m_antwort = ui::Answer::No;
    schliessen();
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Confirmation);
    EXPECT_TRUE(m_meldungen[0].text.contains(QStringLiteral("keinen Vornamen")))
        << m_meldungen[0].text.toStdString();
    EXPECT_TRUE(F->isVisible());
    EXPECT_EQ(DM->TableTeilnehmer->state(), tbl::State::Insert);
    EXPECT_EQ(wert("NAME"), QStringLiteral("Ohnevorname"));
    // Yes drops it and closes.
    m_antwort = ui::Answer::Yes;
    schliessen();
    EXPECT_FALSE(F->isVisible());
    EXPECT_EQ(anzahl(), vorher + 1);

    // A changed participant whose first name was erased: asked too; the saved values stay.
    m_meldungen.clear();
    oeffnen();
    gehe("Bach Urs");
    F->DBEdit2->setFocus();
    F->DBEdit2->selectAll();
    druecken(F, Qt::Key_Delete);
    schliessen();
    EXPECT_EQ(m_meldungen.size(), 1u);
    EXPECT_FALSE(F->isVisible());
    ASSERT_TRUE(DM->TableTeilnehmer->locate({QStringLiteral("NAME")}, {QStringLiteral("Bach")}));
    EXPECT_EQ(wert("VORNAME"), QStringLiteral("Urs"));

    // A new record nobody typed into: dropped without a word, by the close box as by Esc.
    m_meldungen.clear();
    oeffnen();
    druecken(F, Qt::Key_F1);
    F->close();
    EXPECT_FALSE(F->isVisible());
    EXPECT_TRUE(m_meldungen.empty());
    EXPECT_EQ(anzahl(), vorher + 1);
    EXPECT_EQ(DM->TableTeilnehmer->indexName(), QStringLiteral("NAME"));
    EXPECT_FALSE(DM->TableTeilnehmer->filtered());
    EXPECT_FALSE(DM->TableKategorie->filtered());
}

// --- F1 and Shift+F1 in both views ---------------------------------------------------------------------

class NeuerDatensatz : public TeilnehmerFensterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NeuerDatensatz, F1UndShiftF1) {
    const bool gitter = GetParam();
    const int vorher = anzahl();
    oeffnen();
    if (gitter) F->btTabellenansicht->click();
    ASSERT_EQ(F->Tabellenansicht, gitter);
    gehe("Bach Urs");

    // Shift+F1: sex, name and address copied; first name, year, category and number not.
    druecken(F, Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_EQ(DM->TableTeilnehmer->state(), tbl::State::Insert);
    const std::pair<const char*, const char*> kopiert[] = {
        {"SEX", "m"},
        {"NAME", "Bach"},
        {"STRASSE", "Bachweg 1"},
        {"PLZ_ORT", "3000 Bern"},
        {"VEREIN", "TV Zug"},
        {"EMAIL", "bach@example.ch"},
        {"VORNAME", ""},
        {"JAHRGANG", ""},
        {"KATEGORIE", ""},
        {"STARTNUM", "0"},
        {"STARTGELD", "0"},
    };
    for (const auto& [feld, text] : kopiert)
        EXPECT_EQ(wert(feld), QString::fromUtf8(text)) << feld;
    EXPECT_EQ(kategorienImFilter(), (QStringList{"H1", "U1"}));
    if (gitter) {
        EXPECT_TRUE(F->DBGridTeilnehmer->isVisible());
        const int zeile = F->DBGridTeilnehmer->currentIndex().row();
        EXPECT_EQ(F->DBGridTeilnehmer->model()->index(zeile, 0).data().toString(), QStringLiteral("Bach"));
        EXPECT_EQ(F->DBGridTeilnehmer->model()->index(zeile, 1).data().toString(), QString());
    } else {
        EXPECT_EQ(QApplication::focusWidget(), F->DBEdit2);
        EXPECT_EQ(F->DBEdit1->text(), QStringLiteral("Bach"));
    }

    // Untouched, F1 drops it rather than saving a half copy; the new one has only the sex.
    druecken(F, Qt::Key_F1);
    EXPECT_EQ(anzahl(), vorher);
    ASSERT_EQ(DM->TableTeilnehmer->state(), tbl::State::Insert);
    EXPECT_EQ(wert("SEX"), QStringLiteral("m"));
    EXPECT_EQ(wert("NAME"), QString());
    if (!gitter) {
        EXPECT_EQ(QApplication::focusWidget(), F->DBEdit1);
    }

    // F1 again on an untouched record: still no empty participant.
    druecken(F, Qt::Key_F1);
    EXPECT_EQ(anzahl(), vorher);

    // Typed into, it is saved by the next F1, without a name check.
    if (gitter) {
        QAbstractItemModel* m = F->DBGridTeilnehmer->model();
        ASSERT_TRUE(m->setData(m->index(F->DBGridTeilnehmer->currentIndex().row(), 2), QStringLiteral("90")));
    } else {
        tippen(F, "Neu");
    }
    druecken(F, Qt::Key_F1);
    EXPECT_EQ(anzahl(), vorher + 1);
    druecken(F, Qt::Key_Escape); // the untouched one is dropped on closing
    EXPECT_EQ(anzahl(), vorher + 1);
}

INSTANTIATE_TEST_SUITE_P(BeideAnsichten, NeuerDatensatz, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tabelle" : "Einzel"; });

TEST_F(TeilnehmerFensterTest, AnsichtBleibtUeberDasSchliessen) {
    oeffnen();
    F->btTabellenansicht->click();
    schliessen();
    oeffnen();
    EXPECT_TRUE(F->Tabellenansicht);
    EXPECT_EQ(F->Ansichten->currentWidget(), F->DBGridTeilnehmer);
    EXPECT_TRUE(DM->TableKategorie->filtered()); // the opening steps filter in either view
}

// --- the grid checks what it writes -------------------------------------------------------------------

TEST_F(TeilnehmerFensterTest, GitterPrueftZeitenUndStartnummern) {
    oeffnen();
    F->btTabellenansicht->click();
    gehe("Bach Urs");
    QAbstractItemModel* m = F->DBGridTeilnehmer->model();
    const int zeile = F->DBGridTeilnehmer->currentIndex().row();
    auto spalte = [](const char* feld) { return DM->TableTeilnehmer->fieldIndex(QString::fromLatin1(feld)); };
    const struct {
        const char* feld;
        const char* text;
        bool gut;
        const char* meldung;
    } faelle[] = {
        {"STARTZEIT", "9.30", false, "keine gültige Uhrzeit"},
        {"ZIELZEIT", "xx:yy:zz:000", false, "keine gültige Uhrzeit"},
        {"STARTNUM", "12.5", false, "ganze Zahl"},
        {"STARTNUM", "12a", false, ""}, // the field itself refuses a letter
        {"STARTZEIT", "09:30:00:000", true, ""},
        {"ZIELZEIT", "", true, ""},
        {"STARTNUM", "12", true, ""},
    };
    for (const auto& f : faelle) {
        m_meldungen.clear();
        const QString vorher = wert(f.feld);
        const bool ok = m->setData(m->index(zeile, spalte(f.feld)), QString::fromUtf8(f.text));
        EXPECT_EQ(ok, f.gut) << f.feld << " " << f.text;
        if (f.gut) {
            EXPECT_EQ(wert(f.feld), QString::fromUtf8(f.text)) << f.feld;
            EXPECT_TRUE(m_meldungen.empty()) << f.text;
        } else {
            EXPECT_EQ(wert(f.feld), vorher) << f.feld;
            ASSERT_EQ(m_meldungen.size(), 1u) << f.text;
            EXPECT_TRUE(m_meldungen[0].text.contains(QString::fromUtf8(f.meldung)))
                << m_meldungen[0].text.toStdString();
        }
    }

    // The start-number box of the panel checks the same way.
    F->btTabellenansicht->click();
    F->DBEdit6->setFocus();
    F->DBEdit6->selectAll();
    tippen(F, "1.5");
    m_meldungen.clear();
    EXPECT_FALSE(F->DBEdit6->uebernehmen());
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_TRUE(m_meldungen[0].text.contains(QStringLiteral("ganze Zahl")));
    EXPECT_EQ(F->DBEdit6->text(), QStringLiteral("1.5")); // kept for the user to mend
}

// --- a box over the window does not move the participant ------------------------------------------------

TEST_F(TeilnehmerFensterTest, MeldungUeberDemFensterBehaeltDenTeilnehmer) {
    oeffnen();
    druecken(F, Qt::Key_Down);
    druecken(F, Qt::Key_Down);
    ASSERT_EQ(name(), QStringLiteral("Cuno Lea"));

    // A real message box this time, closed by its own button.
    ui::setInterceptor({});
    mitDialogen({{QString(),
                  [](QWidget* w) {
                      auto* box = qobject_cast<QMessageBox*>(w);
                      ASSERT_NE(box, nullptr);
                      box->button(QMessageBox::Ok)->click();
                  }}},
                [&] { ui::information(QStringLiteral("Hinweis"), F); });
    aktivieren(F); // the window is active again, as after every box
    EXPECT_EQ(name(), QStringLiteral("Cuno Lea"));
    EXPECT_EQ(kategorienImFilter(), (QStringList{"D1", "U1", "D2"}));
}

// --- the commands of other parts that the window runs ---------------------------------------------------

TEST_F(TeilnehmerFensterTest, NachDerAnmeldungBleibtDerLetzteTeilnehmer) {
    oeffnen();
    QTest::mouseClick(F->cbNichtteilnehmerAusblenden, Qt::LeftButton);
    bool ohneFilter = false;
    mitDialogen({{QStringLiteral("FrmLaufMeldung"),
                  [&](QWidget* w) {
                      // The import window sees every participant and every category.
                      ohneFilter = !DM->TableTeilnehmer->filtered() && !DM->TableKategorie->filtered();
                      ASSERT_TRUE(DM->TableTeilnehmer->locate({QStringLiteral("LISTNAME")},
                                                              {QStringLiteral("Egli Ida")}));
                      static_cast<QDialog*>(w)->close();
                  }}},
                [&] { F->AnmeldungEinlesen->trigger(); });
    EXPECT_TRUE(ohneFilter);
    EXPECT_EQ(name(), QStringLiteral("Egli Ida"));
    EXPECT_TRUE(DM->TableTeilnehmer->filtered());
    EXPECT_EQ(kategorienImFilter(), (QStringList{"U1"}));

    // One the box hides: the first shown participant instead.
    mitDialogen({{QStringLiteral("FrmLaufMeldung"),
                  [&](QWidget* w) {
                      ASSERT_TRUE(DM->TableTeilnehmer->locate({QStringLiteral("LISTNAME")},
                                                              {QStringLiteral("Cuno Lea")}));
                      static_cast<QDialog*>(w)->close();
                  }}},
                [&] { F->AnmeldungEinlesen->trigger(); });
    EXPECT_EQ(name(), QStringLiteral("Bach Urs"));
}

TEST_F(TeilnehmerFensterTest, DatenLoeschenUndZuteilenAusDemMenue) {
    oeffnen();
    QTest::mouseClick(F->cbNichtteilnehmerAusblenden, Qt::LeftButton);
    for (QAction* a :
         {F->TeilnehmerDeaktivieren, F->StartnummernLoeschen, F->ZeitenLoeschen, F->StertgeldLoeschen,
          F->RanglisteLoeschen, F->TeilnehmerdatenbankLoeschen, F->DienstStartnummern, F->AnmeldungEinlesen})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // "alle Teilnehmer deaktivieren", answered Yes: every number -1, so the box now hides all.
    m_antwort = ui::Answer::Yes;
    F->TeilnehmerDeaktivieren->trigger();
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Confirmation);
    EXPECT_TRUE(DM->TableTeilnehmer->filtered()); // the window's filters run again afterwards
    EXPECT_EQ(DM->TableTeilnehmer->recordCount(), 0);
    EXPECT_TRUE(DM->TableKategorie->filtered());

    // The numbering runs under the window's wait panel, which is gone afterwards.
    {
        const std::shared_ptr<void> warten = F->Bezug().warten();
        EXPECT_TRUE(F->PanelWarten->isVisible());
    }
    EXPECT_FALSE(F->PanelWarten->isVisible());
}

namespace {

// Every category selected for the numbering, as the selection dialog would store it.
void alleKategorienWaehlen() {
    for (tbl::Bookmark b = 1; b <= tbl::Bookmark(DM->TableKategorie->physicalRecordCount()); ++b) {
        DM->TableKategorie->setFiltered(false);
        DM->TableKategorie->gotoBookmark(b);
        tbl::EditGuard k(*DM->TableKategorie);
        DM->TableKategorieDRUCKEN.setAsBoolean(true);
        k.commit();
    }
}

} // namespace

// --- the grid and the controls under bulk commands ---------------------------------------------------

// A bulk command holds the grid: with the grid shown, it announces no single row and reloads once when
// the command ends. Otherwise the grid reloads only when the table itself is reset outside a command
// (the window's filters switched), never because an announced row did not add up; and posts one
// after another outside a command (as a user saves record after record) come as one row each.
TEST_F(TeilnehmerFensterTest, SammelbefehleLadenDasGitterEinmal) {
    oeffnen();
    QTest::mouseClick(F->cbNichtteilnehmerAusblenden, Qt::LeftButton);
    F->btTabellenansicht->click();
    dbui::DBGrid* grid = F->DBGridTeilnehmer;
    QAbstractItemModel* m = grid->model();
    QAbstractItemModelTester pruefer(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    int neuGeladen = 0, zurueckgesetzt = 0, zeilen = 0;
    // The counters live on this stack: the connections end with the test, before the fixture's
    // close resets the model once more.
    QObject zaehler;
    QObject::connect(m, &QAbstractItemModel::modelReset, &zaehler, [&] { ++neuGeladen; });
    QObject::connect(m, &QAbstractItemModel::rowsMoved, &zaehler, [&] { ++zeilen; });
    QObject::connect(m, &QAbstractItemModel::rowsRemoved, &zaehler, [&] { ++zeilen; });
    QObject::connect(m, &QAbstractItemModel::rowsInserted, &zaehler, [&] { ++zeilen; });
    QObject::connect(m, &QAbstractItemModel::dataChanged, &zaehler, [&] { ++zeilen; });
    QObject::connect(DM->TableTeilnehmer, &tbl::Table::dataReset, &zaehler, [&] {
        if (!DM->TableTeilnehmer->inBulk()) ++zurueckgesetzt; // the window's own filter switches
    });
    alleKategorienWaehlen();
    const auto befehl = [&](const char* was, const std::function<void()>& ausfuehren) {
        neuGeladen = zurueckgesetzt = zeilen = 0;
        gehe("Frei Tom");
        ausfuehren();
        EXPECT_EQ(zeilen, 0) << was;
        EXPECT_EQ(neuGeladen, zurueckgesetzt + 1) << was;
        EXPECT_FALSE(DM->TableTeilnehmer->inBulk()) << was;
        EXPECT_EQ(m->rowCount(), DM->TableTeilnehmer->recordCount()) << was;
        EXPECT_EQ(grid->currentIndex().row(), grid->recordModel()->rowOf(DM->TableTeilnehmer->bookmark()))
            << was;
    };
    // Posts that leave the filter, that change values only, and that move a record in the order.
    m_antwort = ui::Answer::Yes;
    befehl("Startnummern löschen", [&] { F->StartnummernLoeschen->trigger(); });
    befehl("Zuteilen", [&] { startnummern::zuteilen(*DM, startnummern::Folge::Club); });
    befehl("Laufzeiten", [&] {
        laufzeiten::LaufzeitenBerechnen(*DM, QStringLiteral("keine Zeit"), QStringLiteral("aufgegeben"));
    });
    m_antwort = ui::Answer::Yes;
    befehl("Deaktivieren", [&] { F->TeilnehmerDeaktivieren->trigger(); });

    neuGeladen = zurueckgesetzt = zeilen = 0;
    DM->TableTeilnehmer->setFiltered(false);
    DM->TableTeilnehmer->setIndexName(QStringLiteral("STARTNUM"));
    for (const tbl::Bookmark b : DM->TableTeilnehmer->visibleRecords()) {
        DM->TableTeilnehmer->gotoBookmark(b);
        tbl::EditGuard satz(*DM->TableTeilnehmer);
        DM->TableTeilnehmerSTARTNUM.setAsInteger(100 + b); // to the end of the order
        satz.commit();
    }
    EXPECT_GE(zeilen, anzahl());
    EXPECT_EQ(neuGeladen, zurueckgesetzt);
    EXPECT_EQ(m->rowCount(), DM->TableTeilnehmer->recordCount());
}

namespace {

// What the participant window shows after the numbering by category of every participant: in
// LISTNAME order (all of them in category U1), the numbers from 1, the deactivated at -1.
const std::pair<QString, QString> NachDerNummerierung[] = {
    {"Amsel Eva", "-1"}, {"Bach Urs", "1"}, {"Cuno Lea", "-1"},  {"Dorn Max", "2"},
    {"Egli Ida", "3"},   {"Frei Tom", "4"}, {"Meier Anna", "5"}, {"Meier Hans", "6"}};

} // namespace

// The numbering by category, as from the main menu, with the participant window in every state it
// can be in: closed again after it was open in the grid, open in the grid, open in the record panel.
// Afterwards the window shows the right rows in the right order, the current participant selected,
// and the panel's controls filled with that participant.
TEST_F(TeilnehmerFensterTest, NachDerNummerierungZeigtDasFensterDieNummern) {
    alleKategorienWaehlen();
    enum class Fenster { Geschlossen, Gitter, Panel };
    for (const Fenster fenster : {Fenster::Geschlossen, Fenster::Gitter, Fenster::Panel}) {
        SCOPED_TRACE(int(fenster));
        oeffnen();
        // The deactivated are hidden: the numbering shows them again, the window's opening hides them.
        if (!F->cbNichtteilnehmerAusblenden->isChecked())
            QTest::mouseClick(F->cbNichtteilnehmerAusblenden, Qt::LeftButton);
        if (F->Tabellenansicht != (fenster != Fenster::Panel)) F->btTabellenansicht->click();
        gehe("Frei Tom");
        if (fenster == Fenster::Geschlossen) schliessen();
        ASSERT_EQ(F->isVisible(), fenster != Fenster::Geschlossen);

        ruecksetzen::felderZuruecksetzen(*DM, ruecksetzen::Befehl::StartnummernLoeschen);
        startnummern::zuteilen(*DM, startnummern::Folge::Kategorie);
        if (fenster == Fenster::Geschlossen) oeffnen();

        dbui::DBGrid* grid = F->DBGridTeilnehmer;
        dbui::RecordModel* m = grid->recordModel();
        QAbstractItemModelTester pruefer(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
        const auto gitterPruefen = [&] {
            const int name = DM->TableTeilnehmer->fieldIndex(QStringLiteral("LISTNAME"));
            const int nummer = DM->TableTeilnehmer->fieldIndex(QStringLiteral("STARTNUM"));
            std::vector<std::pair<QString, QString>> erwartet;
            for (const auto& zeile : NachDerNummerierung)
                if (!DM->TableTeilnehmer->filtered() || zeile.second != QLatin1String("-1"))
                    erwartet.push_back(zeile);
            ASSERT_EQ(m->rowCount(), int(erwartet.size()));
            for (int r = 0; r < m->rowCount(); ++r) {
                EXPECT_EQ(m->index(r, name).data().toString().trimmed(), erwartet[size_t(r)].first);
                EXPECT_EQ(m->index(r, nummer).data().toString().trimmed(), erwartet[size_t(r)].second);
            }
            const int aktuell = m->rowOf(DM->TableTeilnehmer->bookmark());
            ASSERT_GE(aktuell, 0);
            EXPECT_EQ(grid->currentIndex().row(), aktuell);
            EXPECT_TRUE(grid->selectionModel()->isRowSelected(aktuell));
        };
        const auto panelPruefen = [&] {
            EXPECT_EQ(F->DBEdit1->text(), DM->TableTeilnehmerNAME.asString());
            EXPECT_EQ(F->DBEdit2->text(), DM->TableTeilnehmerVORNAME.asString());
            EXPECT_EQ(F->DBEdit6->text(), DM->TableTeilnehmerSTARTNUM.asString());
        };
        if (F->Tabellenansicht) {
            gitterPruefen();
            F->btTabellenansicht->click();
            panelPruefen();
        } else {
            panelPruefen();
            F->btTabellenansicht->click();
            gitterPruefen();
        }
        schliessen();
    }
}

// A bulk command that fails midway (the disk full after two participants) still lets go of the grid:
// it shows the numbers given before the failure, with the current participant selected.
TEST_F(TeilnehmerFensterTest, EinAbgebrochenerSammelbefehlGibtDasGitterFrei) {
    alleKategorienWaehlen();
    oeffnen();
    F->btTabellenansicht->click();
    ruecksetzen::felderZuruecksetzen(*DM, ruecksetzen::Befehl::StartnummernLoeschen);
    tbl::Table& t = *DM->TableTeilnehmer;
    auto rest = std::make_shared<int>(2);
    QObject zaehler;
    QObject::connect(&t, &tbl::Table::recordPosted, &zaehler, [rest] { --*rest; });
    tbl::FileAccess io = tbl::FileAccess::system();
    io.pwrite = [rest, echt = io.pwrite](int fd, const void* buf, size_t n, off_t off) -> ssize_t {
        if (*rest > 0) return echt(fd, buf, n, off);
        errno = ENOSPC;
        return -1;
    };
    t.setFileAccess(io);
    EXPECT_ANY_THROW(startnummern::zuteilen(*DM, startnummern::Folge::Kategorie));
    t.setFileAccess(tbl::FileAccess::system());

    EXPECT_FALSE(t.inBulk());
    dbui::RecordModel* m = F->DBGridTeilnehmer->recordModel();
    QAbstractItemModelTester pruefer(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int nummer = t.fieldIndex(QStringLiteral("STARTNUM"));
    ASSERT_EQ(m->rowCount(), t.recordCount());
    QStringList gezeigt;
    for (int r = 0; r < m->rowCount(); ++r) {
        EXPECT_EQ(m->recordAt(r), t.recordAt(r));
        gezeigt << m->index(r, nummer).data().toString().trimmed();
    }
    EXPECT_EQ(gezeigt, (QStringList{"-1", "1", "-1", "2", "0", "0", "0", "0"}));
    const int aktuell = m->rowOf(t.bookmark());
    EXPECT_EQ(F->DBGridTeilnehmer->currentIndex().row(), aktuell);
    EXPECT_TRUE(F->DBGridTeilnehmer->selectionModel()->isRowSelected(aktuell));
}
