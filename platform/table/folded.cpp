// The folded keys of a character tag (FoldedKeys in table_impl.h): made on demand, kept by posts.
#include "platform/table/table_impl.h"

#include <algorithm>

namespace tbl {

void foldedKeyOf(const Tag& t, quint32 r, int len, char* out) {
    char scratch[MaxCharKey + 8];
    std::memcpy(out, t.keyBytes(r, scratch), size_t(len));
    foldBytes(out, size_t(len));
}

FoldedKeys& Table::Impl::foldedKeys(Tag& t) {
    if (foldedKeysReady(t)) return *t.folded;
    t.folded.reset(); // what it held goes before the new copy is made
    auto f = std::make_unique<FoldedKeys>();
    f->len = std::min(t.parts[0].length, FoldedKeys::MaxLen);
    f->records = count;
    f->generation = t.order.generation();
    f->keys.resize(size_t(count) * size_t(f->len));
    for (quint32 r = 1; r <= count; ++r)
        foldedKeyOf(t, r, f->len, f->key(r));
    // The tag's own order is mostly the folded one already: names are written in one letter case
    // scheme, and only where two differ at the same place do the orders part. So its ascending runs
    // are merged, which costs one pass when they are few and O(n log n) at worst.
    std::vector<quint32> records;
    if (!t.reader && t.pending.empty() && t.order.size() == count) {
        records = t.order.toVector();
    } else {
        records.resize(count);
        for (quint32 r = 1; r <= count; ++r)
            records[r - 1] = r;
    }
    const FoldedKeys& fk = *f;
    auto less = [&fk](quint32 a, quint32 b) { return fk.less(a, b); };
    std::vector<size_t> runs{0};
    for (size_t i = 1; i < records.size(); ++i)
        if (less(records[i], records[i - 1])) runs.push_back(i);
    runs.push_back(records.size());
    std::vector<quint32> merged(runs.size() > 2 ? records.size() : 0);
    while (runs.size() > 2) {
        std::vector<size_t> ends{0};
        for (size_t j = 0; j + 1 < runs.size(); j += 2) {
            const auto at = [&](std::vector<quint32>& v, size_t i) { return v.begin() + std::ptrdiff_t(i); };
            if (j + 2 < runs.size()) {
                std::merge(at(records, runs[j]), at(records, runs[j + 1]), at(records, runs[j + 1]),
                           at(records, runs[j + 2]), at(merged, runs[j]), less);
                ends.push_back(runs[j + 2]);
            } else { // the last run has no partner this time
                std::copy(at(records, runs[j]), at(records, runs[j + 1]), at(merged, runs[j]));
                ends.push_back(runs[j + 1]);
            }
        }
        records.swap(merged);
        runs = std::move(ends);
    }
    f->order.assign(records);
    t.folded = std::move(f);
    return *t.folded;
}

void Table::Impl::keepFolded(Tag& t, quint32 r, bool inserted) {
    FoldedKeys* f = t.folded.get();
    if (!f) return;
    // Made anew, or records that no post of this table brought: made again when next wanted.
    if (f->generation != t.order.generation() || (inserted ? f->records + 1 != r : r > f->records)) {
        t.folded.reset();
        return;
    }
    char k[MaxCharKey + 8];
    foldedKeyOf(t, r, f->len, k);
    auto less = [f](quint32 a, quint32 b) { return f->less(a, b); };
    if (inserted) {
        f->keys.insert(f->keys.end(), k, k + f->len);
        f->records = r;
        f->order.insert(f->order.lowerBound(r, less), r);
        return;
    }
    if (std::memcmp(f->key(r), k, size_t(f->len)) == 0) return; // another part of the key changed
    f->order.erase(f->order.lowerBound(r, less));               // found by its old key, still in keys
    std::memcpy(f->key(r), k, size_t(f->len));
    f->order.insert(f->order.lowerBound(r, less), r);
}

} // namespace tbl
