// The data-aware controls against a real table: what the user types reaches the record through the
// table's edit and post rules, refusals write nothing, and the grid announces one record's change
// as that one row.
#include "platform/dbui/dbui.h"
#include "platform/table/bulkguard.h"
#include "platform/table/editguard.h"
#include "platform/ui/messagebox.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace dbui;
using tbl::FieldType;

namespace {

// Types text as key presses, also letters that no key of the test's keyboard map has.
void tippen(QWidget* w, const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(w, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

struct Meldung {
    ui::Kind kind;
    QString text;
};

class DbuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ui::setInterceptor([this](ui::Kind kind, const QString& text, ui::Buttons) {
            m_meldungen.push_back({kind, text});
            if (m_antworten.empty()) return ui::Answer::Ok;
            const ui::Answer a = m_antworten.front();
            m_antworten.pop_front();
            return a;
        });
        const QString dbf = m_dir.filePath(QStringLiteral("TEILN.DBF"));
        tbl::createTable(dbf,
                         {{"NAME", FieldType::Character, 10, 0},
                          {"STARTNUM", FieldType::Numeric, 5, 0},
                          {"SEX", FieldType::Character, 1, 0},
                          {"KATEGORIE", FieldType::Character, 3, 0},
                          {"STARTGELD", FieldType::Numeric, 6, 2},
                          {"BEZAHLT", FieldType::Logical, 1, 0},
                          {"MEMO1", FieldType::Memo, 10, 0}},
                         {{"NAME", "NAME"}});
        m_t.setFileName(dbf);
        m_t.open(tbl::OpenMode::Exclusive);
        m_quelle.setDataSet(&m_t);
    }
    void TearDown() override {
        ui::setInterceptor(nullptr);
        m_t.close();
    }

    // Appends records (NAME, STARTNUM, SEX) without moving the test's idea of the cursor.
    void anhaengen(int anzahl, const QString& praefix = QStringLiteral("N")) {
        for (int i = 0; i < anzahl; ++i) {
            m_t.append();
            m_t.field("NAME").setAsString(
                QStringLiteral("%1%2").arg(praefix).arg(i, 4, 10, QLatin1Char('0')));
            m_t.field("STARTNUM").setAsInteger(i + 1);
            m_t.field("SEX").setAsString(i % 2 ? QStringLiteral("m") : QStringLiteral("w"));
            m_t.post();
        }
        m_t.first();
    }
    QString wert(const QString& feld) { return m_t.field(feld).asString(); }

    QTemporaryDir m_dir;
    tbl::Table m_t;
    tbl::DataSource m_quelle;
    std::vector<Meldung> m_meldungen;
    std::deque<ui::Answer> m_antworten;
};

// --- values ------------------------------------------------------------------------------

TEST(DbuiWerte, OhneAkzenteWritesLettersAsOnAForm) {
    const std::pair<QString, QString> faelle[] = {
        {QStringLiteral("Dvořák"), QStringLiteral("Dvorák")}, // á is in Windows-1252 and stays
        {QStringLiteral("Łódź"), QStringLiteral("Lódz")},
        {QStringLiteral("Čech Őrs"), QStringLiteral("Cech Ors")},
        {QStringLiteral("Müller-Straße"), QStringLiteral("Müller-Straße")},
        {QStringLiteral("Nguyễn"), QStringLiteral("Nguyen")},
        {QStringLiteral("李"), QString()},
    };
    for (const auto& [ein, aus] : faelle)
        EXPECT_EQ(ohneAkzente(ein), aus) << ein.toStdString();
}

TEST(DbuiWerte, PruefeEingabeRefusesWhatTheFieldCannotHold) {
    const tbl::FieldDef name{"NAME", FieldType::Character, 6, 0};
    const tbl::FieldDef nummer{"STARTNUM", FieldType::Numeric, 5, 0};
    const tbl::FieldDef geld{"STARTGELD", FieldType::Numeric, 6, 2};
    struct Fall {
        tbl::FieldDef def;
        QString text;
        bool gut;
        QString teil; // a piece of the message
    };
    const Fall faelle[] = {
        {name, QStringLiteral("Meier"), true, {}},
        {name, QStringLiteral("Meier  "), true, {}}, // trailing blanks are not stored
        {name, QStringLiteral("Meierhans"), false, QStringLiteral("höchstens 6 Zeichen")},
        {nummer, QStringLiteral("12a"), false, QStringLiteral("keine ganze Zahl")},
        {nummer, QStringLiteral("1.5"), false, QStringLiteral("keine Dezimalstellen")},
        {nummer, QStringLiteral("123456"), false, QStringLiteral("zu gross")},
        {nummer, QStringLiteral("-1"), true, {}},
        {nummer, QString(), true, {}},
        {geld, QStringLiteral("12,50"), true, {}},
        {geld, QStringLiteral("1.255"), false, QStringLiteral("zu viele Dezimalstellen")},
        {geld, QStringLiteral("1000.5"), false, QStringLiteral("zu gross")},
        {name, QStringLiteral("Čech"), false, QStringLiteral("Soll stattdessen «Cech» gespeichert werden?")},
        {name, QStringLiteral("Dvořáček"), false, QStringLiteral("«ř», «č» können")}, // "Dvoráček" too long
    };
    for (const Fall& f : faelle) {
        const Pruefung p = pruefeEingabe(f.def, f.text);
        EXPECT_EQ(p.gut(), f.gut) << f.text.toStdString();
        EXPECT_TRUE(p.meldung.contains(f.teil)) << p.meldung.toStdString();
    }
    // Too long once without accents: no offer, since it could not be stored either.
    EXPECT_TRUE(pruefeEingabe(name, QStringLiteral("Dvořáček")).vorschlag.isEmpty());
}

// --- bound controls ----------------------------------------------------------------------

TEST_F(DbuiTest, EditShowsTypesAndCommitsOnMoveAndOnEnter) {
    anhaengen(3);
    DBEdit name;
    name.setDataSource(&m_quelle);
    name.setDataField(QStringLiteral("NAME"));
    name.show(); // a control follows its table while it can be seen
    EXPECT_EQ(name.text(), QStringLiteral("N0000"));

    name.selectAll();
    QTest::keyClicks(&name, QStringLiteral("Meier"));
    EXPECT_EQ(m_t.state(), tbl::State::Edit); // the first key began the edit
    EXPECT_EQ(name.text(), QStringLiteral("Meier"));
    const tbl::Bookmark erster = m_t.bookmark();
    m_t.next(); // the update handler hands the text over before the move posts
    EXPECT_EQ(name.text(), QStringLiteral("N0001"));
    EXPECT_EQ(m_t.recordValue(erster, 0).toString(), QStringLiteral("Meier"));

    name.selectAll();
    QTest::keyClicks(&name, QStringLiteral("Huber"));
    QTest::keyClick(&name, Qt::Key_Return);
    EXPECT_EQ(wert(QStringLiteral("NAME")), QStringLiteral("Huber")); // in the buffer, not posted
    EXPECT_EQ(m_t.state(), tbl::State::Edit);
    m_t.cancel();
    EXPECT_EQ(name.text(), QStringLiteral("N0001"));

    // Leaving the control for another one writes its text.
    QWidget fenster;
    auto* links = new DBEdit(&fenster);
    auto* rechts = new DBComboBox(&fenster);
    links->setDataSource(&m_quelle);
    links->setDataField(QStringLiteral("NAME"));
    rechts->setDataSource(&m_quelle);
    rechts->setDataField(QStringLiteral("SEX"));
    rechts->move(0, 40);
    fenster.show();
    QApplication::setActiveWindow(&fenster);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenster));
    links->setFocus();
    links->selectAll();
    QTest::keyClicks(links, QStringLiteral("Brand"));
    rechts->setFocus();
    EXPECT_EQ(wert(QStringLiteral("NAME")), QStringLiteral("Brand"));
    rechts->lineEdit()->selectAll();
    QTest::keyClicks(rechts, QStringLiteral("w"));
    links->setFocus();
    EXPECT_EQ(wert(QStringLiteral("SEX")), QStringLiteral("w")); // the record had "m"
    EXPECT_TRUE(m_meldungen.empty());
}

