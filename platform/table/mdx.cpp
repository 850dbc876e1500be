// The production index is written whole from sorted keys (a bulk-loaded B-tree), never updated in
// place: the cursor keeps its orders in memory and rewrites the file on close, as a stream of
// blocks, so that a large table's index is never held in memory.
// Reading is the defensive half: a file from a crash or from another program may be anything, so
// every page number is checked against the file, every block is visited at most once, and the
// depth of a tree is bounded; damage is reported as TableError and the cursor rebuilds the index.
#include "platform/table/mdx.h"

#include "platform/table/mdx_format.h"
#include "platform/table/table_types.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>

namespace tbl::mdx {

using namespace format;

namespace {

void putDate(QByteArray& b, qsizetype off) {
    const QDate today = QDate::currentDate();
    b[off] = char(std::clamp(today.year() - 1900, 0, 255));
    b[off + 1] = char(today.month());
    b[off + 2] = char(today.day());
}

int itemLengthFor(int keyLength) {
    return (keyLength + 4 + 3) / 4 * 4;
}

[[noreturn]] void cannotBuild(const QString& detail) {
    throw TableError(QStringLiteral("Die Indexdatei (.MDX) kann nicht geschrieben werden: %1").arg(detail));
}

// A numeric key decoded to sign, decimal exponent and normalised digits (first digit non-zero),
// so that keys from other writers that carry leading zero digits still compare by value.
struct Decoded {
    bool zero = true;
    bool negative = false;
    int exponent = 0;
    std::array<quint8, NumericDigits> digits{};
};

Decoded decode(const QByteArray& key) {
    Decoded d;
    auto byteAt = [&](int i) { return i < key.size() ? quint8(key[i]) : quint8(0); };
    std::array<quint8, NumericDigits> raw{};
    for (int i = 0; i < NumericDigits / 2; ++i) {
        raw[2 * i] = quint8(byteAt(2 + i) >> 4);
        raw[2 * i + 1] = quint8(byteAt(2 + i) & 0x0F);
    }
    int first = 0;
    while (first < NumericDigits && raw[first] == 0)
        ++first;
    if (first == NumericDigits) return d;
    d.zero = false;
    d.negative = (byteAt(1) & 0x80) != 0;
    d.exponent = int(byteAt(0)) - NumericBias - first;
    std::copy(raw.begin() + first, raw.end(), d.digits.begin());
    return d;
}

// Whether a key expression is one plain field name (dBase marks such tags in the tag header).
bool isSingleField(const QByteArray& expression) {
    if (expression.isEmpty()) return false;
    return std::all_of(expression.begin(), expression.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

struct NodeRef {
    quint32 page = 0;
    QByteArray highKey;
};

// Splits count items into the fewest groups of at most capacity, as even as possible, so that
// no node of the tree ends up nearly empty.
std::vector<int> groupSizes(std::size_t count, std::size_t capacity) {
    const std::size_t groups = (count + capacity - 1) / capacity;
    std::vector<int> sizes;
    for (std::size_t g = 0; g < groups; ++g)
        sizes.push_back(int(count / groups + (g < count % groups ? 1 : 0)));
    return sizes;
}

// Where a tag's tree lies: its root, first and last leaf, and the number of pages the tag uses
// (its header included).
struct TreeInfo {
    quint32 root = 0;
    quint32 firstLeaf = 0;
    quint32 lastLeaf = 0;
    quint32 pages = 0;
};

// Links of the tag table's binary search tree on the tag names, built in creation order.
struct TreeLinks {
    int left = 0;
    int right = 0;
    int parent = 0;
};

std::vector<TreeLinks> nameTree(const std::vector<QByteArray>& names) {
    std::vector<TreeLinks> links(names.size());
    for (std::size_t i = 1; i < names.size(); ++i) {
        std::size_t at = 0;
        for (;;) {
            int& child = names[i] < names[at] ? links[at].left : links[at].right;
            if (child == 0) {
                child = int(i) + 1;
                links[i].parent = int(at) + 1;
                break;
            }
            at = std::size_t(child) - 1;
        }
    }
    return links;
}

// --- the file written as a stream -----------------------------------------------------------------
//
// The same layout as build() below: the header pages, then for each tag its header block, its
// leaves and its interior levels bottom-up. Every block is complete when it is handed to the sink,
// in file order except the tag header (written once its tree is known) and the file header (last,
// once every tag's hash is known). What is held at once: one block, the highest key of each node of
// the level being built, and the tag headers' first pages.

void checkTagSource(const TagSource& tag) {
    if (tag.name.isEmpty() || tag.name.size() > 10 || tag.name.toLatin1().size() != tag.name.size())
        cannotBuild(QStringLiteral("ungültiger Tag-Name \"") + tag.name + QStringLiteral("\"."));
    if (tag.expression.isEmpty() || tag.expression.size() > MaxExpressionLength)
        cannotBuild(QStringLiteral("ungültiger Schlüsselausdruck beim Tag \"") + tag.name +
                    QStringLiteral("\"."));
    if (tag.keyLength < 1 || tag.keyLength > MaxKeyLength ||
        (tag.keyType == 'N' && tag.keyLength != NumericKeyLength))
        cannotBuild(QStringLiteral("ungültige Schlüssellänge %1 beim Tag \"").arg(tag.keyLength) + tag.name +
                    QStringLiteral("\"."));
}

// Fills a block and hands it to the sink at its page.
class BlockWriter {
public:
    explicit BlockWriter(const Sink& sink) : m_sink(sink), m_block(BlockSize, '\0') {}
    QByteArray& block() { return m_block; }
    void start() { std::memset(m_block.data(), 0, std::size_t(BlockSize)); }
    void put(quint32 page) { m_sink(quint64(page) * PageSize, m_block.constData(), std::size_t(BlockSize)); }

private:
    const Sink& m_sink;
    QByteArray m_block;
};

struct StreamedTree {
    TreeInfo info;
    quint64 hash = 0;
};

// Writes the tree of one tag from page on (leaves, then interior levels); page is left behind it.
StreamedTree streamTree(BlockWriter& out, const TagSource& tag, int itemLength, int keysPerBlock,
                        quint32& page) {
    StreamedTree st;
    const quint32 startPage = page;
    std::vector<NodeRef> level;
    OrderHash hash(tag.count);
    if (tag.count == 0) {
        out.start();
        out.put(page);
        level.push_back({page, {}});
        page += PagesPerBlock;
    } else {
        std::size_t next = 0;
        QByteArray key(tag.keyLength, '\0');
        for (int size : groupSizes(tag.count, std::size_t(keysPerBlock))) {
            out.start();
            QByteArray& b = out.block();
            put32(b, 0, quint32(size));
            for (int k = 0; k < size; ++k, ++next) {
                const quint32 record = tag.entry(next, key.data());
                if (record == 0)
                    cannotBuild(QStringLiteral("ungültiger Schlüssel beim Tag \"") + tag.name +
                                QStringLiteral("\"."));
                const qsizetype item = 8 + qsizetype(k) * itemLength;
                put32(b, item, record);
                std::memcpy(b.data() + item + 4, key.constData(), std::size_t(tag.keyLength));
                hash.add(record, key.constData(), tag.keyLength);
            }
            out.put(page);
            level.push_back({page, key});
            page += PagesPerBlock;
        }
    }
    st.info.firstLeaf = level.front().page;
    st.info.lastLeaf = level.back().page;

    // Interior levels: a node with c children holds c-1 separators, each the highest key of the
    // child left of it, and the last child's page in the pointer slot behind the last entry.
    while (level.size() > 1) {
        std::vector<NodeRef> upper;
        std::size_t next = 0;
        for (int children : groupSizes(level.size(), std::size_t(keysPerBlock) + 1)) {
            out.start();
            QByteArray& b = out.block();
            put32(b, 0, quint32(children - 1));
            for (int k = 0; k < children - 1; ++k) {
                const NodeRef& child = level[next + std::size_t(k)];
                const qsizetype item = 8 + qsizetype(k) * itemLength;
                put32(b, item, child.page);
                std::memcpy(b.data() + item + 4, child.highKey.constData(),
                            std::size_t(child.highKey.size()));
            }
            const NodeRef& last = level[next + std::size_t(children) - 1];
            put32(b, 8 + qsizetype(children - 1) * itemLength, last.page);
            out.put(page);
            upper.push_back({page, last.highKey});
            page += PagesPerBlock;
            next += std::size_t(children);
        }
        level = std::move(upper);
    }
    st.info.root = level.front().page;
    st.info.pages = page - startPage + PagesPerBlock;
    st.hash = hash.value();
    return st;
}

} // namespace

QByteArray numericKey(double value) {
    QByteArray key(NumericKeyLength, '\0');
    key[0] = char(NumericBias);
    key[1] = char(0x01);
    if (std::isnan(value) || value == 0.0) return key;

    const bool negative = value < 0;
    std::string digits;
    int exponent = 0; // value = 0.d1d2d3... x 10^exponent
    if (std::isinf(value)) {
        digits.assign(NumericDigits, '9');
        exponent = 255 - NumericBias;
    } else {
        // The shortest text that reads back as the same double: distinct values get distinct
        // keys, and values written as decimals (1234.5) keep exactly their digits.
        char buf[64];
        const auto res =
            std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
        const std::string text(buf, res.ptr);
        const auto e = text.find('e');
        for (std::size_t i = 0; i < e; ++i) {
            if (text[i] != '.') digits.push_back(text[i]);
        }
        exponent = std::stoi(text.substr(e + 1)) + 1;
        while (digits.size() > 1 && digits.back() == '0')
            digits.pop_back();
        if (exponent < -NumericBias) return key; // too small for the form: reads as zero
        if (exponent > 255 - NumericBias) {
            digits.assign(NumericDigits, '9');
            exponent = 255 - NumericBias;
        }
    }
    if (digits.size() > std::size_t(NumericDigits)) digits.resize(NumericDigits);
    // The digit count covers the integer places even where they are trailing zeros (100 has 3).
    const int count = std::min(NumericDigits, std::max(int(digits.size()), exponent));
    key[0] = char(NumericBias + exponent);
    key[1] = char((count << 2) | 0x01 | (negative ? 0x80 : 0));
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const int d = digits[i] - '0';
        const auto at = qsizetype(2 + i / 2);
        key[at] = char(quint8(key[at]) | (i % 2 == 0 ? d << 4 : d));
    }
    return key;
}

bool numericValue(const char* key, double& out) {
    const auto* k = reinterpret_cast<const uchar*>(key);
    // Whole numbers below 10^15 (start numbers, fees) directly: exact, and no text to parse.
    const int exponent = int(k[0]) - NumericBias;
    if (exponent >= 1 && exponent <= 15) {
        qint64 whole = 0;
        bool integral = true, digits = true;
        for (int i = 0; i < NumericDigits; ++i) {
            const int d = i % 2 == 0 ? k[2 + i / 2] >> 4 : k[2 + i / 2] & 0x0F;
            digits = digits && d <= 9;
            if (i < exponent)
                whole = whole * 10 + d;
            else
                integral = integral && d == 0;
        }
        if (digits && integral && whole != 0) {
            out = (k[1] & 0x80) ? -double(whole) : double(whole);
            return true;
        }
        if (!digits) return false;
    }
    // 0.d1d2...d20 x 10^(first byte - bias), the sign in the second byte.
    char text[64];
    char* p = text;
    if (k[1] & 0x80) *p++ = '-';
    *p++ = '0';
    *p++ = '.';
    bool zero = true;
    for (int i = 0; i < NumericDigits; ++i) {
        const int d = i % 2 == 0 ? k[2 + i / 2] >> 4 : k[2 + i / 2] & 0x0F;
        if (d > 9) return false; // not a digit: not our form
        zero = zero && d == 0;
        *p++ = char('0' + d);
    }
    if (zero) return false;
    *p++ = 'e';
    const auto r = std::to_chars(p, text + sizeof text, int(k[0]) - NumericBias);
    const auto v = std::from_chars(text, r.ptr, out);
    return v.ec == std::errc() && std::isfinite(out);
}

int compareNumericKeys(const QByteArray& a, const QByteArray& b) {
    const Decoded x = decode(a);
    const Decoded y = decode(b);
    const int sx = x.zero ? 0 : (x.negative ? -1 : 1);
    const int sy = y.zero ? 0 : (y.negative ? -1 : 1);
    if (sx != sy) return sx < sy ? -1 : 1;
    if (sx == 0) return 0;
    int magnitude = 0;
    if (x.exponent != y.exponent)
        magnitude = x.exponent < y.exponent ? -1 : 1;
    else if (x.digits != y.digits)
        magnitude = x.digits < y.digits ? -1 : 1;
    return sx < 0 ? -magnitude : magnitude;
}

void OrderHash::add(quint32 record, const char* key, int keyLength) {
    auto mix = [](quint64 x) {
        x *= 0x9E3779B97F4A7C15ULL;
        x ^= x >> 32;
        return x * 0xD6E8FEB86659FD93ULL;
    };
    const quint64 salt = ++m_place * 0xA0761D6478BD642FULL;
    m_h += mix(salt ^ record);
    quint64 word = 0;
    for (; keyLength >= 8; keyLength -= 8, key += 8) {
        std::memcpy(&word, key, 8);
        m_h += mix(word ^ (salt + quint64(keyLength) * 0xE7037ED1A0B428DBULL));
    }
    if (keyLength > 0) {
        word = 0;
        std::memcpy(&word, key, std::size_t(keyLength));
        m_h += mix(word ^ (salt + quint64(keyLength) * 0xE7037ED1A0B428DBULL));
    }
}

quint64 orderHash(const TagKeys& tag) {
    OrderHash h(tag.entries.size());
    for (const auto& [key, record] : tag.entries)
        h.add(record, key.constData(), int(key.size()));
    return h.value();
}

std::vector<quint64> writeStream(const Sink& sink, const QByteArray& dbfBaseName,
                                 const std::vector<TagSource>& tags, const Stamp* stamp) {
    if (tags.size() > std::size_t(MaxTags)) cannotBuild(QStringLiteral("mehr als %1 Tags.").arg(MaxTags));
    std::set<QString> unique;
    for (const TagSource& tag : tags) {
        checkTagSource(tag);
        if (!unique.insert(tag.name.toUpper()).second)
            cannotBuild(QStringLiteral("der Tag \"") + tag.name + QStringLiteral("\" ist doppelt."));
    }
    BlockWriter out(sink);
    quint32 page = HeaderPages;
    std::vector<QByteArray> names;
    std::vector<quint32> headerPages;
    std::vector<quint64> hashes;
    std::vector<QByteArray> tagHeaders;

    for (const TagSource& tag : tags) {
        const int itemLength = itemLengthFor(tag.keyLength);
        const int keysPerBlock = (BlockSize - 12) / itemLength;
        const quint32 headerPage = page;
        page += PagesPerBlock;
        const StreamedTree tree = streamTree(out, tag, itemLength, keysPerBlock, page);

        out.start();
        QByteArray& h = out.block();
        put32(h, 0, tree.info.root);
        put32(h, 4, tree.info.pages);
        h[8] = char(0x10); // ascending, not unique
        h[9] = tag.keyType;
        h[11] = char(0x1B);
        put16(h, 12, quint32(tag.keyLength));
        put16(h, 14, quint32(keysPerBlock));
        put16(h, 16, tag.keyType == 'D' ? 1 : 0);
        put16(h, 18, quint32(itemLength));
        h[20] = char(0x01);
        std::memcpy(h.data() + 24, tag.expression.constData(), std::size_t(tag.expression.size()));
        h[246] = char(tag.count == 0 ? 0 : 1);
        put32(h, 248, tree.info.firstLeaf);
        put32(h, 252, tree.info.lastLeaf);
        putDate(h, 257);
        h[480] = char(isSingleField(tag.expression) ? 1 : 0);
        out.put(headerPage);

        names.push_back(tag.name.toLatin1());
        headerPages.push_back(headerPage);
        hashes.push_back(tree.hash);
        tagHeaders.push_back(h.left(PageSize));
    }

    QByteArray head(HeaderPages * PageSize, '\0');
    const std::vector<TreeLinks> links = nameTree(names);
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const qsizetype e = TagTableOffset + qsizetype(i) * TagEntryLength;
        put32(head, e, headerPages[i]);
        std::memcpy(head.data() + e + 4, names[i].constData(), std::size_t(names[i].size()));
        head[e + 15] = char(0x10);
        head[e + 16] = char(links[i].left);
        head[e + 17] = char(links[i].right);
        head[e + 18] = char(links[i].parent);
        head[e + 19] = char(0x02);
        head[e + 20] = tags[i].keyType;
    }

