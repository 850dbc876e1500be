// The cursor guard: index, filter, filter switch and current record come back on the normal way out
// of a command and when an exception passes; a record that is gone or filtered out gives the first.
#include "platform/table/cursorguard.h"
#include "platform/table/table.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tbl;

namespace {

class CursorGuardTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Table t;

    void SetUp() override {
        const QString dbf = dir.filePath(QStringLiteral("Leute.dbf"));
        createTable(dbf,
                    {{QStringLiteral("NAME"), FieldType::Character, 20, 0},
                     {QStringLiteral("NUM"), FieldType::Numeric, 5, 0}},
                    {{QStringLiteral("NAME"), QStringLiteral("NAME")},
                     {QStringLiteral("NUM"), QStringLiteral("NUM")}});
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        // Record numbers 1..5 in this order.
        const char* namen[] = {"Egli", "Brunner", "Dubach", "Amrein", "Caflisch"};
        const int nummern[] = {5, 2, 4, 1, 3};
        for (int i = 0; i < 5; ++i) {
            t.append();
            t.field(QStringLiteral("NAME")).setAsString(QLatin1String(namen[i]));
            t.field(QStringLiteral("NUM")).setAsInteger(nummern[i]);
            t.post();
        }
        // The caller's place: NAME order, only numbers above 1, on Dubach (record 3).
        t.setIndexName(QStringLiteral("NAME"));
        t.setFilter(QStringLiteral("NUM > 1"));
        t.setFiltered(true);
        t.gotoBookmark(3);
    }

    QString name() { return t.field(QStringLiteral("NAME")).asString(); }

    void expectCallersPlace(Bookmark record = 3) {
        EXPECT_TRUE(t.isOpen());
        EXPECT_EQ(t.openMode(), OpenMode::Exclusive);
        EXPECT_EQ(t.indexName(), QStringLiteral("NAME"));
        EXPECT_EQ(t.filter(), QStringLiteral("NUM > 1"));
        EXPECT_TRUE(t.filtered());
        EXPECT_EQ(t.state(), State::Browse);
        EXPECT_EQ(t.bookmark(), record);
    }

    // What a command does to the table: another order, another filter, another record.
    void command() {
        t.setIndexName(QStringLiteral("NUM"));
        t.setFilter(QStringLiteral("NUM < 3"));
        t.last();
        t.setFiltered(false);
        t.first();
        ASSERT_EQ(name(), QStringLiteral("Amrein"));
    }
};

TEST_F(CursorGuardTest, NormalEndAndEveryWayOutPutTheTableBack) {
    {
        CursorGuard guard(t);
        command();
        guard.restore();
        expectCallersPlace();
    }
    expectCallersPlace();

    // An early return without restore(): the destructor puts it back.
    {
        CursorGuard guard(t);
        command();
    }
    expectCallersPlace();

    // An exception passing: the same, and the exception goes on unchanged.
    EXPECT_THROW(
        {
            CursorGuard guard(t);
            command();
            throw TableError(QStringLiteral("Schreibfehler"));
        },
        TableError);
    expectCallersPlace();
    EXPECT_EQ(name(), QStringLiteral("Dubach"));
}

TEST_F(CursorGuardTest, ExceptionDropsThePendingRecordNormalEndSavesIt) {
    try {
        CursorGuard guard(t);
        command();
        t.edit();
        t.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Halb"));
        throw std::runtime_error("abgebrochen");
    } catch (const std::runtime_error&) {
    }
    expectCallersPlace();
    t.gotoBookmark(4);
    EXPECT_EQ(name(), QStringLiteral("Amrein")); // not "Halb"
    t.gotoBookmark(3);

    {
        CursorGuard guard(t);
        command();
        t.edit();
        t.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Arnold"));
        guard.restore();
    }
    expectCallersPlace();
    t.setFiltered(false);
    t.gotoBookmark(4);
    EXPECT_EQ(name(), QStringLiteral("Arnold"));
}

TEST_F(CursorGuardTest, RecordGoneOrFilteredOutGivesTheFirst) {
    {
        CursorGuard guard(t);
        t.setFiltered(false);
        t.gotoBookmark(3);
        t.deleteRecord();
        guard.restore();
    }
    // NAME order of NUM > 1 without Dubach: Brunner is first.
    expectCallersPlace(2);
    EXPECT_EQ(name(), QStringLiteral("Brunner"));

    // Caflisch (record 5) current, then taken out of the filter by the command.
    t.gotoBookmark(5);
    {
        CursorGuard guard(t);
        t.setFiltered(false);
        t.gotoBookmark(5);
        t.edit();
        t.field(QStringLiteral("NUM")).setAsInteger(0);
        t.post();
    }
    expectCallersPlace(2);

    // A view that became empty leaves no record current.
    {
        CursorGuard guard(t);
        t.setFiltered(false);
        for (t.first(); !t.isEmpty();)
            t.deleteRecord();
        guard.restore();
    }
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.bookmark(), Bookmark(0));
    EXPECT_EQ(t.indexName(), QStringLiteral("NAME"));
    EXPECT_TRUE(t.filtered());
}

TEST_F(CursorGuardTest, ClosedTableIsOpenedAgainInItsModeAndAnUnchangedOneSeesNoReset) {
    {
        CursorGuard guard(t);
        t.close();
        guard.restore();
    }
    expectCallersPlace();

    // A command that only moves: no index, filter or switch is set again.
    QSignalSpy resets(&t, &Table::dataReset);
    {
        CursorGuard guard(t);
        t.first();
    }
    EXPECT_EQ(resets.count(), 0);
    expectCallersPlace();
}

TEST_F(CursorGuardTest, FailedRestoreOnTheNormalPathIsReported) {
    CursorGuard guard(t);
    t.close();
    t.setFileName(dir.filePath(QStringLiteral("Fehlt.dbf")));
    EXPECT_THROW(guard.restore(), TableError);
    // The guard is done: its destructor tries nothing more and throws nothing.
}

} // namespace