TEST_F(DbuiTest, RefusedTextWritesNothingAndKeepsTheText) {
    anhaengen(1);
    DBEdit name, nummer;
    name.setDataSource(&m_quelle);
    name.setDataField(QStringLiteral("NAME"));
    nummer.setDataSource(&m_quelle);
    nummer.setDataField(QStringLiteral("STARTNUM"));

    // Leaving the control: a box, nothing written, the text stays for mending.
    nummer.selectAll();
    QTest::keyClicks(&nummer, QStringLiteral("12a"));
    EXPECT_FALSE(nummer.uebernehmen());
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Error);
    EXPECT_TRUE(m_meldungen[0].text.contains(QStringLiteral("«12a» ist keine ganze Zahl")));
    EXPECT_EQ(nummer.text(), QStringLiteral("12a"));
    EXPECT_EQ(wert(QStringLiteral("STARTNUM")), QStringLiteral("1"));

    // A post that needs the text does not happen; the record stays pending.
    EXPECT_THROW(m_t.post(), tbl::TableError);
    EXPECT_EQ(m_t.state(), tbl::State::Edit);
    m_t.cancel();

    name.selectAll();
    QTest::keyClicks(&name, QStringLiteral("Zurbriggen-Imboden"));
    EXPECT_FALSE(name.uebernehmen());
    EXPECT_TRUE(m_meldungen.back().text.contains(QStringLiteral("höchstens 10 Zeichen")));
    m_t.cancel();
    EXPECT_EQ(m_t.recordValue(m_t.bookmark(), 0).toString(), QStringLiteral("N0000"));
}

TEST_F(DbuiTest, AccentFreeTextIsOfferedAndStoredOnlyOnYes) {
    anhaengen(2);
    DBEdit name;
    name.setDataSource(&m_quelle);
    name.setDataField(QStringLiteral("NAME"));
    const QString frage = QStringLiteral(
        "Das Zeichen «ř» kann im Feld NAME nicht gespeichert werden.\rSoll stattdessen «Dvorak» "
        "gespeichert werden?");

    // No: nothing written, the text kept; a post through the handler asks again and is refused.
    name.selectAll();
    tippen(&name, QStringLiteral("Dvořak"));
    m_antworten = {ui::Answer::No};
    EXPECT_FALSE(name.uebernehmen());
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Confirmation);
    EXPECT_EQ(m_meldungen[0].text, frage);
    EXPECT_EQ(name.text(), QStringLiteral("Dvořak"));
    m_antworten = {ui::Answer::No};
    EXPECT_THROW(m_t.post(), tbl::TableError);
    EXPECT_EQ(m_t.state(), tbl::State::Edit);
    EXPECT_FALSE(m_t.recordValue(m_t.bookmark(), 0).toString().contains(QLatin1Char('?')));

    // Yes, asked by the update handler of a move: the accent-free text is stored, never a "?".
    const tbl::Bookmark b = m_t.bookmark();
    m_antworten = {ui::Answer::Yes};
    m_t.next();
    EXPECT_EQ(m_meldungen.back().text, frage);
    EXPECT_EQ(m_t.recordValue(b, 0).toString(), QStringLiteral("Dvorak"));
}

TEST_F(DbuiTest, CheckBoxAndRadioGroupWriteAtOnceAndShowTheirValues) {
    anhaengen(2); // first record "w", second "m"
    DBRadioGroup sex(QStringLiteral("Geschlecht"));
    sex.setItems({QStringLiteral("weiblich"), QStringLiteral("männlich")},
                 {QStringLiteral("w"), QStringLiteral("m")});
    sex.setDataSource(&m_quelle);
    sex.setDataField(QStringLiteral("SEX"));
    DBCheckBox bezahlt(QStringLiteral("Startgeld Bezahlt"));
    bezahlt.setDataSource(&m_quelle);
    bezahlt.setDataField(QStringLiteral("BEZAHLT"));
    sex.show();
    bezahlt.show();

    EXPECT_EQ(sex.itemIndex(), 0);
    EXPECT_FALSE(bezahlt.isChecked());
    m_t.next();
    EXPECT_EQ(sex.itemIndex(), 1);

    QTest::mouseClick(sex.button(0), Qt::LeftButton);
    bezahlt.click();
    EXPECT_EQ(m_t.state(), tbl::State::Edit);
    EXPECT_EQ(wert(QStringLiteral("SEX")), QStringLiteral("w"));
    EXPECT_TRUE(m_t.field("BEZAHLT").asBoolean());
    m_t.post();
    EXPECT_EQ(m_t.recordValue(m_t.bookmark(), 2).toString(), QStringLiteral("w"));

    // A value that is no item checks no button.
    m_t.edit();
    m_t.field("SEX").setAsString(QStringLiteral("x"));
    EXPECT_EQ(sex.itemIndex(), -1);
    m_t.cancel();
    EXPECT_EQ(sex.itemIndex(), 0);
}

