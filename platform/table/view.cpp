// The view and the cursor moves.
//
// The view is the records visible in the current order and filter. Without index and filter it is
// implicit (position = record number - 1, deleted records skipped while moving); with an index and
// no filter it is the tag's own order (deleted records skipped while moving); otherwise it is an
// order of its own (order.h) sorted like the current order, which a post changes in place. Once
// someone asks for rows while records are deleted, the first two become an order of their own too,
// so that a row is a position. The cursor's states are listed in table_impl.h.
#include "platform/table/table_impl.h"

#include <algorithm>

namespace tbl {

void Table::Impl::rebuildView() {
    view.clear();
    viewIsTag = false;
    ownView = false;
    if (!identity()) {
        std::vector<quint32> v;
        if (curTag >= 0) {
            Tag& t = tags[size_t(curTag)];
            mergePending(t);
            if (!filterActive()) {
                viewIsTag = true;
            } else {
                completeOrder(t);
                // The test runs in stored order, which reads the file front to back; the index
                // order then only looks up one byte per record.
                std::vector<char> pass(count);
                for (quint32 r = 1; r <= count; ++r)
                    pass[r - 1] = passes(r);
                v.reserve(t.order.size());
                for (quint32 r : t.order)
                    if (pass[r - 1]) v.push_back(r);
            }
        } else {
            for (quint32 r = 1; r <= count; ++r)
                if (passes(r)) v.push_back(r);
        }
        view.assign(v);
    }
    viewValid = true;
}

// The view as an order of its own, without the deleted records that the tag's order or the stored
// order holds, so that rows are positions.
void Table::Impl::materializeView() {
    std::vector<quint32> v;
    if (viewIsTag) {
        Tag& t = tags[size_t(curTag)];
        completeOrder(t);
        v.reserve(t.order.size());
        for (quint32 r : t.order)
            if (!deleted(r)) v.push_back(r);
    } else {
        v.reserve(count);
        for (quint32 r = 1; r <= count; ++r)
            if (!deleted(r)) v.push_back(r);
    }
    view.assign(v);
    viewIsTag = false;
    ownView = true;
    posKnown = false;
}

void Table::Impl::prepareRows() {
    ensureView();
    if (!storedView() && !viewIsTag) return;
    if (visibleCount() != qint64(storedView() ? count : tags[size_t(curTag)].orderSize())) materializeView();
}

qint64 Table::Impl::rowOfRecord(quint32 r) {
    if (r < 1 || r > count || !passes(r)) return -1;
    prepareRows();
    if (storedView()) return qint64(r) - 1;
    if (r == cur && posKnown && !offView) return pos;
    if (viewIsTag) {
        Tag& t = tags[size_t(curTag)];
        completeOrder(t);
        return t.order.position(r);
    }
    return view.position(r);
}

quint32 Table::Impl::recordAtRow(qint64 row) {
    prepareRows();
    if (row < 0 || row >= posCount()) return 0;
    return recAt(row);
}

void Table::Impl::ensureView() {
    if (viewValid) return;
    rebuildView();
    if (cur != 0) placeOn(cur); // the same record: no move is signalled
}

void Table::Impl::placeOn(quint32 r) {
    Q_ASSERT(r >= 1 && r <= count);
    if (storedView()) {
        setCurrent(r, qint64(r) - 1);
        return;
    }
    // The view holds exactly the records that pass, so membership needs no search. The move is
    // signalled last, so that whoever listens sees the cursor as it now stands.
    const bool in = passes(r);
    const bool moved = r != cur;
    cur = r;
    pos = 0;
    posKnown = false;
    offView = !in;
    if (moved) Q_EMIT q->recordMoved();
}

void Table::Impl::gotoFirst() {
    ensureView();
    qint64 p;
    if (findForward(0, p)) {
        bof = true;
        eof = false;
        setCurrent(recAt(p), p);
    } else {
        clearCurrent();
    }
}

qint64 Table::Impl::visibleCount() {
    ensureView();
    if (!storedView() && !viewIsTag) return qint64(view.size());
    if (deletedCount < 0) {
        deletedCount = 0;
        for (quint32 r = 1; r <= count; ++r)
            if (deleted(r)) ++deletedCount;
    }
    return qint64(count) - deletedCount;
}

// ============================================================================================
// Table: the filter

CompiledFilter Table::Impl::compiled(const QString& text) {
    for (auto it = compiledFilters.begin(); it != compiledFilters.end(); ++it) {
        if (it->first != text) continue;
        std::rotate(it, it + 1, compiledFilters.end()); // the newest is kept longest
        return compiledFilters.back().second;
    }
    CompiledFilter f = compileFilter(text, layout);
    if (compiledFilters.size() >= CompiledFiltersKept) compiledFilters.erase(compiledFilters.begin());
    compiledFilters.emplace_back(text, f);
    return f;
}

void Table::setFilter(const QString& text) {
    if (!d->open) {
        d->filterText = text;
        d->filter = CompiledFilter();
        return;
    }
    CompiledFilter f = d->compiled(text); // throws before anything changes
    if (d->filtered) d->settle();
    d->filterText = text;
    d->filter = std::move(f);
    if (d->filtered) {
        d->invalidateView();
        d->gotoFirst();
        Q_EMIT dataReset();
    }
}

QString Table::filter() const {
    return d->filterText;
}

void Table::setFiltered(bool on) {
    if (!d->open) {
        d->filtered = on;
        return;
    }
    d->settle();
    d->filtered = on;
    d->invalidateView();
    d->gotoFirst();
    Q_EMIT dataReset();
    d->checkInvariants();
}

bool Table::filtered() const {
    return d->filtered;
}

void Table::checkFilter(const QString& text) const {
    compileFilter(text, d->layout);
}

// ============================================================================================
// Table: moves and random access

void Table::first() {
    d->requireOpen();
    d->settle();
    d->gotoFirst();
}

void Table::last() {
    d->requireOpen();
    d->settle();
    d->ensureView();
    qint64 p;
    if (d->findBackward(d->posCount() - 1, p)) {
        d->eof = true;
        d->bof = false;
        d->setCurrent(d->recAt(p), p);
    } else {
        d->clearCurrent();
    }
}

void Table::next() {
    d->requireOpen();
    d->settle();
    d->ensureView();
    if (d->cur == 0) {
        d->eof = true;
        return;
    }
    qint64 p;
    const qint64 at = d->storedView() ? d->pos : d->position();
    if (d->findForward(d->offView ? at : at + 1, p)) {
        d->eof = d->bof = false;
        d->setCurrent(d->recAt(p), p);
    } else {
        d->eof = true;
    }
}

void Table::prior() {
    d->requireOpen();
    d->settle();
    d->ensureView();
    if (d->cur == 0) {
        d->bof = true;
        return;
    }
    qint64 p;
    if (d->findBackward((d->storedView() ? d->pos : d->position()) - 1, p)) {
        d->eof = d->bof = false;
        d->setCurrent(d->recAt(p), p);
    } else {
        d->bof = true;
    }
}

int Table::moveBy(int distance) {
    int moved = 0;
    if (distance > 0) {
        while (moved < distance) {
            next();
            if (d->eof) break;
            ++moved;
        }
    } else {
        while (moved > distance) {
            prior();
            if (d->bof) break;
            --moved;
        }
    }
    return moved;
}

bool Table::eof() const {
    return !d->open || d->eof;
}

bool Table::bof() const {
    return !d->open || d->bof;
}

bool Table::isEmpty() const {
    return recordCount() == 0;
}

int Table::recordCount() const {
    if (!d->open) return 0;
    return int(d->visibleCount());
}

Bookmark Table::bookmark() const {
    if (!d->open || d->state == State::Insert) return 0;
    return d->cur;
}

void Table::gotoBookmark(Bookmark b) {
    d->requireOpen();
    d->settle();
    if (b < 1 || b > d->count || d->deleted(b))
        throw TableError(
            QStringLiteral("Der Datensatz %1 der Tabelle %2 existiert nicht.").arg(b).arg(d->tableName()));
    d->ensureView();
    d->eof = d->bof = false;
    d->placeOn(b);
}

std::vector<Bookmark> Table::visibleRecords() const {
    std::vector<Bookmark> out;
    if (!d->open) return out;
    d->ensureView();
    // With no deleted record known, the order is the list as it stands: a grid over a large table
    // then opens without touching a single record.
    const bool keineGeloescht = d->deletedCount == 0;
    if (d->storedView()) {
        out.reserve(d->count);
        for (quint32 r = 1; r <= d->count; ++r)
            if (keineGeloescht || !d->deleted(r)) out.push_back(r);
        return out;
    }
    if (d->viewIsTag) {
        Tag& t = d->tags[size_t(d->curTag)];
        d->completeOrder(t);
        if (keineGeloescht) return t.order.toVector();
        out.reserve(t.order.size());
        for (quint32 r : t.order)
            if (!d->deleted(r)) out.push_back(r);
        return out;
    }
    return d->view.toVector();
}

int Table::count() const {
    if (!d->open) return 0;
    d->rowsWanted = true;
    return int(d->visibleCount());
}

int Table::rowOf(Bookmark b) const {
    if (!d->open) return -1;
    return int(d->rowOfRecord(b));
}

Bookmark Table::recordAt(int row) const {
    if (!d->open) return 0;
    return d->recordAtRow(row);
}

quint32 Table::physicalRecordCount() const {
    return d->open ? d->count : 0;
}

bool Table::isDeleted(Bookmark b) const {
    if (!d->open || b < 1 || b > d->count) return true;
    return d->deleted(b);
}

QVariant Table::recordValue(Bookmark b, int fieldIndex) const {
    d->requireOpen();
    if (fieldIndex < 0 || size_t(fieldIndex) >= d->layout.defs.size())
        throw TableError(QStringLiteral("Die Tabelle %1 hat kein Feld Nr. %2.")
                             .arg(d->tableName(), QString::number(fieldIndex + 1)));
    if (d->state == State::Edit && b == d->cur) return d->value(d->edit.buf.constData(), fieldIndex);
    if (b < 1 || b > d->count)
        throw TableError(
            QStringLiteral("Der Datensatz %1 der Tabelle %2 existiert nicht.").arg(b).arg(d->tableName()));
    return d->value(d->rec(b), fieldIndex);
}

} // namespace tbl
