// locate() and firstRecordMatching(): searches of the current filter, narrowed by a tag whose key
// starts with the first searched field.
//
// A search is put together from four steps, each below:
//   searchConditions  the searched values in the form the record bytes are compared in;
//   recordMatches     whether one record holds them;
//   servingTag        the tag that narrows the search to a few key ranges, if any;
//   forEachKeyRange   those ranges in the tag's order (for a case-blind text, one range for each
//                     spelling in letter case that the tag holds, found by binary search).
// The candidates are then ranked by the caller's order (the view's, or record numbers); without a
// serving tag the view is walked from its start.
//
// A tag's order is read through size() and [position] only, so that it may be kept in any
// structure that answers those.
#include "platform/table/table_impl.h"

#include <array>
#include <optional>

namespace tbl {

namespace {

// Case folding of Windows-1252 for case-insensitive searches: ASCII, the Latin-1 letters and the
// four letter pairs of 0x80..0x9F. unfold lists, for each folded byte, the bytes that fold to it,
// ascending, so that a case-blind search can visit the spellings a sorted order holds in order.
struct Fold {
    std::array<uchar, 256> t{};
    std::array<std::vector<uchar>, 256> unfold;
    Fold() {
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = uchar(i);
        for (int c = 'A'; c <= 'Z'; ++c)
            t[size_t(c)] = uchar(c + 32);
        for (int c = 0xC0; c <= 0xDE; ++c)
            if (c != 0xD7) t[size_t(c)] = uchar(c + 32);
        t[0x8A] = 0x9A;
        t[0x8C] = 0x9C;
        t[0x8E] = 0x9E;
        t[0x9F] = 0xFF;
        for (int i = 0; i < 256; ++i)
            unfold[t[size_t(i)]].push_back(uchar(i));
    }
    void apply(QByteArray& s) const {
        for (char& ch : s)
            ch = char(t[uchar(ch)]);
    }
};
const Fold kFold;

// One searched field and its value, in the form the record bytes are compared in.
struct Condition {
    int f = -1;
    bool isNull = false;
    QByteArray text; // Windows-1252, folded when case-insensitive
    double num = 0;
    bool numOk = false;
    bool b = false;
};

Condition numericCondition(int f, const QVariant& v) {
    Condition c;
    c.f = f;
    c.isNull = !v.isValid() || v.isNull();
    if (c.isNull) return c;
    bool ok = false;
    c.num = v.toDouble(&ok);
    if (!ok) {
        const QByteArray s = v.toString().toLatin1();
        ok = parseNumber(s.constData(), int(s.size()), c.num) == Num::Ok;
    }
    c.numOk = ok;
    return c;
}

Condition textCondition(const Table::Impl& d, int f, const QVariant& v, LocateOptions options) {
    Condition c;
    c.f = f;
    const bool isNull = !v.isValid() || v.isNull();
    QByteArray s = d.layout.encodeText(isNull ? QString() : v.toString());
    if (!options.partialKey) s.truncate(trimmedLength(s.constData(), int(s.size())));
    if (options.caseInsensitive) kFold.apply(s);
    c.text = s;
    return c; // no text is searched as the empty text
}

std::vector<Condition> searchConditions(const Table::Impl& d, const QStringList& fields,
                                        const QVariantList& values, LocateOptions options) {
    if (fields.isEmpty() || fields.size() != values.size())
        throw TableError(QStringLiteral("Die Suche braucht zu jedem Feld einen Wert."));
    std::vector<Condition> conds;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const int f = d.requireField(fields[i]);
        const QVariant& v = values[i];
        switch (d.layout.defs[size_t(f)].type) {
        case FieldType::Numeric:
        case FieldType::Float:
            conds.push_back(numericCondition(f, v));
            break;
        case FieldType::Logical: {
            Condition c;
            c.f = f;
            c.isNull = !v.isValid() || v.isNull();
            c.b = v.toBool();
            conds.push_back(std::move(c));
            break;
        }
        case FieldType::Character:
        case FieldType::Date:
        case FieldType::Memo:
            conds.push_back(textCondition(d, f, v, options));
            break;
        }
    }
    return conds;
}

// --- whether a record holds the searched values ----------------------------------------------------

bool numberMatches(const Condition& c, const char* p, int len) {
    double v = 0;
    const Num n = parseNumber(p, len, v);
    if (c.isNull) return n == Num::Null;
    return c.numOk && n == Num::Ok && v == c.num;
}

bool textMatches(const Condition& c, const char* p, int fieldLen, LocateOptions options) {
    const int len = trimmedLength(p, fieldLen);
    const int n = int(c.text.size());
    if (options.partialKey ? len < n : len != n) return false;
    if (!options.caseInsensitive) return std::memcmp(p, c.text.constData(), size_t(n)) == 0;
    for (int k = 0; k < n; ++k)
        if (kFold.t[uchar(p[k])] != uchar(c.text[k])) return false;
    return true;
}

bool recordMatches(const Table::Impl& d, const std::vector<Condition>& conds, LocateOptions options,
                   quint32 r) {
    const char* data = d.rec(r);
    for (const Condition& c : conds) {
        const FieldInfo& fi = d.layout.infos[size_t(c.f)];
        const char* p = data + fi.offset;
        switch (d.layout.defs[size_t(c.f)].type) {
        case FieldType::Numeric:
        case FieldType::Float:
            if (!numberMatches(c, p, fi.length)) return false;
            break;
        case FieldType::Logical: {
            const QVariant v = d.value(data, c.f);
            if (c.isNull ? v.isValid() : (!v.isValid() || v.toBool() != c.b)) return false;
            break;
        }
        case FieldType::Memo: {
            QByteArray m = d.memoBytes(data, c.f);
            if (options.caseInsensitive) kFold.apply(m);
            if (options.partialKey ? !m.startsWith(c.text) : m != c.text) return false;
            break;
        }
        case FieldType::Character:
        case FieldType::Date:
            if (!textMatches(c, p, fi.length, options)) return false;
            break;
        }
    }
    return true;
}

// --- the tag that narrows a search ---------------------------------------------------------------

// A tag whose key starts with the field of c: a numeric tag on that number field, or a character tag
// whose first part is that text field. -1 when none serves.
int servingTag(Table::Impl& d, const Condition& c) {
    d.ensureIndexes();
    const FieldDef& def = d.layout.defs[size_t(c.f)];
    const FieldInfo& fi = d.layout.infos[size_t(c.f)];
    for (size_t i = 0; i < d.tags.size(); ++i) {
        const Tag& t = d.tags[i];
        if (t.type == 'N' && t.numField == c.f && c.numOk && !c.isNull) return int(i);
        if (t.type == 'C' && def.type == FieldType::Character && !t.parts.empty() &&
            t.parts[0].offset == fi.offset && t.parts[0].length == fi.length)
            return int(i);
    }
    return -1;
}

// What a search may still do before it gives way to another way of searching: a record looked at
// costs one unit, a binary search as many as the records it could have looked at instead.
struct Budget {
    size_t left = std::numeric_limits<size_t>::max();
    bool spent = false;
    bool take(size_t units) {
        if (units > left) {
            spent = true;
            left = 0;
            return false;
        }
        left -= units;
        return true;
    }
};
constexpr size_t BinarySearchUnits = 16;

// The first position in [lo, hi) of t's order whose record does not satisfy below (below holds for
// a leading run of the range).
template <class Below> size_t partitionPoint(const Tag& t, size_t lo, size_t hi, Below below) {
    return t.order.partitionPoint(lo, hi, below);
}

// The bytes a character key's first field is compared with for c: its text, padded to the
// field's width for an exact search; none when the text is longer than the field (no match).
std::optional<QByteArray> keyProbe(const Tag& t, const Condition& c, LocateOptions options) {
    const int w = t.parts[0].length;
    if (c.text.size() > w) return std::nullopt;
    return options.partialKey ? c.text : c.text.leftJustified(w, ' ');
}

// Calls visit(lo, hi) for the range of positions of t's (complete) order that holds the matches of
// c, exactly as its bytes are (a number, or a text in its own letter case). Returns what visit did.
template <class Visit>
bool exactKeyRange(const Tag& t, const Condition& c, LocateOptions options, Visit visit) {
    const size_t n = t.order.size();
    if (t.type == 'N') {
        const size_t lo = partitionPoint(t, 0, n, [&](quint32 r) { return t.numKey(r) < c.num; });
        const size_t hi = partitionPoint(t, lo, n, [&](quint32 r) { return t.numKey(r) <= c.num; });
        return lo < hi && visit(lo, hi);
    }
    const std::optional<QByteArray> probe = keyProbe(t, c, options);
    if (!probe) return false;
    char scratch[MaxCharKey + 8];
    auto cmp = [&](quint32 r) {
        return std::memcmp(t.keyBytes(r, scratch), probe->constData(), size_t(probe->size()));
    };
    const size_t lo = partitionPoint(t, 0, n, [&](quint32 r) { return cmp(r) < 0; });
    const size_t hi = partitionPoint(t, lo, n, [&](quint32 r) { return cmp(r) <= 0; });
    return lo < hi && visit(lo, hi);
}

// Case-blind, in t's own order: the keys that begin with one spelling stand together, and the
// spellings sort as their bytes do. So the spellings are tried byte by byte, in ascending order,
// each within the range its prefix left; a spelling the tag does not hold ends in an empty range
// after one binary search, and the ranges are visited in the order's own sequence, until visit
// returns true (then true) or the budget is spent.
template <class Visit>
bool eachSpellingRange(const Tag& t, const Condition& c, LocateOptions options, Budget& budget, Visit visit) {
    const std::optional<QByteArray> probe = keyProbe(t, c, options);
    if (!probe) return false;
    const int plen = int(probe->size());
    char scratch[MaxCharKey + 8];
    auto byteAt = [&](quint32 r, int k) { return uchar(t.keyBytes(r, scratch)[k]); };
    auto spell = [&](auto& self, size_t lo, size_t hi, int k) -> bool {
        if (lo == hi) return false;
        if (k == plen) return visit(lo, hi);
        for (const uchar b : kFold.unfold[uchar((*probe)[k])]) {
            if (!budget.take(2 * BinarySearchUnits)) return false;
            const size_t from = partitionPoint(t, lo, hi, [&](quint32 r) { return byteAt(r, k) < b; });
            const size_t to = partitionPoint(t, from, hi, [&](quint32 r) { return byteAt(r, k) <= b; });
            if (self(self, from, to, k + 1) || budget.spent) return !budget.spent;
            lo = to;
        }
        return false;
    };
    return spell(spell, 0, t.order.size(), 0);
}

// The range of positions of the folded keys' order that may hold a match of c (its text folded
// already): those whose kept bytes begin as the text does.
std::pair<size_t, size_t> foldedRange(const Tag& t, const FoldedKeys& f, const Condition& c,
                                      LocateOptions options) {
    std::optional<QByteArray> probe = keyProbe(t, c, options);
    if (!probe) return {0, 0};
    probe->truncate(f.len);
    auto cmp = [&](quint32 r) { return std::memcmp(f.key(r), probe->constData(), size_t(probe->size())); };
    const size_t lo = f.order.partitionPoint([&](quint32 r) { return cmp(r) < 0; });
    const size_t hi = f.order.partitionPoint(lo, f.order.size(), [&](quint32 r) { return cmp(r) <= 0; });
    return {lo, hi};
}

// The match that ranks first by better(a, b) ("a before b"), found through tag; stopAtFirst when
// the tag's order already ranks them so (the first candidate that matches is the answer). Gives up
// (budget.spent) once the budget is spent.
template <class Better>
quint32 bestThroughTag(Table::Impl& d, int tag, const std::vector<Condition>& conds, LocateOptions options,
                       Better better, bool stopAtFirst, Budget& budget) {
    d.buildTags(tag);
    Tag& t = d.tags[size_t(tag)];
    d.mergePending(t);
    d.completeOrder(t);
    d.cacheKeysIfWorthIt(t);
    quint32 found = 0;
    // Looks at the records of [first, last) in turn, each a unit of spend; true when the search is
    // over (or spent).
    auto consider = [&](auto first, auto last, bool firstWins, Budget& spend) {
        for (auto it = first; it != last; ++it) {
            if (!spend.take(1)) return true;
            const quint32 r = *it;
            if (!d.passes(r) || !recordMatches(d, conds, options, r)) continue;
            if (found == 0 || better(r, found)) found = r;
            if (firstWins) return true;
        }
        return false;
    };
    auto inOrder = [&](Budget& spend) {
        return [&](size_t lo, size_t hi) {
            return consider(t.order.begin() + std::ptrdiff_t(lo), t.order.begin() + std::ptrdiff_t(hi),
                            stopAtFirst, spend);
        };
    };
    const Condition& c = conds.front();
    if (!options.caseInsensitive || t.type != 'C') {
        exactKeyRange(t, c, options, inOrder(budget));
        return found;
    }
    // Case-blind. The spellings of the text that the tag holds are tried first, in the tag's own
    // order: with real names a few binary searches for each letter find them, and the tag's order
    // ranks what they hold. Where the tag holds too many spellings for that, the folded keys hold
    // every spelling in one range, and tell at once when there is none.
    const size_t letters = options.partialKey ? size_t(c.text.size()) : size_t(t.parts[0].length);
    const size_t given = std::min(letters * 8 * BinarySearchUnits + 1024, budget.left);
    Budget tries{given};
    eachSpellingRange(t, c, options, tries, inOrder(tries));
    budget.take(given - tries.left);
    if (!tries.spent) return found;
    found = 0;
    // Making the folded keys is a pass over the records: a search with less budget left gives way
    // (to the walk of the view it takes turns with) before it pays for that.
    if (!d.foldedKeysReady(t) && !budget.take(d.count)) return 0;
    const FoldedKeys& f = d.foldedKeys(t);
    const auto [lo, hi] = foldedRange(t, f, c, options);
    if (lo == hi || !budget.take(2 * BinarySearchUnits)) return 0;
    // The folded order ranks by the folded text: every candidate is looked at and ranked.
    consider(f.order.begin() + std::ptrdiff_t(lo), f.order.begin() + std::ptrdiff_t(hi), false, budget);
    return found;
}

// The first match of the current view, walked on from position from (left where the walk stopped
// when the budget is spent).
quint32 firstInViewByWalk(Table::Impl& d, const std::vector<Condition>& conds, LocateOptions options,
                          qint64& from, Budget& budget) {
    qint64 p;
    for (; d.findForward(from, p); from = p + 1) {
        if (!budget.take(1)) return 0;
        const quint32 r = d.recAt(p);
        if (recordMatches(d, conds, options, r)) return r;
    }
    return 0;
}

// The first match in the view, where the tag that narrows the search is not the view's order:
// either every candidate of the tag is ranked by the view, or the view is walked from its start
// to its first match. Few candidates make the first cheap, many the second (a match comes soon),
// so they take turns with a budget that grows fourfold: the search costs a small multiple of the
// cheaper one.
quint32 firstInViewThroughOtherTag(Table::Impl& d, int tag, const std::vector<Condition>& conds,
                                   LocateOptions options) {
    qint64 from = 0;
    for (size_t units = 1024;; units *= 4) {
        Budget throughTag{units};
        const quint32 r = bestThroughTag(
            d, tag, conds, options, [&](quint32 a, quint32 b) { return d.viewLess(a, b); }, false,
            throughTag);
        if (!throughTag.spent) return r;
        Budget walk{units};
        const quint32 w = firstInViewByWalk(d, conds, options, from, walk);
        if (!walk.spent) return w;
    }
}

} // namespace

