// The memo tool: markers as "/"-ended tokens, the three groups, Enter and Esc, and the promise
// that a run touches nothing but the memos it changes.
#include "manager/registration/laufmemo.h"
#include "manager/registration/memowerkzeug.h"
#include "tests/manager/registration/teilnehmerfixture.h"

#include <QAction>
#include <QButtonGroup>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <map>

using namespace teilnehmertest;

TEST(MemoMarker, TokenRegeln) {
    struct Fall {
        const char* memo;
        const char* marker;
        std::optional<QString> nachHinzufuegen;
        std::optional<QString> nachLoeschen;
    };
    const Fall faelle[] = {
        {"", "A", "A/", std::nullopt},
        {"A/", "A", std::nullopt, ""},
        {"VIP/A/Rest", "A", std::nullopt, "VIP/Rest"}, // in the middle, removed there
        {"XA/Y/", "A", "A/XA/Y/", std::nullopt},       // not a part of a longer token
        {"XA/A/Y/", "A", std::nullopt, "XA/Y/"},       // the token behind the longer one
        {"A/B/A/", "A", std::nullopt, "B/A/"},         // the first occurrence per run
        {"a/", "A", "A/a/", std::nullopt},             // letter case counts
        {"Start 8 Uhr", "Start", "Start/Start 8 Uhr", std::nullopt},
        {"2 km/h/", "km/h", "km/h/2 km/h/", std::nullopt}, // inside a longer token
        {"km/h/frei", "km/h", std::nullopt, "frei"},       // a marker with "/" spans two tokens
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(std::string(f.memo) + " / " + f.marker);
        EXPECT_EQ(memowerkzeug::mitMarker(f.memo, f.marker), f.nachHinzufuegen);
        EXPECT_EQ(memowerkzeug::ohneMarker(f.memo, f.marker), f.nachLoeschen);
    }
    for (const char* leer : {"", " ", "  ", "    "})
        EXPECT_FALSE(memowerkzeug::markerGueltig(leer)) << '"' << leer << '"';
    EXPECT_TRUE(memowerkzeug::markerGueltig(" A "));
}

namespace {

class MemoTest : public TeilnehmerFensterTest {
protected:
    void SetUp() override {
        TeilnehmerFensterTest::SetUp();
        // Bach 7 and Frei 3 have finished, Egli 12 has no finish, Dorn has 0, Amsel and Cuno -1.
        setze("Bach Urs", "XA/Y/", "10:00:00:000");
        setze("Frei Tom", "A/frei", "10:05:00:000");
        setze("Cuno Lea", "Sprecherin", "");
        setze("Meier Anna", "Info ä/Ö", "");
    }
    void setze(const char* listname, const char* memo, const char* ziel) {
        tbl::Table& t = *DM->TableTeilnehmer;
        ASSERT_TRUE(t.locate({"LISTNAME"}, {QString::fromUtf8(listname)}));
        t.edit();
        DM->TableTeilnehmerMEMO1.setAsString(QString::fromUtf8(memo));
        DM->TableTeilnehmerZIELZEIT.setAsString(QString::fromUtf8(ziel));
        t.post();
    }
    std::map<QString, QString> memos() const {
        std::map<QString, QString> m;
        const tbl::Table& t = *DM->TableTeilnehmer;
        for (tbl::Bookmark b = 1; b <= t.physicalRecordCount(); ++b)
            m[t.recordValue(b, t.fieldIndex("LISTNAME")).toString()] =
                t.recordValue(b, t.fieldIndex("MEMO1")).toString();
        return m;
    }
    // The bytes of each record in the .DBF, by record number.
    std::vector<QByteArray> datensaetze() const {
        const QByteArray d = dateiInhalt(pfad("Teilnehmer.DBF"));
        const int kopf = uchar(d[8]) | uchar(d[9]) << 8;
        const int laenge = uchar(d[10]) | uchar(d[11]) << 8;
        std::vector<QByteArray> r;
        for (qsizetype p = kopf; p + laenge <= d.size(); p += laenge)
            r.push_back(d.mid(p, laenge));
        return r;
    }
    // The memo tool from the participant window's menu, answered by handeln.
    void memoTool(const std::function<void(TFrmLaufMemo*)>& handeln) {
        oeffnen();
        mitDialogen({{"FrmLaufMemo",
                      [&](QWidget* w) {
                          aktivieren(w);
                          handeln(static_cast<TFrmLaufMemo*>(w));
                      }}},
                    [this] { F->DienstMemo->trigger(); });
        EXPECT_FALSE(FrmLaufMemo->isVisible());
    }
    void ausfuehren(int gruppe, const char* marker, bool hinzufuegen) {
        memoTool([&](TFrmLaufMemo* m) {
            m->rgAuswahlKnoepfe->button(gruppe)->click();
            m->edMemoText->setText(QString::fromUtf8(marker));
            (hinzufuegen ? m->btAddText : m->btRemoveText)->click();
        });
    }
};

} // namespace

