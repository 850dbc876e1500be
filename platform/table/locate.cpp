// locate(): a search of the current order and filter, narrowed by a tag whose key starts with the
// first searched field.
#include "platform/table/table_impl.h"

namespace tbl {

namespace {

// Case folding of Windows-1252 for case-insensitive locate: ASCII, the Latin-1 letters and the
// four letter pairs of 0x80..0x9F.
struct Fold {
    uchar t[256];
    Fold() {
        for (int i = 0; i < 256; ++i)
            t[i] = uchar(i);
        for (int c = 'A'; c <= 'Z'; ++c)
            t[c] = uchar(c + 32);
        for (int c = 0xC0; c <= 0xDE; ++c)
            if (c != 0xD7) t[c] = uchar(c + 32);
        t[0x8A] = 0x9A;
        t[0x8C] = 0x9C;
        t[0x8E] = 0x9E;
        t[0x9F] = 0xFF;
    }
};
const Fold kFold;

} // namespace

bool Table::locate(const QStringList& fields, const QVariantList& values, LocateOptions options) {
    d->requireOpen();
    if (fields.isEmpty() || fields.size() != values.size())
        throw TableError(QStringLiteral("Die Suche braucht zu jedem Feld einen Wert."));
    struct Cond {
        int f;
        bool isNull = false;
        QByteArray text; // Windows-1252, folded when case-insensitive
        double num = 0;
        bool numOk = false;
        bool b = false;
    };
    std::vector<Cond> conds;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        Cond c;
        c.f = d->requireField(fields[i]);
        const QVariant& v = values[i];
        const FieldDef& def = d->layout.defs[size_t(c.f)];
        c.isNull = !v.isValid() || v.isNull();
        if (def.type == FieldType::Numeric || def.type == FieldType::Float) {
            if (!c.isNull) {
                bool ok = false;
                c.num = v.toDouble(&ok);
                if (!ok) {
                    const QByteArray s = v.toString().toLatin1();
                    ok = parseNumber(s.constData(), int(s.size()), c.num) == Num::Ok;
                }
                c.numOk = ok;
            }
        } else if (def.type == FieldType::Logical) {
            c.b = v.toBool();
        } else {
            QByteArray s = d->layout.encodeText(c.isNull ? QString() : v.toString());
            if (!options.partialKey) s.truncate(trimmedLength(s.constData(), int(s.size())));
            if (options.caseInsensitive)
                for (char& ch : s)
                    ch = char(kFold.t[uchar(ch)]);
            c.text = s;
            c.isNull = false;
        }
        conds.push_back(std::move(c));
    }
    d->settle();
    d->ensureView();

    auto matches = [&](quint32 r) {
        const char* data = d->rec(r);
        for (const Cond& c : conds) {
            const FieldDef& def = d->layout.defs[size_t(c.f)];
            const FieldInfo& fi = d->layout.infos[size_t(c.f)];
            const char* p = data + fi.offset;
            switch (def.type) {
            case FieldType::Numeric:
            case FieldType::Float: {
                double v = 0;
                const Num n = parseNumber(p, fi.length, v);
                if (c.isNull) {
                    if (n != Num::Null) return false;
                } else if (!c.numOk || n != Num::Ok || v != c.num) {
                    return false;
                }
                break;
            }
            case FieldType::Logical: {
                const QVariant v = d->value(data, c.f);
                if (c.isNull ? v.isValid() : (!v.isValid() || v.toBool() != c.b)) return false;
                break;
            }
            case FieldType::Memo: {
                QByteArray m = d->memoBytes(data, c.f);
                if (options.caseInsensitive)
                    for (char& ch : m)
                        ch = char(kFold.t[uchar(ch)]);
                if (options.partialKey ? !m.startsWith(c.text) : m != c.text) return false;
                break;
            }
            case FieldType::Character:
            case FieldType::Date: {
                const int len = trimmedLength(p, fi.length);
                const int n = int(c.text.size());
                if (options.partialKey ? len < n : len != n) return false;
                if (options.caseInsensitive) {
                    for (int k = 0; k < n; ++k)
                        if (kFold.t[uchar(p[k])] != uchar(c.text[k])) return false;
                } else if (std::memcmp(p, c.text.constData(), size_t(n)) != 0) {
                    return false;
                }
                break;
            }
            }
        }
        return true;
    };

    quint32 found = 0;
    // A tag whose key starts with the first searched field narrows the search to one key range;
    // the first match in the current order is then picked among the candidates.
    int useTag = -1;
    const Cond& c0 = conds.front();
    const FieldDef& d0 = d->layout.defs[size_t(c0.f)];
    if (!options.caseInsensitive) {
        d->ensureIndexes();
        for (size_t i = 0; i < d->tags.size() && useTag < 0; ++i) {
            const Tag& t = d->tags[i];
            if (t.type == 'N' && t.numField == c0.f && c0.numOk && !c0.isNull) useTag = int(i);
            if (t.type == 'C' && d0.type == FieldType::Character && !t.parts.empty() &&
                t.parts[0].offset == d->layout.infos[size_t(c0.f)].offset &&
                t.parts[0].length == d->layout.infos[size_t(c0.f)].length)
                useTag = int(i);
        }
    }
    if (useTag >= 0) {
        d->buildTags(useTag);
        Tag& t = d->tags[size_t(useTag)];
        d->mergePending(t);
        d->completeOrder(t);
        d->cacheKeysIfWorthIt(t);
        Order::const_iterator lo, hi;
        if (t.type == 'N') {
            lo = std::lower_bound(t.order.begin(), t.order.end(), c0.num,
                                  [&](quint32 r, double v) { return t.numKey(r) < v; });
            hi = std::upper_bound(lo, t.order.end(), c0.num,
                                  [&](double v, quint32 r) { return v < t.numKey(r); });
        } else {
            const int w = t.parts[0].length;
            QByteArray probe = c0.text;
            if (probe.size() > w) probe.clear(); // longer than the field: no match possible
            const int plen = options.partialKey ? int(probe.size()) : w;
            if (!options.partialKey) probe = probe.leftJustified(w, ' ');
            char scratch[MaxCharKey + 8];
            auto cmp = [&](quint32 r) {
                return std::memcmp(t.keyBytes(r, scratch), probe.constData(), size_t(plen));
            };
            if (c0.text.size() > w) {
                lo = hi = t.order.end();
            } else {
                lo = std::lower_bound(t.order.begin(), t.order.end(), 0,
                                      [&](quint32 r, int) { return cmp(r) < 0; });
                hi = std::upper_bound(lo, t.order.end(), 0, [&](int, quint32 r) { return cmp(r) > 0; });
            }
        }
        const bool sameOrder = useTag == d->curTag;
        for (auto it = lo; it != hi; ++it) {
            const quint32 r = *it;
            if (!d->passes(r) || !matches(r)) continue;
            if (found == 0 || d->viewLess(r, found)) found = r;
            if (sameOrder) break;
        }
    } else {
        qint64 p;
        for (qint64 from = 0; d->findForward(from, p); from = p + 1) {
            const quint32 r = d->recAt(p);
            if (matches(r)) {
                found = r;
                break;
            }
        }
    }
    if (found == 0) return false;
    d->eof = d->bof = false;
    d->placeOn(found);
    d->checkInvariants();
    return true;
}

} // namespace tbl