TEST_F(DbuiTest, LookupListsTheFilteredListTableAndStoresTheKey) {
    anhaengen(1);
    const QString kdbf = m_dir.filePath(QStringLiteral("KAT.DBF"));
    tbl::createTable(kdbf, {{"CODE", FieldType::Character, 3, 0},
                            {"SEX", FieldType::Character, 1, 0},
                            {"KATEGORIE", FieldType::Character, 20, 0}});
    tbl::Table k;
    k.setFileName(kdbf);
    k.open();
    const QStringList codes = {"D10", "H10", "D20", "H20"};
    for (const QString& c : codes) {
        k.append();
        k.field("CODE").setAsString(c);
        k.field("SEX").setAsString(c.startsWith(QLatin1Char('D')) ? QStringLiteral("w")
                                                                  : QStringLiteral("m"));
        k.field("KATEGORIE")
            .setAsString(
                (c.startsWith(QLatin1Char('D')) ? QStringLiteral("Damen ") : QStringLiteral("Herren ")) +
                c.mid(1));
        k.post();
    }
    k.setFilter(QStringLiteral("SEX = 'm'"));
    k.setFiltered(true);
    tbl::DataSource kq(&k);

    DBLookupComboBox kat;
    kat.setDataSource(&m_quelle);
    kat.setDataField(QStringLiteral("KATEGORIE"));
    kat.setListSource(&kq);
    kat.setListField(QStringLiteral("CODE"));
    kat.setKeyField(QStringLiteral("CODE"));
    kat.show();
    QSignalSpy gewaehlt(&kat, &DBLookupComboBox::gewaehlt);

    ASSERT_EQ(kat.count(), 2);
    EXPECT_EQ(kat.itemText(0), QStringLiteral("H10"));
    EXPECT_EQ(kat.currentIndex(), -1); // the participant has no category yet

    // Typing the beginning of a shown value chooses it and stores its key.
    QTest::keyClicks(&kat, QStringLiteral("H2"));
    EXPECT_EQ(wert(QStringLiteral("KATEGORIE")), QStringLiteral("H20"));
    ASSERT_GE(gewaehlt.count(), 1);
    EXPECT_EQ(gewaehlt.last().at(0).toString(), QStringLiteral("H20"));
    // The same row chosen again is announced again.
    const auto vorher = gewaehlt.count();
    Q_EMIT kat.activated(kat.currentIndex());
    EXPECT_EQ(gewaehlt.count(), vorher + 1);

    // A filter switch on the list table refills the list at once.
    k.setFilter(QStringLiteral("SEX = 'w'"));
    ASSERT_EQ(kat.count(), 2);
    EXPECT_EQ(kat.itemText(0), QStringLiteral("D10"));
    EXPECT_EQ(kat.currentIndex(), -1); // H20 is not in the list now
    k.setFiltered(false);
    EXPECT_EQ(kat.count(), 4);
    EXPECT_EQ(kat.currentText(), QStringLiteral("H20"));
    // Showing another field of the same rows: the category's name.
    kat.setListField(QStringLiteral("KATEGORIE"));
    EXPECT_EQ(kat.currentText(), QStringLiteral("Herren 20"));
    k.close();
}

// The lookup lists follow their list table only in sight: a page out of sight, or a hold on the list
// table, leaves the list as it was; it is filled once when the box comes into sight or the hold
// ends, and shows the participant's category by its new name.
TEST_F(DbuiTest, ALookupListOutOfSightOrHeldIsFilledOnceWhenItShows) {
    anhaengen(1);
    m_t.edit();
    m_t.field("KATEGORIE").setAsString(QStringLiteral("H10"));
    m_t.post();
    const QString kdbf = m_dir.filePath(QStringLiteral("KAT.DBF"));
    tbl::createTable(kdbf,
                     {{"CODE", FieldType::Character, 3, 0}, {"KATEGORIE", FieldType::Character, 20, 0}});
    tbl::Table k;
    k.setFileName(kdbf);
    k.open();
    for (const QString& c : {QStringLiteral("D10"), QStringLiteral("H10")}) {
        k.append();
        k.field("CODE").setAsString(c);
        k.field("KATEGORIE").setAsString(QStringLiteral("Kat ") + c);
        k.post();
    }
    tbl::DataSource kq(&k);
    QStackedWidget seiten;
    auto* andere = new QWidget;
    auto* kat = new DBLookupComboBox;
    seiten.addWidget(andere);
    seiten.addWidget(kat);
    kat->setDataSource(&m_quelle);
    kat->setDataField(QStringLiteral("KATEGORIE"));
    kat->setListSource(&kq);
    kat->setListField(QStringLiteral("KATEGORIE"));
    kat->setKeyField(QStringLiteral("CODE"));
    seiten.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&seiten));
    const auto umbenennen = [&](const QString& code, const QString& name) {
        k.locate({QStringLiteral("CODE")}, {code});
        tbl::EditGuard satz(k);
        k.field("KATEGORIE").setAsString(name);
        satz.commit();
    };

    umbenennen(QStringLiteral("H10"), QStringLiteral("Herren"));
    EXPECT_EQ(kat->itemText(1), QStringLiteral("Kat H10")) << "out of sight";
    seiten.setCurrentWidget(kat);
    ASSERT_EQ(kat->count(), 2);
    EXPECT_EQ(kat->currentText(), QStringLiteral("Herren"));

    {
        tbl::BulkGuard halten(k);
        umbenennen(QStringLiteral("H10"), QStringLiteral("Senioren"));
        k.append();
        k.field("CODE").setAsString(QStringLiteral("A10"));
        k.post();
        EXPECT_EQ(kat->count(), 2) << "held";
    }
    ASSERT_EQ(kat->count(), 3);
    EXPECT_EQ(kat->currentText(), QStringLiteral("Senioren"));
    k.close();
}

