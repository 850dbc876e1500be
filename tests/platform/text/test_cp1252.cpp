/*
 * Checks the Windows-1252 conversion and the file writes of the text layer by round trips, by
 * tables of edge cases and on real files in temporary folders. Encoding and decoding are tested
 * against each other first, because later cases build their bytes with the encoder and take the
 * plain decoder as the reference for the one that chooses between UTF-8 and Windows-1252. The
 * write tests look at three things after a call: the returned result, the target's bytes, and
 * whether another file was left beside it.
 */
#include "platform/text/cp1252.h"
#include "platform/text/dateigruppe.h"
#include "tests/common/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testutil::dateiInhalt;
using testutil::dateiSchreiben;

// Entries other than the given names (left-over temp files show up here).
QStringList strayEntries(const QString& dir, const QStringList& expected) {
    // The hidden filter matters because the writer's temporary names begin with a dot. Subfolders
    // are not listed, so a target that is a folder needs no entry in the expected names.
    QStringList all = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    // An expected name that is absent goes unnoticed here, so callers check the content of their
    // targets separately.
    for (const QString& e : expected)
        all.removeAll(e);
    return all;
}

} // namespace

TEST(Cp1252, EveryByteRoundTrips) {
    QByteArray all;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString s = text::fromCp1252(all);
    // One UTF-16 unit per byte, including the five positions Windows-1252 leaves undefined;
    // dropping or merging one would make the way back lossy.
    ASSERT_EQ(s.size(), 256);
    EXPECT_EQ(text::toCp1252(s), all);
}

TEST(Cp1252, HighRangeAndLatin1) {
    struct Case {
        unsigned char byte;
        char16_t ch;
    };
    // Between 0x80 and 0x9F the code page departs from Latin-1: 0x80 is U+20AC, not U+0080. From
    // 0xA0 up both agree, so 0xE4 is U+00E4.
    const Case cases[] = {{0x80, u'€'}, {0x84, u'„'}, {0x85, u'…'}, {0x8A, u'Š'}, {0x93, u'“'}, {0x96, u'–'},
                          {0x99, u'™'}, {0x9F, u'Ÿ'}, {0xE4, u'ä'}, {0xDF, u'ß'}, {0xFC, u'ü'}, {0xA0, 0xA0}};
    for (const Case& c : cases) {
        const QByteArray b(1, static_cast<char>(c.byte));
        EXPECT_EQ(text::fromCp1252(b), QString(QChar(c.ch))) << int(c.byte);
        EXPECT_EQ(text::toCp1252(QString(QChar(c.ch))), b) << int(c.byte);
    }
    // Outside the code page: one '?' per character, also for a surrogate pair.
    EXPECT_EQ(text::toCp1252(QStringLiteral("a\u0100b\U0001F600c")), QByteArray("a?b?c"));
}

TEST(Cp1252, DecodeTakesUtf8WhenValidElseCp1252) {
    const QString mueller = QStringLiteral("Müller Bärbel €");
    EXPECT_EQ(text::decode(mueller.toUtf8()), mueller);
    // The ü is the single byte 0xFC here, which cannot occur in UTF-8, so decoding falls back to
    // Windows-1252.
    EXPECT_EQ(text::decode(text::toCp1252(mueller)), mueller);
    // The byte order mark is consumed; kept, it would stand as U+FEFF before the M.
    EXPECT_EQ(text::decode(QByteArray("\xEF\xBB\xBF") + mueller.toUtf8()), mueller);
    EXPECT_EQ(text::decode("plain"), QStringLiteral("plain"));
    // Overlong form and an encoded surrogate are no UTF-8: read as Windows-1252.
    EXPECT_EQ(text::decode("\xC0\xAF"), QStringLiteral("À¯"));
    // Read leniently, these three bytes would give the lone surrogate U+D800; the fallback gives
    // three characters instead.
    EXPECT_EQ(text::decode("\xED\xA0\x80"), text::fromCp1252("\xED\xA0\x80"));
    // A truncated sequence at the end.
    EXPECT_EQ(text::decode("ab\xC3"), QStringLiteral("abÃ"));
}

// A name is refused when the table would give it back as nothing: cut at the first NUL, with
// blanks, control characters and the soft hyphen counting for nothing.
TEST(Cp1252, LiestSichLeer) {
    const struct {
        QString text;
        bool leer;
    } faelle[] = {
        {QString(), true},
        {QString(QChar(0)), true},
        {QString(QChar(0)) + QStringLiteral("Meier"), true}, // readers stop at the NUL
        {QStringLiteral("\x01"), true},
        {QStringLiteral("\x7f"), true},
        {QStringLiteral("\x01\x1f \t\x7f"), true},
        {QStringLiteral("\u00AD"), true},        // soft hyphen only
        {QStringLiteral("\u00AD\u00A0 "), true}, // with a no-break space
        {QStringLiteral("\u0081\u009D"), true},  // C1 controls the code page keeps
        {QStringLiteral("M"), false},
        {QStringLiteral("Ma\u00ADier"), false},
        {QStringLiteral("\x01M\x7f"), false},
        {QStringLiteral("Meier") + QChar(0) + QStringLiteral("x"), false},
        {QStringLiteral("\u0416"), false}, // outside the code page: stored as '?', which shows
    };
    for (const auto& f : faelle)
        EXPECT_EQ(text::liestSichLeer(f.text), f.leer) << f.text.toStdString();
}

