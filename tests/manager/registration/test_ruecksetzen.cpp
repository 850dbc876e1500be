// The bulk resets of the participants with their questions, and emptying a table while another
// program holds it.
#include "database/records.h"
#include "manager/registration/ruecksetzen.h"
#include "tests/manager/registration/regfixture.h"

using namespace regtest;
using ruecksetzen::Befehl;

namespace {

// Decodes as UTF-8, so that expected texts with umlauts, such as "löschen", equal the program's
// strings.
QString L(const char* s) {
    return QString::fromUtf8(s);
}

// What a participant holds of the fields the resets touch.
struct Stand {
    qint64 nummer;
    QString startzeit, zielzeit, laufzeit;
    double laufwert;
    bool bezahlt;
    qint64 startgeld;
    bool rangliste;
    QString vorname; // never touched
    // Compares every field, so a command that also changes something outside its own task fails
    // the test.
    bool operator==(const Stand&) const = default;
};

// Every field that a reset touches gets a value differing from its reset value; otherwise a
// command that did nothing could pass.
QVariantMap voll(const char* name, int nummer) {
    QVariantMap m = regtest::teilnehmer(L(name), L("A"), nummer, L("Zug"));
    m[QStringLiteral("STARTZEIT")] = L("10:00:00:000");
    m[QStringLiteral("ZIELZEIT")] = L("10:30:00:000");
    m[QStringLiteral("LAUFZEIT")] = L("00:30:00:000");
    m[QStringLiteral("LAUFWERT")] = 0.0208333;
    m[QStringLiteral("BEZAHLT")] = true;
    m[QStringLiteral("STARTGELD")] = 25;
    m[QStringLiteral("RANGLISTE")] = true;
    return m;
}

// The three participants hold 5, 0 and -1, the cases in which the two number commands differ. The
// callbacks append "T" and "K" to one string, which thus shows how often and in which order the
// filters ran.
class RuecksetzenTest : public RegTest {
protected:
    void SetUp() override {
        RegTest::SetUp();
        teilnehmer({voll("Amsel", 5), voll("Bach", 0), voll("Cuno", -1)});
        oeffnen();
        m_bezug.teilnehmerFiltern = [this] { m_gefiltert += L("T"); };
        m_bezug.kategorienFiltern = [this] { m_gefiltert += L("K"); };
    }

    // Reads by record number instead of walking the table, so neither index nor filter decides
    // what is seen. The order stays that of the records even when a reset changes the key of the
    // active index, and lists from before and after can be compared directly.
    std::vector<Stand> staende() const {
        std::vector<Stand> v;
        tbl::Table& t = *m_dm->TableTeilnehmer;
        auto w = [&](tbl::Bookmark b, const tbl::Field& f) { return t.recordValue(b, f.index()); };
        // Record numbers start at 1, so the count itself is the last valid one.
        for (tbl::Bookmark b = 1; b <= t.physicalRecordCount(); ++b) {
            if (t.isDeleted(b)) continue;
            const TDM& d = *m_dm;
            v.push_back(
                {w(b, d.TableTeilnehmerSTARTNUM).toLongLong(), w(b, d.TableTeilnehmerSTARTZEIT).toString(),
                 w(b, d.TableTeilnehmerZIELZEIT).toString(), w(b, d.TableTeilnehmerLAUFZEIT).toString(),
                 w(b, d.TableTeilnehmerLAUFWERT).toDouble(), w(b, d.TableTeilnehmerBEZAHLT).toBool(),
                 w(b, d.TableTeilnehmerSTARTGELD).toLongLong(), w(b, d.TableTeilnehmerRANGLISTE).toBool(),
                 w(b, d.TableTeilnehmerVORNAME).toString()});
        }
        return v;
    }