TEST_F(DbuiTest, ComboBoxAndMemoCommitTypedTextAndChosenItems) {
    anhaengen(1);
    DBComboBox ort;
    ort.setDataSource(&m_quelle);
    ort.setDataField(QStringLiteral("NAME"));
    ort.setItems({QStringLiteral("Bern"), QStringLiteral("Thun")});
    ort.show();
    EXPECT_EQ(ort.currentText(), QStringLiteral("N0000"));
    Q_EMIT ort.activated(1); // chosen from the list: written at once
    EXPECT_EQ(wert(QStringLiteral("NAME")), QStringLiteral("Thun"));
    ort.lineEdit()->selectAll();
    QTest::keyClicks(ort.lineEdit(), QStringLiteral("Spiez"));
    QTest::keyClick(ort.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(wert(QStringLiteral("NAME")), QStringLiteral("Spiez"));

    DBMemo memo;
    memo.setDataSource(&m_quelle);
    memo.setDataField(QStringLiteral("MEMO1"));
    tippen(&memo, QStringLiteral("Läuft zum 10. Mal"));
    m_t.post();
    EXPECT_EQ(m_t.recordValue(m_t.bookmark(), 6).toString(), QStringLiteral("Läuft zum 10. Mal"));
    EXPECT_EQ(m_t.recordValue(m_t.bookmark(), 0).toString(), QStringLiteral("Spiez"));
}

// --- the grid ----------------------------------------------------------------------------

class DbuiGridTest : public DbuiTest {
protected:
    void SetUp() override {
        DbuiTest::SetUp();
        anhaengen(300);
        m_t.setIndexName(QStringLiteral("NAME"));
        m_grid.resize(500, 300);
        m_grid.setDataSource(&m_quelle);
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_grid.recordModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_grid));
    }
    int rolle() const { return m_grid.verticalScrollBar()->value(); }
    int aktuelleZeile() const { return m_grid.currentIndex().row(); }

    DBGrid m_grid;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

TEST_F(DbuiGridTest, ColumnsAreTheFieldsAndTheCurrentRowFollowsTheCursorBothWays) {
    RecordModel* m = m_grid.recordModel();
    ASSERT_EQ(m->columnCount(), 7);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("NAME"));
    EXPECT_EQ(m->headerData(5, Qt::Horizontal).toString(), QStringLiteral("BEZAHLT"));
    EXPECT_EQ(m->rowCount(), 300);

    m_t.last();
    EXPECT_EQ(aktuelleZeile(), 299);
    EXPECT_EQ(m->index(299, 0).data().toString(), QStringLiteral("N0299"));
    EXPECT_GT(rolle(), 0); // scrolled to it

    m_grid.setCurrentIndex(m->index(10, 1)); // as a click on a row
    EXPECT_EQ(m_t.bookmark(), m->recordAt(10));
    EXPECT_EQ(wert(QStringLiteral("NAME")), QStringLiteral("N0010"));
}

TEST_F(DbuiGridTest, APostRepaintsOneRowAndKeepsScrollAndSelection) {
    RecordModel* m = m_grid.recordModel();
    QSignalSpy reset(m, &QAbstractItemModel::modelReset);
    QSignalSpy geaendert(m, &QAbstractItemModel::dataChanged);
    QSignalSpy verschoben(m, &QAbstractItemModel::rowsMoved);

    m_grid.setCurrentIndex(m->index(150, 1));
    const int rolleVorher = rolle();
    ASSERT_GT(rolleVorher, 0);

    // A cell edit outside the order's key: the table edits that record, the post shows one row.
    ASSERT_TRUE(m->setData(m->index(150, 1), QStringLiteral("777")));
    EXPECT_EQ(m_t.state(), tbl::State::Edit);
    geaendert.clear();
    m_t.post();
    EXPECT_EQ(reset.count(), 0);
    ASSERT_FALSE(geaendert.isEmpty());
    for (const auto& signal : geaendert) {
        EXPECT_EQ(signal.at(0).toModelIndex().row(), 150);
        EXPECT_EQ(signal.at(1).toModelIndex().row(), 150);
    }
    EXPECT_EQ(m->index(150, 1).data().toString(), QStringLiteral("777"));
    EXPECT_EQ(rolle(), rolleVorher);
    EXPECT_EQ(aktuelleZeile(), 150);
    EXPECT_EQ(m_grid.selectionModel()->selectedRows().size(), 1);

    // A key change moves the row to its new place: no reset, the cursor's row goes with it.
    ASSERT_TRUE(m->setData(m->index(150, 0), QStringLiteral("A")));
    m_t.post();
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(verschoben.count(), 1);
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("A"));
    EXPECT_EQ(aktuelleZeile(), 0);

    // Only a real reset reloads.
    m_t.setFilter(QStringLiteral("SEX = 'm'"));
    m_t.setFiltered(true);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(m->rowCount(), m_t.recordCount());
}

TEST_F(DbuiGridTest, NewRecordIsARowUntilPostedOrCancelledAndDeleteRemovesItsRow) {
    RecordModel* m = m_grid.recordModel();
    QSignalSpy reset(m, &QAbstractItemModel::modelReset);
    m_t.append();
    ASSERT_EQ(m->rowCount(), 301);
    EXPECT_EQ(aktuelleZeile(), 300);
    ASSERT_TRUE(m->setData(m->index(300, 0), QStringLiteral("N0100a")));
    m_t.post();
    EXPECT_EQ(m->rowCount(), 301);
    EXPECT_EQ(m->index(101, 0).data().toString(), QStringLiteral("N0100a"));
    EXPECT_EQ(aktuelleZeile(), 101);

    m_t.append();
    m_t.cancel();
    EXPECT_EQ(m->rowCount(), 301);

    EXPECT_EQ(wert(QStringLiteral("NAME")), QStringLiteral("N0100a"));
    m_t.deleteRecord();
    EXPECT_EQ(m->rowCount(), 300);
    EXPECT_EQ(m->index(101, 0).data().toString(), QStringLiteral("N0101"));
    EXPECT_EQ(reset.count(), 0);
}

