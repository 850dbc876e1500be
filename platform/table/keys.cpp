// Keys and the in-memory tags.
//
// Each tag keeps an order (order.h) of record numbers sorted by (key, record number), and usually its keys
// per record in one contiguous array (character keys as the raw blank-padded Windows-1252 bytes, numeric keys
// as doubles). They are built lazily on first use, which makes opening cheap; building compares the .MDX's
// record order against the table, and a mismatch marks the .MDX dirty (it is rewritten on close). Deleted
// records stay in the indexes, as dBase keeps them.
//
// A trusted .MDX (fingerprint.cpp) skips that pass: a tag's order is read from the file a leaf at a
// time as far as a view needs it, and its keys are taken from the records when a comparison needs
// one, until enough were read to be worth caching them all. The leaves hold the keys too: once an
// order has been read to its end, its keys come from there (keysFromMdx), so that a search in a
// large table costs a binary search in memory from the first, and no pass over the records.
#include "platform/table/mdx_format.h"
#include "platform/table/table_impl.h"

#include <QFile>
#include <QFileInfo>

namespace tbl {

bool parseKeyExpression(const QString& expr, const Layout& layout, Tag& t, QString* why) {
    t.parts.clear();
    t.fields.clear();
    t.numField = -1;
    t.expression = expr.trimmed();
    const QStringList names = t.expression.split(QLatin1Char('+'));
    int len = 0;
    bool numeric = false;
    for (const QString& raw : names) {
        const QString n = raw.trimmed();
        const int f = layout.fieldIndex(n);
        if (n.isEmpty() || f < 0) {
            *why = QStringLiteral("das Feld \"%1\" gibt es nicht").arg(n);
            return false;
        }
        const FieldDef& def = layout.defs[size_t(f)];
        const FieldInfo& fi = layout.infos[size_t(f)];
        t.fields.push_back(f);
        if (def.type == FieldType::Numeric || def.type == FieldType::Float) {
            numeric = true;
            t.numField = f;
            t.numPart = {fi.offset, fi.length};
        } else if (def.type == FieldType::Character || def.type == FieldType::Date) {
            t.parts.push_back({fi.offset, fi.length});
            len += fi.length;
        } else {
            *why = QStringLiteral("das Feld %1 kann nicht indiziert werden").arg(def.name);
            return false;
        }
    }
    if (numeric && names.size() != 1) {
        *why = QStringLiteral("Zahlenfelder können nicht verkettet werden");
        return false;
    }
    if (numeric) {
        t.type = 'N';
        t.keyLen = 12;
        t.parts.clear();
    } else {
        t.type = 'C';
        t.keyLen = len;
        if (len > MaxCharKey) {
            *why = QStringLiteral("der Schlüssel ist länger als %1 Zeichen").arg(MaxCharKey);
            return false;
        }
    }
    return true;
}

void keyOf(const Tag& t, const char* data, char* out, double& num) {
    if (t.type == 'N') {
        if (parseNumber(data + t.numPart.offset, t.numPart.length, num) != Num::Ok)
            num = 0; // blank sorts as 0, as in dBase
        return;
    }
    for (const KeyPart& p : t.parts) {
        std::memcpy(out, data + p.offset, size_t(p.length));
        out += p.length;
    }
}

// One pass over the records fills the key arrays of all listed tags.
void Table::Impl::extractKeys(std::vector<Tag*>& list) {
    for (Tag* t : list) {
        t->hasKeys = true;
        t->ckeys.clear();
        t->nkeys.clear();
        if (t->type == 'N')
            t->nkeys.resize(count);
        else
            t->ckeys.resize(size_t(count) * size_t(t->keyLen));
    }
    qint64 deletedSeen = 0;
    for (quint32 r = 1; r <= count; ++r) {
        const char* data = rec(r);
        deletedSeen += data[0] == '*';
        for (Tag* t : list) {
            double num = 0;
            keyOf(*t, data, t->type == 'N' ? nullptr : t->ckeys.data() + size_t(r - 1) * size_t(t->keyLen),
                  num);
            if (t->type == 'N') t->nkeys[r - 1] = num;
        }
    }
    deletedCount = deletedSeen;
}

void sortTag(Tag& t) {
    const quint32 n =
        t.type == 'N' ? quint32(t.nkeys.size()) : quint32(t.keyLen ? t.ckeys.size() / size_t(t.keyLen) : 0);
    std::vector<quint32> order(n);
    if (t.type == 'N') {
        std::vector<std::pair<double, quint32>> v(n);
        for (quint32 i = 0; i < n; ++i)
            v[i] = {t.nkeys[i], i + 1};
        std::sort(v.begin(), v.end());
        for (quint32 i = 0; i < n; ++i)
            order[i] = v[i].second;
        t.order.assign(order);
        return;
    }
    // Sort on an 8-byte big-endian prefix first: integer compares on a compact array, the full key
    // only where prefixes tie.
    struct E {
        quint64 prefix;
        quint32 r;
    };
    std::vector<E> v(n);
    const size_t pl = size_t(std::min(t.keyLen, 8));
    for (quint32 i = 0; i < n; ++i) {
        const auto* k = reinterpret_cast<const uchar*>(t.ckey(i + 1));
        quint64 p = 0;
        for (size_t j = 0; j < 8; ++j)
            p = (p << 8) | (j < pl ? k[j] : 0);
        v[i] = {p, i + 1};
    }
    const int rest = t.keyLen - int(pl);
    std::sort(v.begin(), v.end(), [&](const E& a, const E& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        if (rest > 0) {
            const int c = std::memcmp(t.ckey(a.r) + pl, t.ckey(b.r) + pl, size_t(rest));
            if (c != 0) return c < 0;
        }
        return a.r < b.r;
    });
    for (quint32 i = 0; i < n; ++i)
        order[i] = v[i].r;
    t.order.assign(order);
}

void Table::Impl::ensureIndexes() {
    if (indexesLoaded) return;
    indexesLoaded = true;
    tags.clear();
    trust.trusted = false;
    std::vector<mdx::TagInfo> found;
    const bool exists = QFileInfo::exists(mdxPath);
    if (exists && loadTrusted()) {
        // The orders are read from the file when a view or a change needs them.
    } else if (exists) {
        try {
            const QByteArray bytes = readWholeFile(io, mdxPath);
            trust.mdxOurs = mdx::hasMarker(bytes);
            found = mdx::parse(bytes, count);
        } catch (const std::exception&) {
            found.clear();
            rebuilt = true;
            mdxDirty = true;
        }
    } else if (layout.mdxFlag) {
        rebuilt = true; // the tags are gone; the caller adds them again
        mdxDirty = true;
    }
    for (mdx::TagInfo& info : found) {
        Tag t;
        t.owner = this;
        t.name = info.name.toUpper();
        QString why;
        if (tags.size() >= size_t(MaxTags) || tagIndex(t.name) >= 0 ||
            !parseKeyExpression(QString::fromLatin1(info.expression), layout, t, &why)) {
            rebuilt = true; // a key this engine cannot keep: the tag is dropped
            mdxDirty = true;
            continue;
        }
        if (info.keyType != t.type || info.keyLength != t.keyLen) {
            rebuilt = true;
            mdxDirty = true;
            info.recordOrder.clear();
        }
        t.mdxOrder = std::move(info.recordOrder);
        tags.push_back(std::move(t));
    }
    if (!pendingIndexName.isEmpty()) {
        curTag = tagIndex(pendingIndexName);
        pendingIndexName.clear();
        if (curTag >= 0) buildTags(curTag);
    }
}

void Table::Impl::readOrder(Tag& t, size_t want) {
    try {
        std::vector<quint32>& part = t.partial;
        const size_t from = part.size();
        // The keys are read even when cached ones exist: the hash that proves the leaves covers them.
        std::vector<char> hashedOnly;
        std::vector<char>& keys = t.hasKeys ? hashedOnly : t.mdxKeys;
        const size_t keysFrom = keys.size();
        const bool end = t.reader->read(part, want, &keys);
        const size_t len = size_t(t.keyLen);
        if (keys.size() - keysFrom != (part.size() - from) * len) throw TableError(QString());
        for (size_t k = from; k < part.size(); ++k) {
            const quint32 r = part[k];
            if (r < 1 || r > t.total || t.seen[r]) throw TableError(QString());
            t.seen[r] = true;
            t.readHash.add(r, keys.data() + keysFrom + (k - from) * len, t.keyLen);
        }
        if (part.size() > t.total || (end && part.size() != t.total) ||
            (end && t.readHash.value() != t.expectedHash))
            throw TableError(QString());
        if (end) {
            t.order.assign(part);
            t.partial = {};
            t.reader.reset();
            t.seen = {};
            keysFromMdx(t);
        }
    } catch (const TableError&) {
        // The tree behind a valid header is damaged: the order comes from the records after all.
        // It holds what the tree should have held, the records of the table as opened; those
        // appended since wait in pending as before, and a record being appended right now (the
        // count already holds it) goes in after this, as it would have into the tree's order.
        t.reader.reset();
        t.partial = {};
        t.seen = {};
        t.mdxKeys = {};
        std::vector<Tag*> list{&t};
        extractKeys(list);
        sortTag(t);
        if (t.order.size() > t.total) {
            std::vector<quint32> held;
            held.reserve(t.total);
            for (const quint32 r : t.order)
                if (r <= t.total) held.push_back(r);
            t.order.assign(held);
        }
        rebuilt = true;
        mdxDirty = true;
        posKnown = false;
    }
}

void Table::Impl::keysFromMdx(Tag& t) {
    std::vector<char> keys;
    keys.swap(t.mdxKeys);
    const size_t len = t.type == 'N' ? size_t(mdx::format::NumericKeyLength) : size_t(t.keyLen);
    if (t.hasKeys || keys.size() != t.order.size() * len) return;
    std::vector<bool> fromMdx(size_t(count) + 1, false);
    size_t k = 0;
    if (t.type == 'N') {
        t.nkeys.assign(count, 0.0);
        for (auto it = t.order.begin(); it != t.order.end(); ++it, ++k) {
            const quint32 r = *it;
            if (r > count) return;
            // The zero key also stands for a blank field and for values too small for the key's
            // form: those few come from the record below.
            fromMdx[r] = mdx::numericValue(keys.data() + k * len, t.nkeys[r - 1]);
        }
    } else {
        t.ckeys.assign(size_t(count) * len, ' ');
        for (auto it = t.order.begin(); it != t.order.end(); ++it, ++k) {
            const quint32 r = *it;
            if (r > count) return;
            std::memcpy(t.ckeys.data() + size_t(r - 1) * len, keys.data() + k * len, len);
            fromMdx[r] = true;
        }
    }
    // Records the .MDX does not hold yet (appended in this session) and zero keys.
    for (quint32 r = 1; r <= count; ++r) {
        if (fromMdx[r]) continue;
        double num = 0;
        keyOf(t, rec(r), t.type == 'N' ? nullptr : t.ckeys.data() + size_t(r - 1) * len, num);
        if (t.type == 'N') t.nkeys[r - 1] = num;
    }
    // The order's hash proved the record numbers; the keys must at least ascend along it. Keys
    // that do not (a damaged leaf) are not used: they come from the records as before.
    quint32 a = 0;
    for (const quint32 b : t.order) {
        if (a == 0) {
            a = b;
            continue;
        }
        const bool ok = t.type == 'N' ? !(t.nkeys[b - 1] < t.nkeys[a - 1])
                                      : std::memcmp(t.ckeys.data() + size_t(a - 1) * len,
                                                    t.ckeys.data() + size_t(b - 1) * len, len) <= 0;
        if (!ok) {
            t.ckeys = {};
            t.nkeys = {};
            return;
        }
        a = b;
    }
    t.hasKeys = true;
}

void Table::Impl::mergePending(Tag& t) {
    if (t.pending.empty()) return;
    completeOrder(t);
    cacheKeysIfWorthIt(t);
    auto lessFn = [&t](quint32 a, quint32 b) { return t.less(a, b); };
    // A few records go in one by one; many in one merge of the whole order.
    if (t.pending.size() * 64 < t.order.size()) {
        for (quint32 r : t.pending)
            t.order.insert(t.order.lowerBound(r, lessFn), r);
        t.pending.clear();
        return;
    }
    std::sort(t.pending.begin(), t.pending.end(), lessFn);
    std::vector<quint32> merged(t.order.size() + t.pending.size());
    std::merge(t.order.begin(), t.order.end(), t.pending.begin(), t.pending.end(), merged.begin(), lessFn);
    const bool foldedInStep = foldedKeysReady(t);
    t.order.assign(merged);
    // The folded keys took these records when they were posted: the merge leaves them right.
    if (foldedInStep) t.folded->generation = t.order.generation();
    t.pending.clear();
}

// An order is right when it is a permutation of all records in strict key order; that is exactly
// the order a fresh sort would give.
template <class Records> static bool orderMatchesRecords(const Tag& t, const Records& o, quint32 count) {
    if (o.size() != count) return false;
    std::vector<bool> seen(size_t(count) + 1, false);
    // The keys lie in record order and are visited in key order: fetch ahead of the compare.
    constexpr size_t Ahead = 16;
    auto ahead = o.begin();
    for (size_t a = 0; a < Ahead && ahead != o.end(); ++a)
        ++ahead;
    size_t k = 0;
    quint32 prior = 0;
    for (auto it = o.begin(); it != o.end(); ++it, ++k) {
        const quint32 r = *it;
        if (r < 1 || r > count || seen[r]) return false;
        seen[r] = true;
        if (ahead != o.end()) {
            const quint32 f = *ahead++;
            if (t.hasKeys && f >= 1 && f <= count) {
                if (t.type == 'N')
                    __builtin_prefetch(&t.nkeys[f - 1]);
                else
                    __builtin_prefetch(t.ckey(f));
            }
        }
        if (k > 0 && !t.less(prior, r)) return false;
        prior = r;
    }
    return true;
}

bool Table::Impl::orderMatches(const Tag& t, const std::vector<quint32>& o) const {
    return orderMatchesRecords(t, o, count);
}

bool Table::Impl::orderMatches(const Tag& t, const Order& o) const {
    return orderMatchesRecords(t, o, count);
}

// Builds the keys of one tag (or of all, tag < 0) that are not built yet, in one pass over the
// records, and checks each against its .MDX order.
void Table::Impl::buildTags(int tag) {
    ensureIndexes();
    std::vector<Tag*> list;
    for (size_t i = 0; i < tags.size(); ++i)
        if (!tags[i].built && (tag < 0 || int(i) == tag)) list.push_back(&tags[i]);
    if (list.empty()) return;
    extractKeys(list);
    for (Tag* tp : list) {
        Tag& t = *tp;
        std::vector<quint32> o = std::move(t.mdxOrder);
        t.mdxOrder = {};
        t.built = true;
        if (orderMatches(t, o)) {
            t.order.assign(o);
        } else {
            sortTag(t);
            rebuilt = true;
            mdxDirty = true;
        }
    }
}

const char* Table::Impl::leafKey(const Tag& t, quint32 r, char* scratch) {
    if (t.type != 'N') return t.keyBytes(r, scratch);
    const QByteArray k = mdx::numericKey(t.numKey(r));
    std::memcpy(scratch, k.constData(), size_t(t.keyLen));
    return scratch;
}

quint64 Table::Impl::leafHash(const Tag& t) {
    mdx::OrderHash h(t.order.size());
    char scratch[MaxCharKey + 8];
    for (size_t k = 0; k < t.order.size(); ++k)
        h.add(t.order[k], leafKey(t, t.order[k], scratch), t.keyLen);
    return h.value();
}

void Table::Impl::writeMdx(const mdx::Stamp* stamp) {
    buildTags(-1);
    for (Tag& t : tags)
        mergePending(t);
    if (tags.empty()) {
        if (QFileInfo::exists(mdxPath) && io.unlink(QFile::encodeName(mdxPath).constData()) != 0)
            throw TableError(
                QStringLiteral("Die Indexdatei %1 kann nicht gelöscht werden.").arg(displayName(mdxPath)));
        updateTagFlags();
        mdxDirty = false;
        return;
    }
    // Each tag's entries are handed to the writer one at a time, the keys from the cache or the
    // records: the file goes to disk block by block, never whole in memory.
    std::vector<mdx::TagSource> sources;
    sources.reserve(tags.size());
    for (Tag& t : tags) {
        completeOrder(t);
        mdx::TagSource s;
        s.name = t.name;
        s.expression = t.expression.toLatin1();
        s.keyType = t.type;
        s.keyLength = t.keyLen;
        s.count = t.order.size();
        s.entry = [&t](size_t i, char* key) {
            char scratch[MaxCharKey + 8];
            const quint32 r = t.order[i];
            std::memcpy(key, leafKey(t, r, scratch), size_t(t.keyLen));
            return r;
        };
        sources.push_back(std::move(s));
    }
    const QByteArray base = QFileInfo(path).completeBaseName().toLatin1();
    std::vector<quint64> written;
    writeAtomically(io, mdxPath, [&](const PieceWriter& write) {
        written = mdx::writeStream(write, base, sources, stamp);
    });
    for (size_t i = 0; i < tags.size(); ++i) {
        tags[i].expectedHash = written[i];
        tags[i].diskHashKnown = true;
    }
    trust.mdxOurs = true;
    trust.fpValidOnDisk = stamp != nullptr;
    updateTagFlags();
    mdxDirty = false;
}

// The production-index flag of the header and the per-field flag of fields with their own tag.
void Table::Impl::updateTagFlags() {
    uchar flag = tags.empty() ? 0 : 1;
    if ((flag == 1) != layout.mdxFlag) {
        aboutToWrite();
        pwriteAll(io, fd, &flag, 1, 28, path);
        layout.mdxFlag = flag == 1;
    }
    for (size_t f = 0; f < layout.defs.size(); ++f) {
        uchar own = 0;
        for (const Tag& t : tags)
            if (t.name == layout.defs[f].name &&
                t.expression.compare(layout.defs[f].name, Qt::CaseInsensitive) == 0)
                own = 1;
        const off_t at = off_t(32 + 32 * f + 31);
        if (qint64(at) >= qint64(layout.headerLen)) break;
        const uchar now = uchar(base()[at]);
        if (now != own) {
            aboutToWrite();
            pwriteAll(io, fd, &own, 1, at, path);
        }
    }
}

// ============================================================================================
// Table: tags and the current index

QStringList Table::tagNames() const {
    QStringList out;
    if (!d->open) return out;
    d->ensureIndexes();
    for (const Tag& t : d->tags)
        out << t.name;
    return out;
}

std::vector<TagDef> Table::tags() const {
    std::vector<TagDef> out;
    if (!d->open) return out;
    d->ensureIndexes();
    for (const Tag& t : d->tags)
        out.push_back({t.name, t.expression});
    return out;
}

void Table::addIndex(const TagDef& tag) {
    d->requireExclusive();
    d->settle();
    d->ensureIndexes();
    const QString name = tag.name.trimmed().toUpper();
    if (name.isEmpty() || name.size() > 10)
        throw TableError(
            QStringLiteral("Der Indexname \"%1\" ist ungültig (1 bis 10 Zeichen).").arg(tag.name));
    for (QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            throw TableError(QStringLiteral("Der Indexname \"%1\" ist ungültig.").arg(tag.name));
    if (d->tagIndex(name) >= 0) throw TableError(QStringLiteral("Den Index %1 gibt es bereits.").arg(name));
    if (d->tags.size() >= size_t(MaxTags))
        throw TableError(QStringLiteral("Die Tabelle hat bereits %1 Indexe.").arg(MaxTags));
    Tag t;
    t.owner = d.get();
    t.name = name;
    QString why;
    if (!parseKeyExpression(tag.expression, d->layout, t, &why))
        throw TableError(
            QStringLiteral("Der Indexausdruck \"%1\" ist ungültig: %2.").arg(tag.expression, why));
    std::vector<Tag*> list{&t};
    d->extractKeys(list);
    sortTag(t);
    t.built = true;
    const QString current = d->curTag >= 0 ? d->tags[size_t(d->curTag)].name : QString();
    d->tags.push_back(std::move(t));
    d->trust.keyHashKnown = false; // it covers the key fields of the tags at open
    d->curTag = current.isEmpty() ? -1 : d->tagIndex(current);
    d->writeMdx();
}

void Table::deleteIndex(const QString& name) {
    d->requireExclusive();
    d->settle();
    d->ensureIndexes();
    const int i = d->tagIndex(name);
    if (i < 0) throw TableError(QStringLiteral("Den Index %1 gibt es nicht.").arg(name));
    if (d->curTag == i) {
        d->curTag = -1;
        d->invalidateView();
        d->ensureView();
        Q_EMIT dataReset();
    } else if (d->curTag > i) {
        --d->curTag;
    }
    d->tags.erase(d->tags.begin() + i);
    d->trust.keyHashKnown = false; // it covers the key fields of the tags at open
    d->writeMdx();
}

bool Table::indexWasRebuilt() const {
    if (!d->open) return d->rebuilt;
    d->buildTags(-1);
    for (Tag& t : d->tags) // a trusted order is checked as it is read, to its end
        d->completeOrder(t);
    return d->rebuilt;
}

bool Table::indexTrusted() const {
    if (d->open) d->ensureIndexes();
    return d->trust.trusted && !d->rebuilt;
}

void Table::setIndexName(const QString& tag) {
    if (!d->open) {
        d->pendingIndexName = tag;
        return;
    }
    d->settle();
    int i = -1;
    if (!tag.isEmpty()) {
        d->ensureIndexes();
        i = d->tagIndex(tag);
        if (i >= 0) d->buildTags(i);
        if (i < 0)
            throw TableError(
                QStringLiteral("Den Index %1 gibt es in der Tabelle %2 nicht.").arg(tag, d->tableName()));
    }
    d->pendingIndexName.clear();
    if (i == d->curTag && d->viewValid) return;
    d->curTag = i;
    const quint32 r = d->cur;
    d->invalidateView();
    d->rebuildView();
    if (r != 0 && d->passes(r)) {
        d->placeOn(r);
    } else if (r != 0) {
        d->gotoFirst();
    }
    d->eof = d->bof = d->cur == 0;
    Q_EMIT dataReset();
    d->checkInvariants();
}

QString Table::indexName() const {
    if (d->curTag >= 0 && size_t(d->curTag) < d->tags.size()) return d->tags[size_t(d->curTag)].name;
    return d->pendingIndexName;
}

} // namespace tbl
