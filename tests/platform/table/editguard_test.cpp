// The edit guard: a change of one record is posted by commit() and dropped on every other way out
// of its scope (an exception between the first set and the post, a post that fails), so that no
// later move saves half of it.
#include "platform/table/editguard.h"
#include "platform/table/table.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

using namespace tbl;

namespace {

class EditGuardTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Table t;

    void SetUp() override {
        const QString dbf = dir.filePath(QStringLiteral("Leute.dbf"));
        createTable(dbf,
                    {{QStringLiteral("NAME"), FieldType::Character, 20, 0},
                     {QStringLiteral("NUM"), FieldType::Numeric, 5, 0}},
                    {{QStringLiteral("NAME"), QStringLiteral("NAME")}});
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        for (const char* n : {"Amrein", "Brunner"}) {
            t.append();
            t.field(QStringLiteral("NAME")).setAsString(QLatin1String(n));
            t.field(QStringLiteral("NUM")).setAsInteger(1);
            t.post();
        }
        t.setIndexName(QStringLiteral("NAME"));
        t.first();
    }

    // The records as the file holds them, after a move that would save a pending change.
    QStringList gespeichert() {
        t.last();
        t.first();
        QStringList l;
        for (Bookmark b : t.visibleRecords())
            l << t.recordValue(b, 0).toString() + QLatin1Char('/') + t.recordValue(b, 1).toString();
        return l;
    }
};

TEST_F(EditGuardTest, CommitPostsAndEveryOtherWayOutCancels) {
    const QStringList vorher = gespeichert();
    ASSERT_EQ(vorher, QStringList({QStringLiteral("Amrein/1"), QStringLiteral("Brunner/1")}));

    // A throw between the sets and the commit, for an edit and for an append.
    for (const EditGuard::Mode art : {EditGuard::Mode::Edit, EditGuard::Mode::Append}) {
        t.first();
        EXPECT_THROW(
            {
                EditGuard satz(t, art);
                t.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Zuletzt"));
                t.field(QStringLiteral("NUM")).setAsInteger(9);
                throw std::runtime_error("refused");
            },
            std::runtime_error);
        EXPECT_EQ(t.state(), State::Browse);
        EXPECT_EQ(gespeichert(), vorher);
    }

    // An early way out without an exception.
    {
        EditGuard satz(t);
        t.field(QStringLiteral("NUM")).setAsInteger(7);
    }
    EXPECT_EQ(t.state(), State::Browse);
    EXPECT_EQ(gespeichert(), vorher);

    // The normal way: posted once, the guard does nothing more.
    {
        EditGuard satz(t, EditGuard::Mode::Append);
        t.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Caflisch"));
        t.field(QStringLiteral("NUM")).setAsInteger(3);
        satz.commit();
        EXPECT_EQ(t.state(), State::Browse);
    }
    EXPECT_EQ(gespeichert(), QStringList({QStringLiteral("Amrein/1"), QStringLiteral("Brunner/1"),
                                          QStringLiteral("Caflisch/3")}));
}

// A post that the disk refuses: the error reaches the caller, and the change is not left pending
// for the next move to save once the disk takes it again.
TEST_F(EditGuardTest, APostThatFailsLeavesNothingPending) {
    const QStringList vorher = gespeichert();
    FileAccess voll = FileAccess::system();
    voll.pwrite = [](int, const void*, size_t, off_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    t.setFileAccess(voll);
    t.first();
    EXPECT_THROW(
        {
            EditGuard satz(t);
            t.field(QStringLiteral("NUM")).setAsInteger(5);
            satz.commit();
        },
        TableError);
    EXPECT_EQ(t.state(), State::Browse);
    t.setFileAccess(FileAccess::system());
    EXPECT_EQ(gespeichert(), vorher);
}

// A guard owns only the change it began: over a change that is already pending an Edit guard is
// refused and leaves that change as it was (neither posted nor dropped); an Append guard settles it
// first, as a move does, and then drops only its own record.
TEST_F(EditGuardTest, AChangeSomeoneElseBeganIsNeverTakenOver) {
    t.first();
    t.edit();
    t.field(QStringLiteral("NUM")).setAsInteger(4); // typed into a form, not yet saved
    try {
        EditGuard satz(t);
        ADD_FAILURE() << "the guard took over the pending change";
        satz.commit();
    } catch (const TableError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Leute.dbf"))) << e.message().toStdString();
    }
    EXPECT_EQ(t.state(), State::Edit);
    EXPECT_EQ(t.field(QStringLiteral("NUM")).asInteger(), 4);
    t.cancel();
    EXPECT_EQ(gespeichert(), QStringList({QStringLiteral("Amrein/1"), QStringLiteral("Brunner/1")}));

    t.first();
    t.edit();
    t.field(QStringLiteral("NUM")).setAsInteger(4);
    {
        EditGuard neu(t, EditGuard::Mode::Append);
        t.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Caflisch"));
    }
    EXPECT_EQ(t.state(), State::Browse);
    EXPECT_EQ(gespeichert(), QStringList({QStringLiteral("Amrein/4"), QStringLiteral("Brunner/1")}));
}

} // namespace