// Every post or delete at the ends of a filtered view, and in stored order once a record is
// deleted, becomes the one row change the table made: afterwards the model's rows are the table's
// rows, and nothing was reset.
TEST_F(DbuiGridTest, PostsAndDeletesAtTheEndsBecomeOneRowChange) {
    RecordModel* m = m_grid.recordModel();
    QSignalSpy reset(m, &QAbstractItemModel::modelReset);
    QSignalSpy ein(m, &QAbstractItemModel::rowsInserted);
    QSignalSpy aus(m, &QAbstractItemModel::rowsRemoved);
    QSignalSpy bewegt(m, &QAbstractItemModel::rowsMoved);
    const auto schreiben = [&](tbl::Bookmark b, const QString& name, const QString& sex) {
        m_t.gotoBookmark(b);
        m_t.edit();
        if (!name.isEmpty()) m_t.field("NAME").setAsString(name);
        if (!sex.isEmpty()) m_t.field("SEX").setAsString(sex);
        m_t.post();
    };
    const auto anfuegen = [&](const QString& name, const QString& sex) {
        m_t.append();
        m_t.field("NAME").setAsString(name);
        m_t.field("SEX").setAsString(sex);
        m_t.post();
    };
    const auto loeschen = [&](tbl::Bookmark b) {
        m_t.gotoBookmark(b);
        m_t.deleteRecord();
    };
    const tbl::Bookmark frau = 1; // N0000, outside the filter
    struct Fall {
        const char* was;
        std::function<void()> tun;
        int ein, aus, bewegt;
    };
    const std::vector<Fall> faelle = {
        {"the last row moves to the front", [&] { schreiben(m->recordAt(m->rowCount() - 1), "A", ""); }, 0, 0,
         1},
        {"the first row moves to the end", [&] { schreiben(m->recordAt(0), "Z", ""); }, 0, 0, 1},
        {"the first row leaves the filter", [&] { schreiben(m->recordAt(0), "", "w"); }, 0, 1, 0},
        {"the last row leaves the filter", [&] { schreiben(m->recordAt(m->rowCount() - 1), "", "w"); }, 0, 1,
         0},
        {"a record joins at the front", [&] { schreiben(frau, "AA", "m"); }, 1, 0, 0},
        {"a new record at the end", [&] { anfuegen("ZZ", "m"); }, 1, 0, 0},
        {"a new record at the front", [&] { anfuegen("0", "m"); }, 1, 0, 1},
        {"a new record outside the filter", [&] { anfuegen("B", "w"); }, 1, 1, 0},
        {"the first row is deleted", [&] { loeschen(m->recordAt(0)); }, 0, 1, 0},
        {"the last row is deleted", [&] { loeschen(m->recordAt(m->rowCount() - 1)); }, 0, 1, 0},
        {"stored order: a middle row is deleted", [&] { loeschen(m->recordAt(100)); }, 0, 1, 0},
        {"stored order: the last row is deleted", [&] { loeschen(m->recordAt(m->rowCount() - 1)); }, 0, 1, 0},
        {"stored order: a new record", [&] { anfuegen("C", "w"); }, 1, 0, 0},
        {"stored order: a change", [&] { schreiben(m->recordAt(5), "D", ""); }, 0, 0, 0},
    };
    m_t.setFilter(QStringLiteral("SEX = 'm'"));
    m_t.setFiltered(true);
    ASSERT_EQ(m->rowCount(), 150);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        if (QByteArray(f.was).startsWith("stored") && !m_t.indexName().isEmpty()) {
            m_t.setFiltered(false);
            m_t.setIndexName(QString());
        }
        reset.clear();
        ein.clear();
        aus.clear();
        bewegt.clear();
        f.tun();
        EXPECT_EQ(reset.count(), 0);
        EXPECT_EQ(ein.count(), f.ein);
        EXPECT_EQ(aus.count(), f.aus);
        EXPECT_EQ(bewegt.count(), f.bewegt);
        const std::vector<tbl::Bookmark> zeilen = m_t.visibleRecords();
        ASSERT_EQ(m->rowCount(), int(zeilen.size()));
        for (int i = 0; i < int(zeilen.size()); ++i)
            ASSERT_EQ(m->recordAt(i), zeilen[size_t(i)]) << "row " << i;
        EXPECT_EQ(m->rowOf(m_t.bookmark()), m_t.rowOf(m_t.bookmark()));
    }
}

TEST_F(DbuiGridTest, RefusedCellTextWritesNothing) {
    RecordModel* m = m_grid.recordModel();
    EXPECT_FALSE(m->setData(m->index(5, 1), QStringLiteral("5x")));
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_TRUE(m_meldungen[0].text.contains(QStringLiteral("keine ganze Zahl")));
    EXPECT_EQ(m_t.state(), tbl::State::Browse);
    m_grid.setPruefer(QStringLiteral("STARTNUM"), [](const QString& t) {
        return t == QLatin1String("13") ? QStringLiteral("Die 13 wird nicht vergeben.") : QString();
    });
    EXPECT_FALSE(m->setData(m->index(5, 1), QStringLiteral("13")));
    EXPECT_EQ(m_meldungen.back().text, QStringLiteral("Die 13 wird nicht vergeben."));
    EXPECT_EQ(m->index(5, 1).data().toString(), QStringLiteral("6"));
}

// The cursor's row is brought into sight with as little scrolling as it takes: from below it
// becomes the last row in sight, from above the first, and a row in sight does not scroll.
TEST_F(DbuiGridTest, AMoveScrollsOnlyAsFarAsTheRowNeeds) {
    RecordModel* m = m_grid.recordModel();
    const auto oben = [&](int zeile) { return m_grid.rowViewportPosition(zeile); };
    const auto ganzZuSehen = [&](int zeile) {
        return oben(zeile) >= 0 && oben(zeile) + m_grid.rowHeight(zeile) <= m_grid.viewport()->height();
    };
    ASSERT_EQ(rolle(), 0);
    m_t.gotoBookmark(m->recordAt(5));
    EXPECT_EQ(aktuelleZeile(), 5);
    EXPECT_EQ(rolle(), 0) << "a row in sight";

    m_t.gotoBookmark(m->recordAt(150));
    EXPECT_EQ(aktuelleZeile(), 150);
    EXPECT_TRUE(ganzZuSehen(150));
    EXPECT_FALSE(ganzZuSehen(151)) << "the row is the last one in sight";
    EXPECT_TRUE(ganzZuSehen(146)) << "the rows above it stay in sight";
    const int unten = rolle();
    m_t.prior();
    EXPECT_EQ(aktuelleZeile(), 149);
    EXPECT_EQ(rolle(), unten) << "a row in sight";

    m_t.gotoBookmark(m->recordAt(20));
    EXPECT_EQ(oben(20), 0) << "from above: the first row in sight";
}