TEST_F(MemoTest, MenuepunktIstFreigegeben) {
    EXPECT_TRUE(F->DienstMemo->isEnabled());
    EXPECT_EQ(FrmLaufMemo->windowTitle(), "Memofeld ergänzen / löschen");
    EXPECT_EQ(FrmLaufMemo->edMemoText->text(), "Text");
    EXPECT_EQ(FrmLaufMemo->auswahl(), memowerkzeug::Auswahl::Finisher);
}

// Adding to the registered (number 0 or more) and removing from the finishers; afterwards the
// window's own view is back: LISTNAME order, the box's filter, the first participant current.
TEST_F(MemoTest, GruppenHinzufuegenUndLoeschen) {
    auto vorher = memos();
    ausfuehren(1, "A", true);
    auto erwartet = vorher;
    for (const char* n : {"Bach Urs", "Dorn Max", "Egli Ida", "Meier Hans", "Meier Anna"})
        erwartet[n] = "A/" + vorher[n];
    // Frei has the token already; Amsel and Cuno are deactivated.
    EXPECT_EQ(memos(), erwartet);
    EXPECT_EQ(DM->TableTeilnehmer->indexName(), "LISTNAME");
    EXPECT_EQ(name(), "Amsel Eva");

    ausfuehren(0, "A", false); // finishers: Bach and Frei
    erwartet["Bach Urs"] = "XA/Y/";
    erwartet["Frei Tom"] = "frei";
    EXPECT_EQ(memos(), erwartet);
    EXPECT_EQ(FrmLaufMemo->auswahl(), memowerkzeug::Auswahl::Finisher); // kept for the next opening
    EXPECT_EQ(FrmLaufMemo->edMemoText->text(), "A");
}

// A marker added to a group and removed again leaves every other record, memo included, byte for
// byte as it was; and the changed memos come back to their old text.
TEST_F(MemoTest, AndereDatensaetzeBleibenByteGleich) {
    const auto vorherMemos = memos();
    const std::vector<QByteArray> vorher = datensaetze();
    ausfuehren(0, "Sieger", true);
    const std::vector<QByteArray> mitte = datensaetze();
    ASSERT_EQ(mitte.size(), vorher.size());
    int anders = 0;
    for (size_t i = 0; i < vorher.size(); ++i)
        anders += vorher[i] != mitte[i];
    EXPECT_LE(anders, 2) << "only Bach's and Frei's records may change (their memo block)";
    EXPECT_EQ(memos().at("Bach Urs"), "Sieger/XA/Y/");
    for (const auto& [n, m] : vorherMemos)
        if (n != "Bach Urs" && n != "Frei Tom") {
            EXPECT_EQ(memos().at(n), m) << n.toStdString();
        }
    ausfuehren(0, "Sieger", false);
    EXPECT_EQ(memos(), vorherMemos);
    const std::vector<QByteArray> nachher = datensaetze();
    for (size_t i = 0; i < vorher.size(); ++i)
        if (vorher[i] == mitte[i]) {
            EXPECT_EQ(nachher[i], vorher[i]) << "record " << i + 1;
        }
}

TEST_F(MemoTest, EnterFuegtHinzu) {
    memoTool([](TFrmLaufMemo* m) {
        m->rgAuswahlKnoepfe->button(2)->click();
        m->edMemoText->setFocus();
        m->edMemoText->setText("Neu");
        druecken(m, Qt::Key_Return);
    });
    for (const auto& [n, m] : memos())
        EXPECT_TRUE(m.startsWith("Neu/")) << n.toStdString();
}

TEST_F(MemoTest, EscUndLeererMarkerAendernNichts) {
    const auto vorher = memos();
    const std::vector<QByteArray> bytes = datensaetze();
    memoTool([](TFrmLaufMemo* m) {
        m->rgAuswahlKnoepfe->button(2)->click();
        m->edMemoText->setText("Esc");
        druecken(m, Qt::Key_Escape);
    });
    for (const char* leer : {"", "  ", "   "})
        ausfuehren(2, leer, true);
    EXPECT_EQ(memos(), vorher);
    EXPECT_EQ(datensaetze(), bytes);
}