    TeilnehmerFensterBezug m_bezug;
    QString m_gefiltert;
};

// Pairs a command with its effect on a plain copy; the tests apply it to the list read before and
// compare that with the table.
struct Fall {
    Befehl befehl;
    std::function<void(Stand&)> aendern; // what Yes does to a participant
};

// From 5, 0, -1 the first command makes -1, -1, -1, the second 0, 0, -1: clearing numbers leaves a
// deactivated participant deactivated. Emptying the whole table is not in this list, as it leaves
// no record to compare; it has its own test.
std::vector<Fall> faelle() {
    return {
        {Befehl::TeilnehmerDeaktivieren, [](Stand& s) { s.nummer = -1; }},
        {Befehl::StartnummernLoeschen, [](Stand& s) { s.nummer = s.nummer > 0 ? 0 : s.nummer; }},
        {Befehl::ZeitenLoeschen,
         [](Stand& s) {
             s.startzeit.clear();
             s.zielzeit.clear();
             s.laufzeit.clear();
             // The numeric time has its own value for "missing", while the three texts become
             // empty.
             s.laufwert = records::LaufwertFehlt;
         }},
        {Befehl::StertgeldLoeschen,
         [](Stand& s) {
             s.bezahlt = false;
             s.startgeld = 0;
         }},
        {Befehl::RanglisteLoeschen, [](Stand& s) { s.rangliste = false; }},
    };
}

TEST_F(RuecksetzenTest, JederBefehlFragtUndAendertNurBeiJa) {
    // Stays valid for all runs, because each one creates the same three records again.
    const std::vector<Stand> vorher = staende();
    for (const Fall& f : faelle()) {
        SCOPED_TRACE(ruecksetzen::frage(f.befehl).toStdString());
        for (const ui::Answer antwort : {ui::Answer::No, ui::Answer::Yes}) {
            // Start each run from the full records again.
            m_dm.reset();
            // The data module is dropped first, so that it no longer holds the files that are
            // created anew here.
            tabellenAnlegen();
            teilnehmer({voll("Amsel", 5), voll("Bach", 0), voll("Cuno", -1)});
            oeffnen();
            m_dm->TableTeilnehmer->setIndexName(QStringLiteral("STARTNUM")); // a key that the reset changes
            // The start is at the last record, so a command working only from the current position
            // onwards would miss the others. Walking along STARTNUM while it changes is the other
            // trap: a record given a new number moves within the index.
            m_dm->TableTeilnehmer->last();
            m_meldungen.clear();
            m_gefiltert.clear();
            m_antwort = antwort;

            ruecksetzen::DatenLoeschenClick(f.befehl, m_bezug);

            ASSERT_EQ(m_meldungen.size(), 1u);
            EXPECT_EQ(m_meldungen[0], (Meldung{ui::Kind::Confirmation, ruecksetzen::frage(f.befehl)}));
            // The same for No and Yes: both filters run once, participants before categories.
            EXPECT_EQ(m_gefiltert, L("TK"));
            std::vector<Stand> soll = vorher;
            if (antwort == ui::Answer::Yes)
                for (Stand& s : soll)
                    f.aendern(s);
            EXPECT_EQ(staende(), soll);
            // The command has to leave the window's order as it found it, even if it works in
            // another one.
            EXPECT_EQ(m_dm->TableTeilnehmer->indexName(), QStringLiteral("STARTNUM"));
            EXPECT_FALSE(m_dm->TableTeilnehmer->filtered());
        }
    }
}

// Unlike emptying, the field commands must work while another process has the table open. They run
// one after the other on the same records, so the expected list gathers their effects: after the
// first all numbers are -1, and the second finds none above 0 to clear.
TEST_F(RuecksetzenTest, FeldBefehleArbeitenNebenEinemZweitenProgramm) {
    geteiltOeffnen(m_dm->TableTeilnehmer);
    ZweiterProzess anderes(dbf(records::TeilnehmerDatei));
    ASSERT_TRUE(anderes.haeltTabelle());
    m_antwort = ui::Answer::Yes;
    std::vector<Stand> soll = staende();
    for (const Fall& f : faelle()) {
        ruecksetzen::DatenLoeschenClick(f.befehl, m_bezug);
        for (Stand& s : soll)
            f.aendern(s);
    }
    EXPECT_EQ(staende(), soll);
    EXPECT_EQ(m_meldungen.size(), faelle().size()); // the questions only, no error
}

TEST_F(RuecksetzenTest, TeilnehmerdatenbankLoeschen) {
    // No: nothing changes.
    m_antwort = ui::Answer::No;
    ruecksetzen::DatenLoeschenClick(Befehl::TeilnehmerdatenbankLoeschen, m_bezug);
    EXPECT_EQ(staende().size(), 3u);
    EXPECT_EQ(m_meldungen,
              std::vector<Meldung>({{ui::Kind::Confirmation,
                                     L("Wollen Sie wirklich die ganze Teilnehmerdatenbank löschen?")}}));

    // Yes: empty, open for shared use, and a second program may open it afterwards.
    m_antwort = ui::Answer::Yes;
    // An order chosen beforehand, to see that it outlives the emptying.
    m_dm->TableTeilnehmer->setIndexName(QStringLiteral("LISTNAME"));
    ruecksetzen::DatenLoeschenClick(Befehl::TeilnehmerdatenbankLoeschen, m_bezug);
    tbl::Table& t = *m_dm->TableTeilnehmer;
    ASSERT_TRUE(t.isOpen());
    EXPECT_EQ(t.openMode(), tbl::OpenMode::Shared);
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.indexName(), QStringLiteral("LISTNAME"));
    // Not cleared between the two calls: one pair from No, one from Yes.
    EXPECT_EQ(m_gefiltert, L("TKTK"));
    {
        // The block ends the second process before the next emptying, which would fail while
        // another program holds the table.
        ZweiterProzess anderes(dbf(records::TeilnehmerDatei));
        EXPECT_TRUE(anderes.haeltTabelle());
    }
    // Again on the empty table; new participants can be entered at once.
    ruecksetzen::DatenLoeschenClick(Befehl::TeilnehmerdatenbankLoeschen, m_bezug);
    EXPECT_TRUE(t.isEmpty());
    t.append();
    m_dm->TableTeilnehmerNAME.setAsString(L("Neu"));
    t.post();
    EXPECT_EQ(t.recordCount(), 1);
}