// Typing into the current cell edits that cell, also right after a click on it: Qt then still
// waits for a double click and meanwhile takes a typed character as a search in the column, which
// moved the cursor to another record and put the next character into that record's cell.
TEST_F(DbuiGridTest, TypingRightAfterAClickEditsTheClickedCell) {
    RecordModel* m = m_grid.recordModel();
    m_grid.setCurrentIndex(m->index(4, 1)); // N0004, number 5: the row is current and selected
    ASSERT_EQ(wert(QStringLiteral("NAME")), QStringLiteral("N0004"));
    const QRect zelle = m_grid.visualRect(m->index(4, 1));
    QTest::mouseClick(m_grid.viewport(), Qt::LeftButton, {}, zelle.center());
    // Well within the double-click time; each key goes where the focus is, as a user's key does.
    const auto fokus = [this] { return m_grid.focusWidget() ? m_grid.focusWidget() : &m_grid; };
    QTest::keyClick(fokus(), '1');
    ASSERT_NE(qobject_cast<QLineEdit*>(fokus()), nullptr) << "the cell's editor is open";
    QTest::keyClick(fokus(), '2');
    QTest::keyClick(fokus(), Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits the editor's text queued

    EXPECT_EQ(aktuelleZeile(), 4);
    EXPECT_EQ(wert(QStringLiteral("NAME")), QStringLiteral("N0004"));
    EXPECT_EQ(wert(QStringLiteral("STARTNUM")), QStringLiteral("12"));
    m_t.post();
    EXPECT_EQ(m->index(10, 1).data().toString(), QStringLiteral("11")); // N0010 untouched
    EXPECT_EQ(m->index(11, 1).data().toString(), QStringLiteral("12")); // N0011 untouched
    EXPECT_TRUE(m_meldungen.empty());
}

// What a model tells its views, counted: single rows, and resets.
struct Modellzaehler {
    explicit Modellzaehler(QAbstractItemModel* m) {
        for (const char* signal :
             {SIGNAL(rowsInserted(QModelIndex, int, int)), SIGNAL(rowsRemoved(QModelIndex, int, int)),
              SIGNAL(rowsMoved(QModelIndex, int, int, QModelIndex, int)),
              SIGNAL(dataChanged(QModelIndex, QModelIndex, QList<int>)),
              SIGNAL(layoutChanged(QList<QPersistentModelIndex>, QAbstractItemModel::LayoutChangeHint))})
            zeilen.push_back(std::make_unique<QSignalSpy>(m, signal));
        resets = std::make_unique<QSignalSpy>(m, SIGNAL(modelReset()));
    }
    int zeilenSignale() const {
        int n = 0;
        for (const auto& spy : zeilen)
            n += int(spy->count());
        return n;
    }
    int zurueckgesetzt() const { return int(resets->count()); }
    std::vector<std::unique_ptr<QSignalSpy>> zeilen;
    std::unique_ptr<QSignalSpy> resets;
};

// Every record's key changed (the order turned round), a record appended and one deleted.
void umkehren(tbl::Table& t, const QString& praefix = QStringLiteral("Z")) {
    for (const tbl::Bookmark b : t.visibleRecords()) {
        t.gotoBookmark(b);
        t.edit();
        t.field(QStringLiteral("NAME"))
            .setAsString(QStringLiteral("%1%2").arg(praefix).arg(9999 - int(b), 4, 10, QLatin1Char('0')));
        t.post();
    }
    t.append();
    t.field(QStringLiteral("NAME")).setAsString(QStringLiteral("M"));
    t.post();
    t.first();
    t.deleteRecord();
    t.gotoBookmark(t.recordAt(40));
}

// A grid and a control in a window out of sight (never shown, or shown and hidden again) do no work
// for a post or a move: no row is announced, no text set. Shown, each catches up once: the model
// resets, the grid selects the cursor's row, the control shows the record.
TEST_F(DbuiTest, GridAndControlOutOfSightWaitAndCatchUpOnceWhenShown) {
    anhaengen(100);
    m_t.setIndexName(QStringLiteral("NAME"));
    QWidget fenster;
    fenster.resize(500, 400);
    auto* grid = new DBGrid(&fenster);
    grid->setGeometry(0, 0, 500, 300);
    grid->setDataSource(&m_quelle);
    auto* name = new DBEdit(&fenster);
    name->setGeometry(0, 320, 200, 30);
    name->setDataSource(&m_quelle);
    name->setDataField(QStringLiteral("NAME"));
    RecordModel* m = grid->recordModel();
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const Modellzaehler zaehler(m);
    int texte = 0;
    QObject::connect(name, &QLineEdit::textChanged, [&] { ++texte; });

    for (const bool schonGezeigt : {false, true}) {
        SCOPED_TRACE(schonGezeigt);
        const int resets = zaehler.zurueckgesetzt();
        texte = 0;
        umkehren(m_t, schonGezeigt ? QStringLiteral("Y") : QStringLiteral("Z"));
        EXPECT_EQ(zaehler.zeilenSignale(), 0);
        EXPECT_EQ(zaehler.zurueckgesetzt(), resets);
        EXPECT_EQ(texte, 0);

        fenster.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenster));
        EXPECT_EQ(zaehler.zurueckgesetzt(), resets + 1);
        EXPECT_EQ(zaehler.zeilenSignale(), 0);
        ASSERT_EQ(m->rowCount(), m_t.recordCount());
        for (int r = 0; r < m->rowCount(); ++r)
            ASSERT_EQ(m->recordAt(r), m_t.recordAt(r)) << r;
        EXPECT_EQ(grid->currentIndex().row(), 40);
        EXPECT_TRUE(grid->selectionModel()->isRowSelected(40));
        EXPECT_EQ(m->index(40, 0).data().toString(), wert(QStringLiteral("NAME")));
        EXPECT_EQ(name->text(), wert(QStringLiteral("NAME")));
        EXPECT_EQ(texte, 1);
        fenster.hide();
    }

    // Asked for while out of sight (anzeigen): rows, selection and text at once; the row is brought
    // into sight when the window shows.
    umkehren(m_t, QStringLiteral("X"));
    m_t.gotoBookmark(m_t.recordAt(90));
    anzeigen(&fenster);
    ASSERT_EQ(m->rowCount(), m_t.recordCount());
    EXPECT_EQ(m->recordAt(90), m_t.bookmark());
    EXPECT_EQ(grid->currentIndex().row(), 90);
    EXPECT_EQ(name->text(), wert(QStringLiteral("NAME")));
    fenster.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenster));
    const int y = grid->rowViewportPosition(90);
    EXPECT_TRUE(y >= 0 && y < grid->viewport()->height()) << y;
}