    const quint64 fileSize = quint64(page) * PageSize;
    head[0] = char(0x02);
    putDate(head, 1);
    const QByteArray base = dbfBaseName.left(16);
    std::memcpy(head.data() + 4, base.constData(), std::size_t(base.size()));
    put16(head, 20, PagesPerBlock);
    put16(head, 22, BlockSize);
    head[24] = char(0x01); // production index
    head[25] = char(TagTableEntries);
    head[26] = char(TagEntryLength);
    put16(head, 28, quint32(tags.size()));
    head[30] = char(tags.size() + 1);
    head[31] = char(0x1B);
    put32(head, 32, page);
    put32(head, 36, 0); // no free pages: the file is written whole
    put32(head, 40, 0);
    putDate(head, 44);

    // Our marker; a valid fingerprint only with a stamp.
    std::memcpy(head.data() + FpOffset, FpMagic, 4);
    head[FpOffset + 4] = char(FpVersion);
    if (stamp) {
        putStamp(head, *stamp, hashes, fileSize);
        put64(head, FpOffset + FpChecksum, headerChecksum(head, int(tags.size()), tagHeaders));
    }
    sink(0, head.constData(), std::size_t(head.size()));
    return hashes;
}

TagSource sourceOf(const TagKeys& tag) {
    TagSource s;
    s.name = tag.name;
    s.expression = tag.expression;
    s.keyType = tag.keyType;
    s.keyLength = tag.keyLength;
    s.count = tag.entries.size();
    s.entry = [&tag](std::size_t i, char* key) {
        const auto& [k, record] = tag.entries[i];
        if (k.size() != tag.keyLength)
            cannotBuild(QStringLiteral("ungültiger Schlüssel beim Tag \"") + tag.name +
                        QStringLiteral("\"."));
        std::memcpy(key, k.constData(), std::size_t(k.size()));
        return record;
    };
    return s;
}

QByteArray build(const QByteArray& dbfBaseName, const std::vector<TagKeys>& tags, const Stamp* stamp) {
    std::vector<TagSource> sources;
    for (const TagKeys& tag : tags)
        sources.push_back(sourceOf(tag));
    QByteArray file;
    writeStream(
        [&file](quint64 at, const char* data, std::size_t n) {
            if (qsizetype(at + n) > file.size()) file.resize(qsizetype(at + n), '\0');
            std::memcpy(file.data() + at, data, n);
        },
        dbfBaseName, sources, stamp);
    return file;
}

std::vector<TagInfo> parse(const QByteArray& file, std::size_t expectedEntries) {
    const RawHeader raw =
        readHeaderWith(file.left(HeaderPages * PageSize), quint64(file.size()),
                       [&](quint32 page) { return file.mid(qsizetype(page) * PageSize, PageSize); });
    const quint32 blockSize = raw.header.pagesPerBlock * PageSize;
    const quint32 pagesPerBlock = raw.header.pagesPerBlock;
    const auto filePages = quint32(file.size() / PageSize);

    // Every page belongs to at most one block of one tag: a page reached twice is a cycle or
    // two trees sharing a node, either way the file is damaged.
    std::vector<bool> used(filePages, false);
    for (quint32 p = 0; p < quint32(HeaderPages); ++p)
        used[p] = true;
    auto claim = [&](quint32 page, const QString& tagName) {
        if (page < quint32(HeaderPages) || qint64(page) * PageSize + blockSize > file.size())
            damaged(QStringLiteral("beim Tag %1 liegt die Seite %2 ausserhalb der Datei.")
                        .arg(tagName, QString::number(page)));
        for (quint32 p = page; p < page + pagesPerBlock; ++p) {
            if (used[p])
                damaged(QStringLiteral("beim Tag %1 wird die Seite %2 mehrfach verwendet.")
                            .arg(tagName, QString::number(page)));
            used[p] = true;
        }
    };

    std::vector<TagInfo> result;
    for (const TagHeader& tag : raw.header.tags) {
        TagInfo info;
        info.name = tag.name;
        info.expression = tag.expression;
        info.keyType = tag.keyType;
        info.keyLength = tag.keyLength;
        // A bound from the caller, not the file: a damaged count must not make it allocate.
        info.recordOrder.reserve(expectedEntries);
        claim(tag.headerPage, info.name);
        const quint32 itemLength = tag.itemLength;

        // Depth-first walk in key order; the depth bound and the page claims keep it finite.
        struct Frame {
            quint32 page;
            quint32 count;
            quint32 next;
        };
        std::vector<Frame> stack;
        auto enter = [&](quint32 page) {
            if (stack.size() >= std::size_t(MaxDepth))
                damaged(QStringLiteral("der Baum des Tags %1 ist zu tief.").arg(info.name));
            claim(page, info.name);
            const qsizetype n = qsizetype(page) * PageSize;
            const quint32 count = get32(file, n);
            if (count > tag.keysPerBlock)
                damaged(QStringLiteral("beim Tag %1 hat die Seite %2 zu viele Schlüssel.")
                            .arg(info.name, QString::number(page)));
            const quint32 after = get32(file, n + 8 + qsizetype(count) * itemLength);
            if (after == 0) {
                for (quint32 k = 0; k < count; ++k) {
                    const quint32 record = get32(file, n + 8 + qsizetype(k) * itemLength);
                    if (record == 0)
                        damaged(QStringLiteral("beim Tag %1 fehlt eine Satznummer.").arg(info.name));
                    info.recordOrder.push_back(record);
                }
            } else {
                stack.push_back({page, count + 1, 0});
            }
        };
        enter(tag.root);
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next == top.count) {
                stack.pop_back();
                continue;
            }
            const quint32 child =
                get32(file, qsizetype(top.page) * PageSize + 8 + qsizetype(top.next) * itemLength);
            ++top.next;
            if (child == 0) damaged(QStringLiteral("beim Tag %1 fehlt ein Seitenverweis.").arg(info.name));
            enter(child); // may reallocate the stack: top is not used afterwards
        }
        result.push_back(std::move(info));
    }
    return result;
}

bool hasMarker(const QByteArray& file) {
    return file.size() >= FpOffset + 4 && std::memcmp(file.constData() + FpOffset, FpMagic, 4) == 0;
}

} // namespace tbl::mdx
