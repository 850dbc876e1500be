#pragma once
// The order of a tag or a view: a sequence of record numbers in which one record is put in, taken
// out or moved at a time, without moving the others.
//
// The records lie in chunks of at most maxChunk() entries, each a vector of its own; starts[c] is
// the number of records before chunk c. A record at a position is a binary search over the chunk
// starts; a change touches one chunk (a memmove of at most maxChunk() entries) and the starts of
// the chunks after it, which are n / maxChunk() integers. So every single change costs
// O(maxChunk + n / maxChunk), with n up to a few million a few hundred nanoseconds, and walking
// the order is walking a few large vectors.
//
// Where a record stands (position()) comes from a map record -> chunk, made the first time it is
// asked for and kept up from then on; orders that are only searched by key never pay for it.
//
// Built from a sorted vector in O(n) with chunks filled to half, so that the first changes split
// nothing. Not thread-safe: reading keeps a hint of the last chunk read, so that walking by
// position costs no search.
#include <QtGlobal>

#include <cstddef>
#include <iterator>
#include <vector>

namespace tbl {

class Order {
public:
    static constexpr std::size_t DefaultMaxChunk = 2048;

    explicit Order(std::size_t maxChunk = DefaultMaxChunk);
    Order(const Order& other);
    Order& operator=(const Order& other);
    Order(Order&&) noexcept = default;
    Order& operator=(Order&&) noexcept = default;

    void assign(const std::vector<quint32>& records);
    template <class It> void assign(It first, It last) { assign(std::vector<quint32>(first, last)); }
    void clear();

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::size_t maxChunk() const { return m_max; }
    // Changes when the order is made anew (assign, clear), never with a single change: what is
    // kept in step with the order's changes (a tag's folded keys) knows by it that it missed one.
    // Unique over the process; a copy has its original's.
    quint64 generation() const { return m_generation; }

    // The record at pos (pos < size()).
    quint32 operator[](std::size_t pos) const {
        const std::size_t c = chunkOf(pos);
        return m_chunks[c][pos - m_starts[c]];
    }
    quint32 at(std::size_t pos) const; // std::out_of_range past the end
    quint32 front() const { return m_chunks.front().front(); }
    quint32 back() const { return m_chunks.back().back(); }

    // Where record stands, -1 when it is not in the order.
    qint64 position(quint32 record) const;
    bool contains(quint32 record) const { return position(record) >= 0; }

    void insert(std::size_t pos, quint32 record); // pos <= size()
    void push_back(quint32 record) { insert(m_size, record); }
    void erase(std::size_t pos); // pos < size()
    // Takes the record at from out and puts it in so that it stands at to afterwards.
    void move(std::size_t from, std::size_t to);

    // The first position p whose record r has !less(r, value), as std::lower_bound over the order;
    // less(a, b) compares two records.
    template <class Less> std::size_t lowerBound(quint32 value, Less less) const {
        return partitionPoint([&](quint32 r) { return less(r, value); });
    }
    // The first position whose record fails pred, where pred holds for a prefix of the order.
    template <class Pred> std::size_t partitionPoint(Pred pred) const {
        return partitionPoint(0, m_size, pred);
    }
    // The same within [lo, hi) (lo <= hi <= size()), where pred holds for a prefix of the range:
    // first the chunk, by the last record of each chunk the range touches, then within that chunk,
    // so that no probe pays for a search of the chunk starts.
    template <class Pred> std::size_t partitionPoint(std::size_t lo, std::size_t hi, Pred pred) const {
        if (lo >= hi) return lo;
        const std::size_t first = chunkOf(lo), last = chunkOf(hi - 1);
        std::size_t a = first, b = last; // the chunk is in [a, b]: the last one needs no probe
        while (a < b) {
            const std::size_t mid = (a + b) / 2;
            if (pred(m_chunks[mid].back()))
                a = mid + 1;
            else
                b = mid;
        }
        const std::vector<quint32>& ch = m_chunks[a];
        std::size_t x = a == first ? lo - m_starts[a] : 0;
        std::size_t y = a == last ? hi - m_starts[a] : ch.size();
        while (x < y) {
            const std::size_t mid = (x + y) / 2;
            if (pred(ch[mid]))
                x = mid + 1;
            else
                y = mid;
        }
        return m_starts[a] + x;
    }