// A bulk command holds a grid and a control in sight: while the guard lasts (nested or not) no row
// is announced and no text set; when the outermost guard ends, also by an exception, the model
// resets once, the grid selects the cursor's row and brings it into sight, the control shows it.
TEST_F(DbuiGridTest, ABulkHoldAnnouncesNoRowAndCatchesUpOnceAlsoAfterAnException) {
    RecordModel* m = m_grid.recordModel();
    DBEdit name;
    name.setDataSource(&m_quelle);
    name.setDataField(QStringLiteral("NAME"));
    name.show();
    int texte = 0;
    QObject::connect(&name, &QLineEdit::textChanged, [&] { ++texte; });
    const Modellzaehler zaehler(m);
    m_grid.setCurrentIndex(m->index(150, 0));
    texte = 0;
    const auto gezeigt = [&](const char* wann) {
        SCOPED_TRACE(wann);
        EXPECT_FALSE(m_t.inBulk());
        ASSERT_EQ(m->rowCount(), m_t.recordCount());
        for (int r = 0; r < m->rowCount(); ++r)
            ASSERT_EQ(m->recordAt(r), m_t.recordAt(r)) << r;
        const int zeile = m_t.rowOf(m_t.bookmark());
        EXPECT_EQ(aktuelleZeile(), zeile);
        EXPECT_TRUE(m_grid.selectionModel()->isRowSelected(zeile));
        const int y = m_grid.rowViewportPosition(zeile);
        EXPECT_TRUE(y >= 0 && y < m_grid.viewport()->height()) << y;
        EXPECT_EQ(name.text(), wert(QStringLiteral("NAME")));
    };

    {
        tbl::BulkGuard halten(m_t);
        {
            tbl::BulkGuard innen(m_t); // a command called by another
            umkehren(m_t);
        }
        m_t.gotoBookmark(m_t.recordAt(250));
        EXPECT_TRUE(m_t.inBulk());
        EXPECT_EQ(zaehler.zeilenSignale(), 0);
        EXPECT_EQ(zaehler.zurueckgesetzt(), 0);
        EXPECT_EQ(texte, 0);
    }
    EXPECT_EQ(zaehler.zurueckgesetzt(), 1);
    EXPECT_EQ(zaehler.zeilenSignale(), 0);
    EXPECT_EQ(texte, 1);
    gezeigt("nach dem Befehl");

    try {
        tbl::BulkGuard halten(m_t);
        m_t.last();
        tbl::EditGuard satz(m_t);
        m_t.field(QStringLiteral("NAME")).setAsString(QStringLiteral("A")); // to the first row
        satz.commit();
        throw std::runtime_error("mitten im Befehl");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(zaehler.zurueckgesetzt(), 2);
    EXPECT_EQ(aktuelleZeile(), 0);
    gezeigt("nach der Ausnahme");

    // Outside a command the grid follows every post again, one row at a time.
    m_t.gotoBookmark(m_t.recordAt(20));
    m_t.edit();
    m_t.field(QStringLiteral("STARTNUM")).setAsInteger(4711);
    m_t.post();
    EXPECT_EQ(zaehler.zurueckgesetzt(), 2);
    EXPECT_GT(zaehler.zeilenSignale(), 0);
    EXPECT_EQ(m->index(20, 1).data().toString(), QStringLiteral("4711"));
    gezeigt("nach einem einzelnen Satz");

    // A text the command could not take (refused when it settled the record) stays for mending.
    DBEdit nummer;
    nummer.setDataSource(&m_quelle);
    nummer.setDataField(QStringLiteral("STARTNUM"));
    nummer.show();
    nummer.selectAll();
    QTest::keyClicks(&nummer, QStringLiteral("12a"));
    EXPECT_THROW(
        {
            tbl::BulkGuard halten(m_t);
            m_t.next();
        },
        tbl::TableError);
    EXPECT_FALSE(m_t.inBulk());
    EXPECT_EQ(nummer.text(), QStringLiteral("12a"));
    m_t.cancel();
    EXPECT_EQ(nummer.text(), QStringLiteral("4711"));
}

// A walk that changes values only and puts the cursor back where it was, held by a bulk command in
// sight or run while the grid's page is away: the grid comes back at the same scroll position, with
// the same row selected and the new values in it, not jumped to bring the row in at an edge.
TEST_F(DbuiTest, AGridThatCatchesUpKeepsItsScrollPosition) {
    anhaengen(300);
    m_t.setIndexName(QStringLiteral("NAME"));
    QStackedWidget seiten;
    seiten.resize(500, 300);
    auto* grid = new DBGrid(&seiten);
    grid->setDataSource(&m_quelle);
    auto* leer = new QWidget;
    seiten.addWidget(grid);
    seiten.addWidget(leer);
    seiten.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&seiten));
    RecordModel* m = grid->recordModel();
    m_t.gotoBookmark(m->recordAt(150));
    grid->scrollTo(m->index(150, 0), QAbstractItemView::PositionAtCenter);
    const int rolle = grid->verticalScrollBar()->value();
    const int y = grid->rowViewportPosition(150);
    ASSERT_GT(rolle, 0);

    int nummer = 700;
    for (const bool gehalten : {true, false}) {
        SCOPED_TRACE(gehalten);
        ++nummer;
        {
            std::optional<tbl::BulkGuard> halten;
            if (gehalten)
                halten.emplace(m_t);
            else
                seiten.setCurrentWidget(leer);
            const tbl::Bookmark b = m_t.bookmark();
            for (const tbl::Bookmark r : m_t.visibleRecords()) {
                m_t.gotoBookmark(r);
                tbl::EditGuard satz(m_t);
                m_t.field(QStringLiteral("STARTNUM")).setAsInteger(nummer);
                satz.commit();
            }
            m_t.gotoBookmark(b);
        }
        seiten.setCurrentWidget(grid);
        EXPECT_EQ(grid->currentIndex().row(), 150);
        EXPECT_TRUE(grid->selectionModel()->isRowSelected(150));
        EXPECT_EQ(grid->verticalScrollBar()->value(), rolle);
        EXPECT_EQ(grid->rowViewportPosition(150), y);
        EXPECT_EQ(m->index(150, 1).data().toString(), QString::number(nummer));
    }
}

// A grid on a page not shown (the other view of a window) does no layout work; when its page is
// shown it brings the cursor's row into sight as a visible grid would, not scrolled to the top.
TEST_F(DbuiTest, AGridShownLaterShowsTheCursorsRowWithTheRowsAboveIt) {
    anhaengen(300);
    m_t.setIndexName(QStringLiteral("NAME"));
    QStackedWidget seiten;
    seiten.resize(500, 300);
    auto* leer = new QWidget;
    seiten.addWidget(leer);
    auto* grid = new DBGrid(&seiten);
    grid->setDataSource(&m_quelle);
    seiten.addWidget(grid);
    seiten.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&seiten));

    m_t.gotoBookmark(grid->recordModel()->recordAt(150));
    seiten.setCurrentWidget(grid);
    EXPECT_EQ(grid->currentIndex().row(), 150);
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(150));
    const int y = grid->rowViewportPosition(150);
    EXPECT_GT(y, grid->viewport()->height() / 2) << "the rows above the cursor's row are in sight";
    EXPECT_LE(y + grid->rowHeight(150), grid->viewport()->height());
    EXPECT_GT(grid->columnWidth(0), 0);

    // Away and back without a move: the grid stays where it was.
    const int rolle = grid->verticalScrollBar()->value();
    seiten.setCurrentWidget(leer);
    seiten.setCurrentWidget(grid);
    EXPECT_EQ(grid->verticalScrollBar()->value(), rolle);
    // A move while away is caught up on the way back.
    seiten.setCurrentWidget(leer);
    m_t.first();
    seiten.setCurrentWidget(grid);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(grid->rowViewportPosition(0), 0);
}