TEST(Cp1252, SplitLines) {
    struct Case {
        QString in;
        QStringList out;
    };
    // A line end closes a line rather than separating two, so a final one adds no empty entry,
    // while a lone "\n" is one empty line. CR LF counts once, but LF CR is two ends: "a\n\rb" has
    // an empty line in the middle.
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("a"), {QStringLiteral("a")}},
        {QStringLiteral("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\rb\r"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\r\n\r\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("\n"), {QString()}},
        {QStringLiteral("a\n\rb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text::splitLines(c.in), c.out) << c.in.toStdString();
}

TEST(Cp1252, EncodeLinesUsesCrLfAndCodePage) {
    // Each line gets its own CR LF, the last and the empty one too: 4 + 2 + 0 + 2 = 8 bytes.
    EXPECT_EQ(text::encodeLines({QStringLiteral("Jürg"), QString()}), QByteArray("J\xFCrg\r\n\r\n"));
    EXPECT_EQ(text::encodeLines({}), QByteArray());
}

TEST(AtomicFile, WriteCreatesAndReplaces) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    ASSERT_TRUE(text::writeFileAtomically(path, "one"));
    EXPECT_EQ(dateiInhalt(path), QByteArray("one"));
    ASSERT_TRUE(text::writeFileAtomically(path, "second"));
    EXPECT_EQ(dateiInhalt(path), QByteArray("second"));
    // Empty content is a valid write: the six bytes of "second" must be gone and the file must
    // still exist.
    ASSERT_TRUE(text::writeFileAtomically(path, QByteArray()));
    EXPECT_EQ(dateiInhalt(path), QByteArray());
    EXPECT_TRUE(strayEntries(dir.path(), {QStringLiteral("a.txt")}).isEmpty());
}

TEST(AtomicFile, FailedWriteKeepsOldFileAndReportsReason) {
    QTemporaryDir dir;
    // The target is a directory: the rename fails after the temp was written.
    const QString sub = dir.filePath(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkdir(sub));
    // The file inside shows that the failed rename neither removed nor emptied the folder.
    dateiSchreiben(QDir(sub).filePath(QStringLiteral("x")), "keep");
    QString error;
    EXPECT_FALSE(text::writeFileAtomically(sub, "new", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(dateiInhalt(QDir(sub).filePath(QStringLiteral("x"))), QByteArray("keep"));
    // The temporary file is created beside the target, so a leftover would lie in the outer
    // folder.
    EXPECT_TRUE(strayEntries(dir.path(), {}).isEmpty());
    // A directory that does not exist.
    error.clear();
    EXPECT_FALSE(text::writeFileAtomically(dir.filePath(QStringLiteral("nodir/a.txt")), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(AtomicFile, CopyGroupAllOrNone) {
    QTemporaryDir src, dst;
    dateiSchreiben(src.filePath(QStringLiteral("a")), "AAA");
    dateiSchreiben(src.filePath(QStringLiteral("b")), QByteArray(200000, 'b'));
    dateiSchreiben(dst.filePath(QStringLiteral("a")), "old a");

    // The second source is missing: nothing changes and no temp stays behind.
    QString error;
    // The good pair comes first on purpose: replacing pair by pair would already have overwritten
    // "old a" before the missing source was noticed.
    EXPECT_FALSE(
        text::copyFilesAtomically({{src.filePath(QStringLiteral("a")), dst.filePath(QStringLiteral("a"))},
                                   {src.filePath(QStringLiteral("zz")), dst.filePath(QStringLiteral("b"))}},
                                  &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(dateiInhalt(dst.filePath(QStringLiteral("a"))), QByteArray("old a"));
    EXPECT_EQ(strayEntries(dst.path(), {QStringLiteral("a")}), QStringList());

    // The same call covers both kinds of target: a is replaced, b does not exist yet.
    ASSERT_TRUE(
        text::copyFilesAtomically({{src.filePath(QStringLiteral("a")), dst.filePath(QStringLiteral("a"))},
                                   {src.filePath(QStringLiteral("b")), dst.filePath(QStringLiteral("b"))}}));
    EXPECT_EQ(dateiInhalt(dst.filePath(QStringLiteral("a"))), QByteArray("AAA"));
    EXPECT_EQ(dateiInhalt(dst.filePath(QStringLiteral("b"))), QByteArray(200000, 'b'));
    EXPECT_EQ(strayEntries(dst.path(), {QStringLiteral("a"), QStringLiteral("b")}), QStringList());

    ASSERT_TRUE(
        text::copyFileAtomically(src.filePath(QStringLiteral("a")), dst.filePath(QStringLiteral("c"))));
    EXPECT_EQ(dateiInhalt(dst.filePath(QStringLiteral("c"))), QByteArray("AAA"));
}
