// Editing and posting: the edit buffer, writing a record, and keeping the tags and the view in step.
//
// Order of writes for a post: the .MDX fingerprint voided (first write of a session only), memo
// blocks, the .DBT header's next free block, the header date, the record (for an append together
// with the end-of-file marker), and only then the record count in the .DBF header. A write that
// fails leaves the record pending in the buffer, the count never ahead of the records, and the
// in-memory tags as they were; post() can be called again.
#include "platform/table/table_impl.h"

#include <cerrno>
#include <unistd.h>

namespace tbl {

void Table::Impl::settle() {
    if (state == State::Edit || state == State::Insert) {
        runUpdateHandlers();
        if (edit.modified)
            post();
        else
            q->cancel();
    }
}

void Table::Impl::touchHeaderDate() {
    aboutToWrite();
    if (dateWritten) return;
    uchar d[3];
    putHeaderDate(d);
    pwriteAll(io, fd, d, 3, 1, path);
    dateWritten = true;
}

void Table::Impl::writeHeaderCount(quint32 n) {
    uchar c[4];
    put32(c, n);
    pwriteAll(io, fd, c, 4, 4, path);
}

void Table::Impl::post() {
    requireWritable();
    if (state != State::Edit && state != State::Insert)
        throw TableError(QStringLiteral("Die Tabelle %1 ist nicht im Bearbeitungsmodus.").arg(tableName()));
    runUpdateHandlers();
    if (q->beforePost) q->beforePost(*q);
    buildTags(-1);
    aboutToWrite();
    const bool inserting = state == State::Insert;
    QByteArray& record = edit.buf; // written in place: memo references and the deletion flag
    // Memos first: the record must never point at text that is not on disk yet.
    for (const auto& [f, textBytes] : edit.memoEdits) {
        char* ref = record.data() + layout.infos[size_t(f)].offset;
        if (textBytes.isEmpty()) {
            std::memset(ref, ' ', 10);
        } else {
            const quint32 block = memo.append(textBytes);
            char tmp[16];
            formatInteger(block, 10, 0, tmp);
            std::memcpy(ref, tmp, 10);
        }
    }
    record[0] = ' ';
    const quint32 r = inserting ? count + 1 : cur;
    const off_t at = off_t(layout.headerLen) + off_t(r - 1) * off_t(layout.recLen);
    // Which fields differ from the record on disk: tags of untouched fields need no work.
    std::bitset<MaxFields + 1> changed;
    if (!inserting) {
        const char* old = rec(r);
        for (size_t f = 0; f < layout.infos.size(); ++f) {
            const FieldInfo& fi = layout.infos[f];
            if (std::memcmp(old + fi.offset, record.constData() + fi.offset, size_t(fi.length)) != 0)
                changed.set(f);
        }
    }
    const IndexPlan plan = planIndexUpdate(r, inserting, changed);
    // A change outside the key fields leaves the key hash as it is. The old record's share is
    // taken now and the hash changed only once the record is written: a failed write leaves it.
    const bool hashMoves = trust.keyHashKnown && plan.keyFieldsChanged;
    const quint64 oldShare = hashMoves && !inserting ? recordKeyHash(r, rec(r)) : 0;
    touchHeaderDate();
    if (inserting) {
        ensureMapped(size_t(at) + layout.recLen + 1);
        const QByteArray withEnd = record + '\x1A';
        pwriteAll(io, fd, withEnd.constData(), size_t(withEnd.size()), at, path);
        if (useHeap) std::memcpy(heap.data() + at, record.constData(), layout.recLen);
        writeHeaderCount(r);
        count = r;
    } else {
        pwriteAll(io, fd, record.constData(), layout.recLen, at, path);
        if (useHeap) std::memcpy(heap.data() + at, record.constData(), layout.recLen);
    }
    if (hashMoves) trust.keyHash = trust.keyHash - oldShare + recordKeyHash(r, rec(r));
    edit.buf.clear();
    edit.memoEdits.clear();
    edit.modified = false;
    updateIndexesAfterPost(r, inserting, plan);
    setState(State::Browse);
    eof = bof = false;
    const int oldRow = rowsAnnounced() ? int(plan.oldRow) : Table::RowUnknown;
    const int newRow = rowsAnnounced() ? int(rowOfRecord(r)) : Table::RowUnknown;
    Q_EMIT q->recordPosted(r, inserting, oldRow, newRow);
    if (q->afterPost) q->afterPost(*q);
}

Table::Impl::IndexPlan Table::Impl::planIndexUpdate(quint32 r, bool inserted,
                                                    const std::bitset<MaxFields + 1>& changed) {
    IndexPlan plan;
    plan.oldPos.fill(IndexPlan::Unchanged);
    plan.keyFieldsChanged = inserted;
    if (rowsAnnounced()) {
        prepareRows();
        plan.oldRow = inserted ? -1 : rowOfRecord(r);
    }
    if (inserted) return plan;
    const char* old = rec(r);
    const char* now = edit.buf.constData();
    for (size_t i = 0; i < tags.size(); ++i) {
        Tag& t = tags[i];
        if (std::none_of(t.fields.begin(), t.fields.end(), [&](int f) { return changed.test(size_t(f)); }))
            continue;
        plan.keyFieldsChanged = true;
        char a[MaxCharKey + 8], b[MaxCharKey + 8];
        double x = 0, y = 0;
        keyOf(t, old, a, x);
        keyOf(t, now, b, y);
        if (t.type == 'N' ? x == y : std::memcmp(a, b, size_t(t.keyLen)) == 0) continue;
        if (t.isPending(r)) {
            plan.oldPos[i] = IndexPlan::Pending;
            continue;
        }
        completeOrder(t);
        cacheKeysIfWorthIt(t);
        // Where the record stands comes from the order's map of records to chunks: a search by key
        // would read a record far away at each of its steps, which at a million records misses
        // the caches at every one.
        plan.oldPos[i] = t.order.position(r);
        Q_ASSERT(plan.oldPos[i] >= 0 && t.order[size_t(plan.oldPos[i])] == r);
    }
    // The position in the view, while the current order still sees the old key.
    if (!storedView() && viewValid && !offView && cur == r &&
        (filterActive() || (curTag >= 0 && plan.oldPos[size_t(curTag)] != IndexPlan::Unchanged)))
        plan.oldViewPos = position();
    return plan;
}

// Keeps every tag, the view and the cursor in step with record r after it was written. A record
// that changes its place is taken out of an order and put in again: O(log n) with the chunks of
// Order, where a flat order would move every record in between.
void Table::Impl::updateIndexesAfterPost(quint32 r, bool inserted, const IndexPlan& plan) {
    const char* now = rec(r);
    char keyBuf[MaxCharKey + 8];
    char* const key = keyBuf;
    // The current tag's order is the view: a new record goes into it at once, the other tags take
    // it in with their next merge.
    const bool intoTagView = inserted && viewValid && viewIsTag;
    qint64 tagViewPos = -1; // the record's position in the current tag, when it was put there anew
    for (size_t i = 0; i < tags.size(); ++i) {
        Tag& t = tags[i];
        double num = 0;
        auto less = [&t](quint32 a, quint32 b) { return t.less(a, b); };
        if (inserted) {
            if (t.hasKeys) {
                keyOf(t, now, key, num);
                if (t.type == 'N')
                    t.nkeys.push_back(num);
                else
                    t.ckeys.insert(t.ckeys.end(), key, key + t.keyLen);
            }
            keepFolded(t, r, true);
            mdxDirty = true;
            if (intoTagView && int(i) == curTag) {
                completeOrder(t);
                mergePending(t);
                // A damaged order sorted again from the records holds those the .MDX held, as the
                // tree would have: the new record goes in here all the same.
                Q_ASSERT(t.order.size() + 1 == count && t.pending.empty());
                const size_t np = t.order.lowerBound(r, less);
                t.order.insert(np, r);
                tagViewPos = qint64(np);
            } else {
                t.pending.push_back(r);
            }
            continue;
        }
        const qint64 op = plan.oldPos[i];
        if (op == IndexPlan::Unchanged) continue;
        mdxDirty = true;
        if (t.hasKeys) {
            keyOf(t, now, key, num);
            if (t.type == 'N')
                t.nkeys[r - 1] = num;
            else
                std::memcpy(t.ckeys.data() + size_t(r - 1) * size_t(t.keyLen), key, size_t(t.keyLen));
        }
        keepFolded(t, r, false);
        if (op == IndexPlan::Pending) continue; // not in order yet: the new key is all it needs
        const size_t o = size_t(op);
        size_t np = o;
        if ((o > 0 && less(r, t.order[o - 1])) || (o + 1 < t.order.size() && less(t.order[o + 1], r))) {
            t.order.erase(o);
            np = t.order.lowerBound(r, less);
            t.order.insert(np, r);
        }
        if (int(i) == curTag) tagViewPos = qint64(np);
    }
    // The view.
    if (!viewValid) {
        placeOn(r);
        return;
    }
    if (storedView()) {
        setCurrent(r, qint64(r) - 1);
        return;
    }
    const qint64 oldViewPos = plan.oldViewPos;
    if (viewIsTag) { // the tag's order is the view: it has moved the record already
        if (tagViewPos >= 0) setCurrent(r, tagViewPos);
        return;
    }
    if (!inserted && !offView && oldViewPos < 0)
        return; // neither its key in this order nor the filter changed
    auto less = [&](quint32 a, quint32 b) { return viewLess(a, b); };
    if (oldViewPos >= 0 && passes(r)) {
        // Still visible: taken out and put in at its new place when it left its neighbours' order.
        const size_t o = size_t(oldViewPos);
        size_t np = o;
        if ((o > 0 && less(r, view[o - 1])) || (o + 1 < view.size() && less(view[o + 1], r))) {
            view.erase(o);
            np = view.lowerBound(r, less);
            view.insert(np, r);
        }
        setCurrent(r, qint64(np));
        return;
    }
    if (oldViewPos >= 0) view.erase(size_t(oldViewPos));
    const size_t p = view.lowerBound(r, less);
    if (passes(r)) {
        view.insert(p, r);
        setCurrent(r, qint64(p));
    } else {
        // The record left the view: it stays current, and next() goes on with its successor.
        setCurrent(r, oldViewPos >= 0 ? oldViewPos : qint64(p));
        offView = true;
    }
}

// The cursor's invariants (table_impl.h) and the orders' structure. Compiled into debug builds and
// into those that define QUORVEL_TABLE_INVARIANTS (the sanitizer build and the fuzz targets), where
// a broken invariant ends the program. The checks over all records run at every call on small
// tables and, on large ones, once their cost has been matched by the calls since the last time.
void Table::Impl::checkInvariants() {
#if defined(QUORVEL_TABLE_INVARIANTS) || !defined(NDEBUG)
    const auto must = [](bool ok, const char* what) {
        if (!ok) qFatal("Table invariant broken: %s", what);
    };
    if (!open) {
        must(cur == 0, "a closed table has a current record");
        return;
    }
    must(cur <= count, "the current record lies beyond the table");
    if (viewValid && cur != 0 && !offView && state != State::Insert && posKnown) {
        must(pos >= 0 && pos < posCount(), "the cursor's position lies outside the view");
        must(recAt(pos) == cur, "the cursor's position does not hold the current record");
    }
    if (state == State::Edit || state == State::Insert)
        must(quint32(edit.buf.size()) == layout.recLen, "the edit buffer is not one record long");
    for (const Tag& t : tags)
        must(!t.built || t.orderSize() + t.pending.size() == count, "a tag does not hold every record");

    constexpr quint64 Small = 256;
    const quint64 cost = quint64(count) * (tags.size() + 1);
    invariantBudget += 64;
    if (count > Small && invariantBudget < cost) return;
    invariantBudget = 0;
    for (const Tag& t : tags) {
        if (!t.built || t.reader) continue;
        must(t.order.consistent(), "a tag's order is damaged");
        if (!t.hasKeys) continue; // comparing would read the records, and count as reads
        for (size_t k = 1; k < t.order.size(); ++k)
            must(t.less(t.order[k - 1], t.order[k]), "a tag's order is not sorted");
        const FoldedKeys* f = t.folded.get();
        if (!f || f->generation != t.order.generation() || f->records != count)
            continue; // made anew when wanted
        must(f->order.consistent() && f->order.size() == count, "a tag's folded order is damaged");
        for (size_t k = 1; k < f->order.size(); ++k)
            must(f->less(f->order[k - 1], f->order[k]), "a tag's folded order is not sorted");
        char folded[MaxCharKey + 8];
        for (quint32 r = 1; r <= count; ++r) {
            foldedKeyOf(t, r, f->len, folded);
            must(std::memcmp(folded, f->key(r), size_t(f->len)) == 0, "a folded key is not its record's");
        }
    }
    if (viewValid && !storedView() && !viewIsTag) {
        must(view.consistent(), "the view's order is damaged");
        const bool keys = curTag < 0 || tags[size_t(curTag)].hasKeys;
        quint32 passing = 0;
        for (quint32 r = 1; r <= count; ++r)
            passing += passes(r);
        must(view.size() == passing, "the view does not hold exactly the visible records");
        for (size_t k = 0; k < view.size(); ++k) {
            must(passes(view[k]), "the view holds a record that is not visible");
            if (keys && k > 0) must(viewLess(view[k - 1], view[k]), "the view is not sorted");
        }
    }
#endif
}

// ============================================================================================
// Table: editing

void Table::edit() {
    d->requireWritable();
    if (d->state == State::Edit || d->state == State::Insert) return;
    if (d->cur == 0) {
        d->ensureView();
        if (d->cur == 0) { // an empty view: editing means adding, so an empty grid takes typing
            append();
            return;
        }
    }
    d->edit.buf = QByteArray(d->rec(d->cur), d->layout.recLen);
    d->edit.memoEdits.clear();
    d->edit.modified = false;
    d->setState(State::Edit);
}

void Table::append() {
    d->requireWritable();
    d->settle();
    d->ensureView();
    d->edit.savedCur = d->cur;
    d->edit.savedPos = d->pos;
    d->edit.savedPosKnown = d->posKnown;
    d->edit.savedOffView = d->offView;
    d->edit.buf = QByteArray(int(d->layout.recLen), ' ');
    d->edit.memoEdits.clear();
    d->setState(State::Insert);
    if (onNewRecord) {
        try {
            onNewRecord(*this);
        } catch (...) {
            cancel();
            throw;
        }
    }
    d->edit.modified = false; // defaults of the hook alone do not make the record worth saving
}

void Table::insert() {
    append();
}

void Table::post() {
    d->post();
    d->checkInvariants();
}

void Table::cancel() {
    if (d->state != State::Edit && d->state != State::Insert) return;
    const bool inserting = d->state == State::Insert;
    d->edit.buf.clear();
    d->edit.memoEdits.clear();
    d->edit.modified = false;
    if (inserting) {
        d->cur = d->edit.savedCur;
        d->pos = d->edit.savedPos;
        d->posKnown = d->edit.savedPosKnown;
        d->offView = d->edit.savedOffView;
    }
    d->setState(State::Browse);
    Q_EMIT recordMoved();
}

void Table::deleteRecord() {
    d->requireWritable();
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    if (d->state == State::Edit) cancel();
    d->ensureView();
    if (d->cur == 0)
        throw TableError(
            QStringLiteral("Die Tabelle %1 hat keinen aktuellen Datensatz.").arg(d->tableName()));
    const quint32 r = d->cur;
    // Rows are wanted: the view becomes an order of its own (once), which loses the record here,
    // so that rows stay positions.
    if (d->rowsAnnounced() && (d->storedView() || d->viewIsTag)) d->materializeView();
    const int oldRow = d->rowsAnnounced() ? int(d->rowOfRecord(r)) : RowUnknown;
    d->touchHeaderDate();
    if (d->trust.keyHashKnown) d->trust.keyHash -= d->recordKeyHash(r, d->rec(r));
    const char flag = '*';
    const off_t at = off_t(d->layout.headerLen) + off_t(r - 1) * off_t(d->layout.recLen);
    pwriteAll(d->io, d->fd, &flag, 1, at, d->path);
    if (d->useHeap) d->heap[size_t(at)] = flag;
    if (d->trust.keyHashKnown) d->trust.keyHash += d->recordKeyHash(r, d->rec(r));
    if (d->deletedCount >= 0) ++d->deletedCount;
    // The cursor goes on to the following record, or back to the one before at the end.
    qint64 p;
    if (d->storedView()) {
        if (d->findForward(qint64(r), p)) {
            d->eof = d->bof = false;
            d->setCurrent(d->recAt(p), p);
        } else if (d->findBackward(qint64(r) - 2, p)) {
            d->eof = true;
            d->bof = false;
            d->setCurrent(d->recAt(p), p);
        } else {
            d->clearCurrent();
        }
    } else if (d->viewIsTag) { // the record stays in the tag's order, and is skipped from now on
        const qint64 at2 = d->position();
        if (d->findForward(at2 + 1, p)) {
            d->eof = d->bof = false;
            d->setCurrent(d->recAt(p), p);
        } else if (d->findBackward(at2 - 1, p)) {
            d->eof = true;
            d->bof = false;
            d->setCurrent(d->recAt(p), p);
        } else {
            d->clearCurrent();
        }
    } else {
        qint64 at2 = d->position();
        if (!d->offView) d->view.erase(size_t(at2));
        if (at2 < qint64(d->view.size())) {
            d->eof = d->bof = false;
            d->setCurrent(d->view[size_t(at2)], at2);
        } else if (!d->view.empty()) {
            d->eof = true;
            d->bof = false;
            d->setCurrent(d->view.back(), qint64(d->view.size()) - 1);
        } else {
            d->clearCurrent();
        }
    }
    Q_EMIT recordDeleted(r, oldRow);
    Q_EMIT recordMoved();
    d->checkInvariants();
}

void Table::emptyTable() {
    d->requireExclusive();
    if (d->state == State::Edit || d->state == State::Insert) cancel();
    d->ensureIndexes();
    for (Tag& t : d->tags) {
        t.built = true;
        t.mdxOrder = {};
        t.reader.reset();
        t.partial = {};
        t.seen = {};
    }
    d->touchHeaderDate();
    // The count goes first, so that it is never ahead of the records.
    d->writeHeaderCount(0);
    d->count = 0;
    d->trust.keyHash = 0;
    if (d->io.ftruncate(d->fd, off_t(d->layout.headerLen)) != 0) {
        const int err = errno; // before the table's name is made, which may change it
        throw TableError(QStringLiteral("Die Tabelle %1 kann nicht geleert werden: %2")
                             .arg(d->tableName(), sysError(err)));
    }
    const char eofMark = '\x1A';
    pwriteAll(d->io, d->fd, &eofMark, 1, off_t(d->layout.headerLen), d->path);
    if (d->useHeap) d->heap.resize(d->layout.headerLen);
    if (d->memo.isOpen()) d->memo.empty();
    for (Tag& t : d->tags) {
        t.order.clear();
        t.pending.clear();
        t.ckeys.clear();
        t.nkeys.clear();
        t.hasKeys = true;
    }
    d->deletedCount = 0;
    d->clearCurrent(); // before anything looks at the old current record, which is gone
    d->invalidateView();
    d->writeMdx();
    d->gotoFirst();
    Q_EMIT dataReset();
}

int Table::addUpdateHandler(std::function<void()> handler) {
    const int id = d->nextUpdateHandler++;
    d->updateHandlers.emplace_back(id, std::move(handler));
    return id;
}

void Table::removeUpdateHandler(int id) {
    auto& h = d->updateHandlers;
    h.erase(std::remove_if(h.begin(), h.end(), [id](const auto& e) { return e.first == id; }), h.end());
}

void Table::checkBrowseMode() {
    if (d->open) d->settle();
}

bool Table::modified() const {
    return d->edit.modified;
}

} // namespace tbl
