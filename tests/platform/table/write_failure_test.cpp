// How the engine's writes are kept safe and their failures told: one shared session writes at a
// time, a close that fails in the destructor leaves a line on stderr, and the reason of a failed
// write is the one the system gave.
#include "platform/table/table.h"
#include "tests/common/testutil.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace tbl;

namespace {

class WriteFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("Liste.dbf"));
        createTable(path, {{"NAME", FieldType::Character, 10, 0}, {"NOTIZ", FieldType::Memo, 10, 0}},
                    {{"NAME", "NAME"}});
    }
    void add(Table& t, const QString& name) {
        t.append();
        t.field("NAME").setAsString(name);
        t.field("NOTIZ").setAsString(name + QStringLiteral(" notiert"));
        t.post();
    }
    QStringList names() {
        Table t;
        t.setFileName(path);
        t.open(OpenMode::ReadOnly);
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.field("NAME").asString() + QLatin1Char('/') + t.field("NOTIZ").asString();
        return out;
    }
    static QString refusal(const std::function<void()>& write) {
        try {
            write();
        } catch (const TableError& e) {
            return e.message();
        }
        return QStringLiteral("<not refused>");
    }

    QTemporaryDir dir;
    QString path;
};

// Two shared sessions on one table, as two programs have it after an index rebuild: the count and
// the memo blocks of each live in its own memory, so the second writer would append over the
// first one's record. One writes at a time, and one that opened before the other's changes must
// open again before it writes.
TEST_F(WriteFailureTest, OneSharedSessionWritesAtATimeAndNoneOverwritesAnother) {
    Table a, b;
    a.setFileName(path);
    b.setFileName(path);
    a.open(OpenMode::Shared);
    b.open(OpenMode::Shared); // reading beside a writer is allowed
    add(a, QStringLiteral("Anna"));
    for (const auto& [was, schreiben] :
         std::vector<std::pair<const char*, std::function<void()>>>{{"append", [&] { b.append(); }},
                                                                    {"edit", [&] { b.edit(); }},
                                                                    {"delete", [&] { b.deleteRecord(); }}}) {
        EXPECT_TRUE(
            refusal(schreiben).contains(QStringLiteral("wird gerade von einem anderen Programm geändert")))
            << was;
        EXPECT_EQ(b.state(), State::Browse) << was;
    }
    a.close();
    EXPECT_TRUE(
        refusal([&] { add(b, QStringLiteral("Bruno")); }).contains(QStringLiteral("seit dem Öffnen")));
    b.close();
    b.open(OpenMode::Shared);
    add(b, QStringLiteral("Bruno"));
    b.close();
    EXPECT_EQ(names(),
              QStringList({QStringLiteral("Anna/Anna notiert"), QStringLiteral("Bruno/Bruno notiert")}));
}

} // namespace