// A bound control on the hidden page of a shown window sets no text while a walk saves every
// record (a text layout per record, the larger part of a bulk command with the window open); it
// shows the cursor's record when its page comes back. A window never shown is out of sight as
// well: its controls show the record when it is shown, or when they are asked to (anzeigen).
TEST_F(DbuiTest, AControlOutOfSightShowsTheRecordWhenItComesBack) {
    anhaengen(50);
    QStackedWidget seiten;
    auto* feld = new DBEdit;
    feld->setDataSource(&m_quelle);
    feld->setDataField(QStringLiteral("STARTNUM"));
    auto* andere = new QWidget;
    seiten.addWidget(feld);
    seiten.addWidget(andere);
    m_t.last();
    EXPECT_EQ(feld->text(), QString()) << "never shown";
    anzeigen(&seiten);
    EXPECT_EQ(feld->text(), m_t.field(QStringLiteral("STARTNUM")).asString());
    m_t.first();
    EXPECT_NE(feld->text(), m_t.field(QStringLiteral("STARTNUM")).asString()) << "still out of sight";
    seiten.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&seiten));
    seiten.setCurrentWidget(andere);
    int gesetzt = 0;
    QObject::connect(feld, &QLineEdit::textChanged, [&] { ++gesetzt; });
    for (m_t.first(); !m_t.eof(); m_t.next()) {
        m_t.edit();
        m_t.field(QStringLiteral("STARTNUM")).setAsInteger(500 + m_t.bookmark());
        m_t.post();
    }
    m_t.last();
    EXPECT_EQ(gesetzt, 0);
    seiten.setCurrentWidget(feld);
    EXPECT_EQ(feld->text(), QString::number(500 + m_t.bookmark()));
    EXPECT_EQ(gesetzt, 1);
}

// --- the navigator -----------------------------------------------------------------------

TEST_F(DbuiTest, NavigatorButtonsActWithHintsAndDeleteAsksFirst) {
    anhaengen(3);
    DBNavigator nav;
    nav.setDataSource(&m_quelle);
    using K = DBNavigator::Knopf;
    const QStringList hinweise = {"Erster Datensatz",     "Vorheriger Datensatz",  "Nächster Datensatz",
                                  "Letzter Datensatz",    "Datensatz einfügen",    "Datensatz löschen",
                                  "Datensatz bearbeiten", "Bearbeitung speichern", "Bearbeitung abbrechen",
                                  "Daten aktualisieren"};
    for (int i = 0; i < DBNavigator::AnzahlKnoepfe; ++i)
        EXPECT_EQ(nav.knopf(K(i))->toolTip(), hinweise[i]);

    std::vector<QString> ablauf;
    nav.vorAktion = [&](K) { ablauf.push_back(QStringLiteral("vor ") + wert(QStringLiteral("NAME"))); };
    QObject::connect(&nav, &DBNavigator::geklickt,
                     [&](K) { ablauf.push_back(QStringLiteral("nach ") + wert(QStringLiteral("NAME"))); });
    EXPECT_FALSE(nav.knopf(K::First)->isEnabled()); // at the beginning
    QTest::mouseClick(nav.knopf(K::Last), Qt::LeftButton);
    EXPECT_EQ(ablauf, (std::vector<QString>{"vor N0000", "nach N0002"}));
    nav.ausfuehren(K::Prior);
    EXPECT_EQ(wert(QStringLiteral("NAME")), QStringLiteral("N0001"));
    nav.ausfuehren(K::First);
    nav.ausfuehren(K::Next);
    EXPECT_EQ(wert(QStringLiteral("NAME")), QStringLiteral("N0001"));

    nav.ausfuehren(K::Edit);
    EXPECT_EQ(m_t.state(), tbl::State::Edit);
    EXPECT_TRUE(nav.knopf(K::Post)->isEnabled());
    EXPECT_FALSE(nav.knopf(K::Edit)->isEnabled());
    m_t.field("NAME").setAsString(QStringLiteral("Keller"));
    nav.ausfuehren(K::Cancel);
    EXPECT_EQ(wert(QStringLiteral("NAME")), QStringLiteral("N0001"));
    nav.ausfuehren(K::Insert);
    EXPECT_EQ(m_t.state(), tbl::State::Insert);
    m_t.field("NAME").setAsString(QStringLiteral("Zaugg"));
    nav.ausfuehren(K::Post);
    EXPECT_EQ(m_t.recordCount(), 4);

    m_antworten = {ui::Answer::No};
    nav.ausfuehren(K::Delete);
    EXPECT_EQ(m_meldungen.back().text, QStringLiteral("Datensatz löschen?"));
    EXPECT_EQ(m_meldungen.back().kind, ui::Kind::Confirmation);
    EXPECT_EQ(m_t.recordCount(), 4);
    m_antworten = {ui::Answer::Yes};
    nav.ausfuehren(K::Delete);
    EXPECT_EQ(m_t.recordCount(), 3);
    EXPECT_EQ(m_meldungen.size(), 2u);

    nav.ausfuehren(K::Refresh);
    EXPECT_TRUE(m_t.isOpen());
}

// A command that walks the table to its end and goes back to the first record (as the bulk
// changes do) leaves the buttons as the first record wants them.
TEST_F(DbuiTest, NavigatorFollowsAWalkOfACommand) {
    anhaengen(3);
    DBNavigator nav;
    nav.setDataSource(&m_quelle);
    nav.show();
    using K = DBNavigator::Knopf;
    for (m_t.first(); !m_t.eof(); m_t.next()) {
        m_t.edit();
        m_t.field("STARTNUM").setAsInteger(0);
        m_t.post();
    }
    m_t.first();
    EXPECT_FALSE(nav.knopf(K::First)->isEnabled());
    EXPECT_FALSE(nav.knopf(K::Prior)->isEnabled());
    EXPECT_TRUE(nav.knopf(K::Next)->isEnabled());
    EXPECT_TRUE(nav.knopf(K::Last)->isEnabled());
    m_t.last();
    EXPECT_TRUE(nav.knopf(K::First)->isEnabled());
    EXPECT_FALSE(nav.knopf(K::Next)->isEnabled());
}

} // namespace