    std::vector<quint32> toVector() const;

    // A random-access iterator, so that std::lower_bound and friends work; stepping by one is as
    // cheap as in a vector, a jump costs a search of the chunk starts. Any change of the order
    // invalidates its iterators, as with a vector.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = quint32;
        using difference_type = std::ptrdiff_t;
        using pointer = const quint32*;
        using reference = const quint32&;

        const_iterator() = default;
        reference operator*() const { return *m_p; }
        reference operator[](difference_type n) const { return *(*this + n); }
        const_iterator& operator++() {
            ++m_pos;
            if (++m_p == m_end) enter(m_c + 1, 0);
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator t = *this;
            ++*this;
            return t;
        }
        const_iterator& operator--() {
            --m_pos;
            if (m_c < m_o->m_chunks.size() && m_p != m_o->m_chunks[m_c].data())
                --m_p;
            else
                enter(m_c - 1, m_o->m_chunks[m_c - 1].size() - 1);
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator t = *this;
            --*this;
            return t;
        }
        const_iterator& operator+=(difference_type n) {
            const std::size_t p = std::size_t(difference_type(m_pos) + n);
            // The last steps of a binary search stay within one chunk: no search of the starts.
            if (m_c < m_o->m_chunks.size() && p >= m_o->m_starts[m_c] && p < m_o->m_starts[m_c + 1]) {
                m_p += difference_type(p) - difference_type(m_pos);
                m_pos = p;
                return *this;
            }
            *this = const_iterator(m_o, p);
            return *this;
        }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return difference_type(a.m_pos) - difference_type(b.m_pos);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.m_pos == b.m_pos;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.m_pos <=> b.m_pos;
        }
        std::size_t position() const { return m_pos; }

    private:
        friend class Order;
        const_iterator(const Order* o, std::size_t pos);
        // Onto chunk c at offset off; past the last chunk, the end.
        void enter(std::size_t c, std::size_t off) {
            m_c = c;
            if (c < m_o->m_chunks.size()) {
                const std::vector<quint32>& ch = m_o->m_chunks[c];
                m_p = ch.data() + off;
                m_end = ch.data() + ch.size();
            } else {
                m_p = m_end = nullptr;
            }
        }
        const Order* m_o = nullptr;
        std::size_t m_pos = 0;
        std::size_t m_c = 0;
        const quint32* m_p = nullptr;
        const quint32* m_end = nullptr;
    };
    using iterator = const_iterator;

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_size); }

    // Checks the structure against itself (chunk sizes and starts, the map); O(n). For the
    // engine's invariant checks and the tests.
    bool consistent() const;

private:
    std::size_t chunkOf(std::size_t pos) const {
        const std::size_t h = m_hint;
        if (h < m_chunks.size() && pos >= m_starts[h] && pos < m_starts[h + 1]) return h;
        if (h + 1 < m_chunks.size() && pos >= m_starts[h + 1] && pos < m_starts[h + 2]) return m_hint = h + 1;
        return m_hint = findChunk(pos);
    }
    std::size_t findChunk(std::size_t pos) const;
    // The chunk and offset where pos goes in (pos == size() is the end of the last chunk).
    std::size_t chunkForInsert(std::size_t pos) const;
    void split(std::size_t c);
    void removeChunk(std::size_t c);
    void mergeInto(std::size_t from, std::size_t into);
    void renumberFrom(std::size_t c); // m_index of the chunks from c on
    quint32 newId();
    void buildMap() const;
    void mapChunk(std::size_t c) const;

    std::size_t m_max;
    quint64 m_generation;
    std::size_t m_size = 0;
    std::vector<std::vector<quint32>> m_chunks;
    std::vector<quint32> m_starts{0}; // one more than chunks: the last is m_size
    // Chunks have ids that stay while chunks come and go before them: the map holds ids.
    std::vector<quint32> m_ids;   // chunk -> id
    std::vector<quint32> m_index; // id -> chunk
    std::vector<quint32> m_freeIds;
    mutable bool m_mapped = false;
    mutable std::vector<quint32> m_where; // record -> id + 1, 0 = not in the order
    mutable std::size_t m_hint = 0;
};

} // namespace tbl
