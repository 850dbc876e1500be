// The category selection dialog: boxes from DRUCKEN in two columns, the height rule, and the ticks
// written back on every way of closing.
#include "manager/registration/laufselectkategorie.h"
#include "tests/manager/registration/regfixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

using namespace regtest;

namespace {

// Exercises the category dialog against a real category table: a test fills the table, opens the
// dialog, acts on it while it is open and then compares the stored DRUCKEN values and the
// AlleKategorien flag. Every opening goes through waehlen, which returns whether the choice was
// confirmed, while drucken reads back what was saved. One dialog object serves all openings of a
// test, so state left over from an earlier opening would show up in a later one.
QString L(const char* s) {
    return QString::fromUtf8(s);
}

class SelectKategorieTest : public RegTest {
protected:
    void SetUp() override {
        RegTest::SetUp();
        m_dialog = std::make_unique<TFrmSelectKategorie>();
        // The global only borrows the dialog; m_dialog owns it and is destroyed before the base
        // fixture is torn down.
        FrmSelectKategorie = m_dialog.get();
    }
    void TearDown() override {
        m_dialog.reset();
        RegTest::TearDown();
    }
    // Here drucken is the callback that gives row i its initial DRUCKEN value, hiding the method
    // of the same name. Rows get the codes K0, K1 and so on, and the tables are opened only after
    // they are filled.
    void mitKategorien(
        int n, const std::function<bool(int)>& drucken = [](int) { return true; }) {
        std::vector<QVariantMap> k;
        for (int i = 0; i < n; ++i)
            k.push_back(
                kategorie(QStringLiteral("K%1").arg(i), drucken(i), QStringLiteral("Name %1").arg(i)));
        kategorien(k);
        oeffnen();
    }
    // Opens the dialog as a caller does; handeln sees it open and must close it.
    bool waehlen(const std::function<void(TFrmSelectKategorie*)>& handeln) {
        bool bestaetigt = false;
        // The last lambda opens the dialog and handeln runs while it is open, so bestaetigt gets
        // its value only once handeln has closed it.
        mitDialog(
            QStringLiteral("FrmSelectKategorie"), [&](QWidget*) { handeln(m_dialog.get()); },
            [&] { bestaetigt = kategorienAuswaehlen(L("Kategorien für die Liste auswählen")); });
        return bestaetigt;
    }
    // Returns DRUCKEN in record order, with element 0 for bookmark 1. Reading by record number
    // leaves the current row alone, which matters because a test also checks where the dialog left
    // the table.
    std::vector<bool> drucken() const {
        std::vector<bool> v;
        const tbl::Table& t = *m_dm->TableKategorie;
        for (tbl::Bookmark b = 1; b <= t.physicalRecordCount(); ++b)
            v.push_back(t.recordValue(b, m_dm->TableKategorieDRUCKEN.index()).toBool());
        return v;
    }

