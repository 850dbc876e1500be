// How the engine's writes are kept safe and their failures told: one shared session writes at a
// time, a close that fails in the destructor leaves a line on stderr, and the reason of a failed
// write is the one the system gave.
#include "platform/table/table.h"
#include "platform/text/systemfehler.h"
#include "tests/common/testutil.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <set>

using namespace tbl;

namespace {

// Armed by one test: every allocation through operator new changes errno, as any library call
// between a failed write and the reading of its reason may.
std::atomic<bool> g_errnoVerderben{false};

} // namespace

void* operator new(std::size_t n) {
    if (g_errnoVerderben) errno = EPERM;
    if (void* p = std::malloc(n != 0 ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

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

// A table object that goes out of scope cannot report its close: the failure still leaves one line
// on stderr with its German message.
TEST_F(WriteFailureTest, DestructorWhoseCloseFailsLeavesOneLineOnStderr) {
    ::testing::internal::CaptureStderr();
    {
        Table t;
        t.setFileName(path);
        t.open(OpenMode::Exclusive);
        add(t, QStringLiteral("Anna"));
        FileAccess io = FileAccess::system();
        io.fdatasync = [](int) {
            errno = EIO;
            return -1;
        };
        t.setFileAccess(io);
    }
    const QString out = QString::fromStdString(::testing::internal::GetCapturedStderr());
    EXPECT_TRUE(out.startsWith(QStringLiteral("Die Tabelle wurde beim Aufräumen geschlossen: ")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral(": ") + text::systemFehler(EIO))) << out.toStdString();
    EXPECT_EQ(out.count(QLatin1Char('\n')), 1) << out.toStdString();
    EXPECT_TRUE(out.endsWith(QLatin1Char('\n')));
}

// The index goes to disk through a temporary file, and the disk is full. Between the failed write
// and the message, the exception is built and the temporary file removed: the reason the user reads
// is the one the write gave, whatever those steps did to errno.
TEST_F(WriteFailureTest, FailedWriteOfTheIndexGivesTheReasonOfTheWrite) {
    Table t;
    t.setFileName(path);
    t.open(OpenMode::Exclusive);
    add(t, QStringLiteral("Anna"));
    auto neu = std::make_shared<std::set<int>>(); // descriptors of files the engine creates
    FileAccess io = FileAccess::system();
    io.open = [neu](const char* p, int flags, mode_t mode) {
        const int fd = ::open(p, flags, mode);
        if (fd >= 0 && (flags & O_CREAT)) neu->insert(fd);
        return fd;
    };
    io.pwrite = [neu](int fd, const void* buf, size_t n, off_t off) -> ssize_t {
        if (neu->count(fd) == 0) return ::pwrite(fd, buf, n, off);
        errno = ENOSPC;
        return -1;
    };
    io.close = [neu](int fd) {
        neu->erase(fd);
        return ::close(fd);
    };
    t.setFileAccess(io);
    add(t, QStringLiteral("Bruno")); // the order changes: the close writes the index anew
    g_errnoVerderben = true;
    const QString message = refusal([&] { t.close(); });
    g_errnoVerderben = false;
    EXPECT_TRUE(message.contains(QStringLiteral(".MDX")) || message.contains(QStringLiteral(".mdx")))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(text::systemFehler(ENOSPC))) << message.toStdString();
}

} // namespace