void foldBytes(char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        p[i] = char(kFold.t[uchar(p[i])]);
}

bool Table::locate(const QStringList& fields, const QVariantList& values, LocateOptions options) {
    d->requireOpen();
    const std::vector<Condition> conds = searchConditions(*d, fields, values, options);
    d->settle();
    d->ensureView();
    quint32 found = 0;
    if (const int tag = servingTag(*d, conds.front()); tag < 0) {
        qint64 from = 0;
        Budget all;
        found = firstInViewByWalk(*d, conds, options, from, all);
    } else if (tag == d->curTag) {
        Budget all;
        found = bestThroughTag(
            *d, tag, conds, options, [&](quint32 a, quint32 b) { return d->viewLess(a, b); }, true, all);
    } else {
        found = firstInViewThroughOtherTag(*d, tag, conds, options);
    }
    if (found == 0) return false;
    d->eof = d->bof = false;
    d->placeOn(found);
    d->checkInvariants();
    return true;
}

Bookmark Table::firstRecordMatching(const QStringList& fields, const QVariantList& values,
                                    LocateOptions options) {
    d->requireOpen();
    const std::vector<Condition> conds = searchConditions(*d, fields, values, options);
    d->settle();
    if (const int tag = servingTag(*d, conds.front()); tag >= 0) {
        // Equal numbers stand in record order in a numeric tag; text ranges may mix spellings.
        const bool recordOrder = d->tags[size_t(tag)].type == 'N';
        Budget all;
        return bestThroughTag(*d, tag, conds, options, std::less<quint32>(), recordOrder, all);
    }
    for (quint32 r = 1; r <= d->count; ++r)
        if (d->passes(r) && recordMatches(*d, conds, options, r)) return r;
    return 0;
}

} // namespace tbl