    std::unique_ptr<TFrmSelectKategorie> m_dialog;
};

// The left column takes n / 2 boxes rounded down and the right one the rest, so a single box
// stands on the right. Rows are 20 apart from y = 70, and the height is 150 plus 20 per row of the
// longer column, at most 800: 3 boxes give 2 rows and 190, while 66 give 33 rows and 810, cut to
// 800.
TEST_F(SelectKategorieTest, ZweiSpaltenUndHoehe) {
    struct Fall {
        int n;
        std::vector<QPoint> boxen; // the places checked (box 1, 2, ... as listed; last is box n)
        int hoehe;
    };
    for (const Fall& f : {Fall{0, {}, 150}, Fall{1, {{450, 70}}, 170},
                          Fall{3, {{50, 70}, {450, 70}, {450, 90}}, 190}, Fall{66, {}, 800}}) {
        SCOPED_TRACE(f.n);
        // Each case starts from new tables, so categories of the previous case do not add to the
        // count.
        m_dm.reset();
        tabellenAnlegen();
        mitKategorien(f.n);
        // Cleared first, so that the true expected after closing must come from the dialog.
        m_dm->AlleKategorien = false;
        waehlen([&](TFrmSelectKategorie* d) {
            EXPECT_EQ(d->AnzahlKategorien, f.n);
            ASSERT_EQ(int(d->cbKategorie.size()), f.n);
            for (size_t i = 0; i < f.boxen.size(); ++i)
                EXPECT_EQ(d->cbKategorie[i]->geometry(), QRect(f.boxen[i], QSize(400, 20)));
            if (f.n == 66) {
                EXPECT_EQ(d->cbKategorie[32]->geometry().topLeft(), QPoint(50, 710));
                EXPECT_EQ(d->cbKategorie[33]->geometry().topLeft(), QPoint(450, 70));
                EXPECT_EQ(d->cbKategorie[65]->geometry().topLeft(), QPoint(450, 710));
            }
            if (f.n > 0) {
                EXPECT_EQ(d->cbKategorie[0]->text(), L("K0   Name 0"));
            }
            EXPECT_EQ(d->height(), f.hoehe);
            EXPECT_EQ(d->width(), 870);
            EXPECT_EQ(d->windowTitle(), L("Kategorien für die Liste auswählen"));
            d->btOK->click();
        });
        EXPECT_TRUE(m_dm->AlleKategorien) << "all ticked, also in an empty table";
        EXPECT_TRUE(m_dialog->cbKategorie.empty()) << "boxes are gone when closed";
    }
    // Beyond 66 categories the height stays at 800 and the boxes below are reached by scrolling.
    EXPECT_EQ(TFrmSelectKategorie::Hoehe(100), 800);
    // The box number counts from 1: of 100 boxes, number 100 is the 50th on the right, at 70 + 49
    // * 20 = 1050.
    EXPECT_EQ(TFrmSelectKategorie::BoxPosition(100, 100), QPoint(450, 1050));
}

TEST_F(SelectKategorieTest, HakenWerdenBeiJedemSchliessenGespeichert) {
    mitKategorien(4, [](int i) { return i % 2 == 0; });
    using Schliessen = std::function<void(TFrmSelectKategorie*)>;
    struct Fall {
        const char* wie;
        Schliessen schliessen;
        bool bestaetigt;
    };
    // Only the last two ways confirm, yet the ticks must be stored after all five.
    const std::vector<Fall> faelle = {
        {"Fenster schliessen", [](TFrmSelectKategorie* d) { d->FensterSchliessen->trigger(); }, false},
        {"close box", [](TFrmSelectKategorie* d) { d->close(); }, false},
        {"Esc", [](TFrmSelectKategorie* d) { QTest::keyClick(d->windowHandle(), Qt::Key_Escape); }, false},
        {"Auswahl übernehmen", [](TFrmSelectKategorie* d) { d->btOK->click(); }, true},
        {"Enter", [](TFrmSelectKategorie* d) { QTest::keyClick(d->windowHandle(), Qt::Key_Return); }, true},
    };
    bool haken = false;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.wie);
        // Alternating the value makes every case change at least one stored tick, so a close that
        // saved nothing would be noticed.
        haken = !haken;
        std::vector<bool> gesehen;
        const bool bestaetigt = waehlen([&](TFrmSelectKategorie* d) {
            // Each opening builds the ticks afresh from DRUCKEN.
            for (QCheckBox* b : d->cbKategorie)
                gesehen.push_back(b->isChecked());
            d->cbKategorie[1]->setChecked(haken);
            d->cbKategorie[2]->setChecked(haken);
            f.schliessen(d);
        });
        EXPECT_EQ(gesehen.size(), 4u);
        EXPECT_EQ(bestaetigt, f.bestaetigt);
        EXPECT_EQ(m_dialog->Abgebrochen, !f.bestaetigt);
        EXPECT_FALSE(m_dialog->isVisible());
        // Starting from the ticks seen at opening also proves that boxes 0 and 3, which nobody
        // touched, keep their values.
        std::vector<bool> soll = gesehen;
        soll[1] = soll[2] = haken;
        EXPECT_EQ(drucken(), soll);
        // Box 3 starts unticked and is never changed, so the flag must be false in every case
        // here.
        EXPECT_EQ(m_dm->AlleKategorien, soll == std::vector<bool>(4, true));
        EXPECT_EQ(m_dm->TableKategorie->bookmark(), 1u) << "the table is left on its first category";
    }
}

TEST_F(SelectKategorieTest, AlleUndKeineUndEineOffeneZeile) {
    mitKategorien(3);
    // "Auswahl löschen" then confirming: nothing selected; "alle" ticks every box again.
    EXPECT_TRUE(waehlen([](TFrmSelectKategorie* d) {
        d->btKeine->click();
        EXPECT_TRUE(d->isVisible()) << "the buttons do not close";
        d->btOK->click();
    }));
    EXPECT_EQ(drucken(), std::vector<bool>(3, false));
    EXPECT_FALSE(m_dm->AlleKategorien);
    // This closes by the cancelling way, and the ticks set by "alle" are still expected in the
    // table.
    waehlen([](TFrmSelectKategorie* d) {
        d->btAlle->click();
        d->FensterSchliessenClick();
    });
    EXPECT_EQ(drucken(), std::vector<bool>(3, true));
    EXPECT_TRUE(m_dm->AlleKategorien);

    // A category row still pending in the category window is saved before the boxes are built.
    tbl::Table& k = *m_dm->TableKategorie;
    // The new row is left unposted on purpose; opening the dialog has to post it, giving 3 + 1 = 4
    // boxes.
    k.append();
    m_dm->TableKategorieCODE.setAsString(L("n1"));
    waehlen([](TFrmSelectKategorie* d) {
        EXPECT_EQ(d->AnzahlKategorien, 4);
        // The code comes back in capitals, and the empty name leaves just the three separating
        // blanks.
        EXPECT_EQ(d->cbKategorie.back()->text(), L("N1   ")) << "saved with the record rules";
        d->close();
    });
    EXPECT_EQ(k.state(), tbl::State::Browse);
    EXPECT_EQ(k.recordCount(), 4);

    // One without a code is dropped, as the category window drops it: a category without a code
    // would take in every participant without one.
    for (const char* code : {"", "  "}) {
        k.append();
        m_dm->TableKategorieCODE.setAsString(L(code));
        // The name is filled in so that the missing code alone decides; a code of blanks counts as
        // missing too.
        m_dm->TableKategorieKATEGORIE.setAsString(L("ohne Code"));
        waehlen([](TFrmSelectKategorie* d) {
            EXPECT_EQ(d->AnzahlKategorien, 4);
            d->btOK->click();
        });
        EXPECT_EQ(k.state(), tbl::State::Browse);
        // Still the four records from before, so the dropped row was not written to the table
        // either.
        EXPECT_EQ(k.physicalRecordCount(), 4u);
    }
}

} // namespace