TEST_F(RuecksetzenTest, LeerenWaehrendEinZweitesProgrammDieTabelleHaelt) {
    // Both tables as after an earlier emptying: shared, so another program can hold them.
    struct Tabelle {
        tbl::Table* t;
        QString datei;
        QString name;
    };
    for (const Tabelle& tab : {Tabelle{m_dm->TableTeilnehmer, records::TeilnehmerDatei, L("Teilnehmer")},
                               Tabelle{m_dm->TableKategorie, records::KategorienDatei, L("Kategorien")}}) {
        SCOPED_TRACE(tab.name.toStdString());
        // The set-up fills only participants; without a record here, an emptying that went through
        // would look like one refused.
        if (tab.t == m_dm->TableKategorie) {
            tab.t->append();
            m_dm->TableKategorieCODE.setAsString(L("A"));
            tab.t->post();
        }
        geteiltOeffnen(tab.t);
        // The filter lets 5 and 0 through and holds back -1: two of three records are visible. The
        // differing counts show afterwards whether the filter is still in force.
        if (tab.t == m_dm->TableTeilnehmer) {
            tab.t->setIndexName(QStringLiteral("VEREIN"));
            tab.t->setFilter(QStringLiteral("STARTNUM >= 0"));
            tab.t->setFiltered(true);
        }
        const QString index = tab.t->indexName();
        const int sichtbar = tab.t->recordCount();
        const quint32 saetze = tab.t->physicalRecordCount();
        ASSERT_GT(saetze, 0u);

        ZweiterProzess anderes(dbf(tab.datei));
        ASSERT_TRUE(anderes.haeltTabelle());
        // Only the refusal is accepted. A normal return is recorded as a failure, and an exception
        // of another type fails the test too.
        try {
            ruecksetzen::tabelleLeeren(*tab.t, tab.name);
            ADD_FAILURE() << "emptied while another program holds the table";
        } catch (const plat::Fehler& e) {
            // The message must name the table, say that nothing was deleted and end by saying that
            // the table is open again; the checks below hold it to that.
            EXPECT_TRUE(e.message().startsWith(L("Die Tabelle %1 wurde NICHT gelöscht").arg(tab.name)))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(L("Es wurden keine Daten gelöscht.")));
            EXPECT_TRUE(e.message().endsWith(L("Die Tabelle ist wieder geöffnet.")));
        }
        // Open as before, with every record, its order and its filter.
        ASSERT_TRUE(tab.t->isOpen());
        EXPECT_EQ(tab.t->openMode(), tbl::OpenMode::Shared);
        EXPECT_EQ(tab.t->physicalRecordCount(), saetze);
        EXPECT_EQ(tab.t->recordCount(), sichtbar);
        EXPECT_EQ(tab.t->indexName(), index);
    }

    // Through the participant window's command the user sees the message, and the window's
    // filters run again.
    ZweiterProzess anderes(dbf(records::TeilnehmerDatei));
    m_antwort = ui::Answer::Yes;
    m_meldungen.clear();
    m_gefiltert.clear();
    // The error passes through the command to its caller, and the filters must run all the same.
    // The three records are counted past the filter still set from the loop, which would show only
    // two.
    EXPECT_THROW(ruecksetzen::DatenLoeschenClick(Befehl::TeilnehmerdatenbankLoeschen, m_bezug), plat::Fehler);
    EXPECT_EQ(staende().size(), 3u);
    EXPECT_EQ(m_gefiltert, L("TK"));
}

} // namespace
