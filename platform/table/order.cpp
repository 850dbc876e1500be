#include "platform/table/order.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tbl {

namespace {
// The offset of record in p[0, n), n when it is not there. A record's chunk comes from the map, so
// finding it is a scan of one chunk: sixteen entries a step where the processor compares four at
// once, which at a chunk of 2,048 beats a binary search by key (that reads a record far away at
// every step).
std::size_t offsetIn(const quint32* p, std::size_t n, quint32 record) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i want = _mm_set1_epi32(int(record));
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), want);
        const __m128i b = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 4)), want);
        const __m128i c = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8)), want);
        const __m128i d =
            _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 12)), want);
        const int mask =
            _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))));
        if (mask != 0) break; // it is among these sixteen: the scalar loop finds which
    }
#endif
    for (; i < n; ++i)
        if (p[i] == record) return i;
    return n;
}

// Adds delta (1 or -1 as unsigned) to each of p[0, n): the starts of the chunks after a change.
// These are n / maxChunk integers, a thousand at a million records, and one change of a key
// touches them twice; the processor adds four at once.
void addToEach(quint32* p, std::size_t n, quint32 delta) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i d = _mm_set1_epi32(int(delta));
    for (; i + 8 <= n; i += 8) {
        __m128i* a = reinterpret_cast<__m128i*>(p + i);
        __m128i* b = reinterpret_cast<__m128i*>(p + i + 4);
        _mm_storeu_si128(a, _mm_add_epi32(_mm_loadu_si128(a), d));
        _mm_storeu_si128(b, _mm_add_epi32(_mm_loadu_si128(b), d));
    }
#endif
    for (; i < n; ++i)
        p[i] += delta;
}

quint64 nextGeneration() {
    static std::atomic<quint64> last{0};
    return ++last;
}
} // namespace

Order::Order(std::size_t maxChunk)
    : m_max(std::max<std::size_t>(maxChunk, 4)), m_generation(nextGeneration()) {}

Order::Order(const Order& other)
    : m_max(other.m_max), m_generation(other.m_generation), m_size(other.m_size), m_chunks(other.m_chunks),
      m_starts(other.m_starts), m_ids(other.m_ids), m_index(other.m_index), m_freeIds(other.m_freeIds),
      m_mapped(other.m_mapped), m_where(other.m_where) {}

Order& Order::operator=(const Order& other) {
    if (this != &other) *this = Order(other);
    return *this;
}

void Order::clear() {
    m_generation = nextGeneration();
    m_size = 0;
    m_chunks.clear();
    m_starts.assign(1, 0);
    m_ids.clear();
    m_index.clear();
    m_freeIds.clear();
    m_mapped = false;
    m_where = {};
    m_hint = 0;
}

void Order::assign(const std::vector<quint32>& records) {
    clear();
    const std::size_t fill = std::max<std::size_t>(m_max / 2, 1);
    const std::size_t n = records.size();
    m_chunks.reserve(n / fill + 1);
    m_starts.reserve(n / fill + 2);
    for (std::size_t i = 0; i < n; i += fill) {
        const std::size_t e = std::min(n, i + fill);
        // No room reserved: a built order takes no more memory than the vector it came from.
        m_chunks.emplace_back(records.begin() + std::ptrdiff_t(i), records.begin() + std::ptrdiff_t(e));
        m_starts.push_back(quint32(e));
        m_ids.push_back(quint32(m_ids.size()));
        m_index.push_back(quint32(m_index.size()));
    }
    m_size = n;
}

quint32 Order::at(std::size_t pos) const {
    if (pos >= m_size) throw std::out_of_range("Order::at");
    return (*this)[pos];
}

std::size_t Order::findChunk(std::size_t pos) const {
    // The last chunk that starts at or before pos. Chunks are about equally full (exactly so when
    // built from a vector), so the chunk at the same fraction of all is the first guess, and a few
    // steps from there mostly find it; every step of a binary search by position lands here.
    const std::size_t m = m_chunks.size();
    std::size_t c = std::min(m - 1, std::size_t(quint64(pos) * m / std::max<std::size_t>(m_size, 1)));
    for (int step = 0; step < 4; ++step) {
        if (m_starts[c] > pos)
            --c;
        else if (m_starts[c + 1] <= pos)
            ++c;
        else
            return c;
    }
    // Far off: a search without branches over all starts.
    const quint32* base = m_starts.data();
    std::size_t n = m;
    while (n > 1) {
        const std::size_t half = n / 2;
        base = base[half] <= pos ? base + half : base;
        n -= half;
    }
    return std::size_t(base - m_starts.data());
}

std::size_t Order::chunkForInsert(std::size_t pos) const {
    if (pos >= m_size) return m_chunks.size() - 1;
    return chunkOf(pos);
}

quint32 Order::newId() {
    if (!m_freeIds.empty()) {
        const quint32 id = m_freeIds.back();
        m_freeIds.pop_back();
        return id;
    }
    m_index.push_back(0);
    return quint32(m_index.size() - 1);
}

void Order::renumberFrom(std::size_t c) {
    for (std::size_t k = c; k < m_chunks.size(); ++k)
        m_index[m_ids[k]] = quint32(k);
}

void Order::mapChunk(std::size_t c) const {
    const quint32 tag = m_ids[c] + 1;
    for (quint32 r : m_chunks[c]) {
        // The vector grows its room by itself; only what it holds is zeroed and so resident.
        if (r >= m_where.size()) m_where.resize(std::size_t(r) + 1, 0);
        m_where[r] = tag;
    }
}

void Order::buildMap() const {
    quint32 top = 0;
    for (const auto& ch : m_chunks)
        for (quint32 r : ch)
            top = std::max(top, r);
    m_where.assign(std::size_t(top) + 1, 0);
    for (std::size_t c = 0; c < m_chunks.size(); ++c)
        mapChunk(c);
    m_mapped = true;
}

qint64 Order::position(quint32 record) const {
    if (!m_mapped) buildMap();
    if (record >= m_where.size() || m_where[record] == 0) return -1;
    const std::size_t c = m_index[m_where[record] - 1];
    const std::vector<quint32>& ch = m_chunks[c];
    const std::size_t off = offsetIn(ch.data(), ch.size(), record);
    if (off == ch.size()) return -1; // cannot happen while the map is kept
    return qint64(m_starts[c]) + qint64(off);
}

void Order::insert(std::size_t pos, quint32 record) {
    if (pos > m_size) throw std::out_of_range("Order::insert");
    if (m_chunks.empty()) {
        m_chunks.emplace_back();
        m_starts.push_back(0);
        const quint32 id = newId();
        m_ids.push_back(id);
        m_index[id] = 0;
    }
    const std::size_t c = chunkForInsert(pos);
    std::vector<quint32>& ch = m_chunks[c];
    ch.insert(ch.begin() + std::ptrdiff_t(pos - m_starts[c]), record);
    addToEach(m_starts.data() + c + 1, m_starts.size() - c - 1, 1);
    ++m_size;
    if (m_mapped) {
        if (record >= m_where.size()) m_where.resize(std::size_t(record) + 1, 0);
        m_where[record] = m_ids[c] + 1;
    }
    if (ch.size() > m_max) split(c);
}

void Order::split(std::size_t c) {
    std::vector<quint32>& ch = m_chunks[c];
    const std::size_t half = ch.size() / 2;
    std::vector<quint32> tail(ch.begin() + std::ptrdiff_t(half), ch.end());
    ch.resize(half);
    m_chunks.insert(m_chunks.begin() + std::ptrdiff_t(c + 1), std::move(tail));
    m_starts.insert(m_starts.begin() + std::ptrdiff_t(c + 1), m_starts[c] + quint32(half));
    const quint32 id = newId();
    m_ids.insert(m_ids.begin() + std::ptrdiff_t(c + 1), id);
    renumberFrom(c + 1);
    if (m_mapped) mapChunk(c + 1);
}

void Order::removeChunk(std::size_t c) {
    m_freeIds.push_back(m_ids[c]);
    m_chunks.erase(m_chunks.begin() + std::ptrdiff_t(c));
    m_starts.erase(m_starts.begin() + std::ptrdiff_t(c));
    m_ids.erase(m_ids.begin() + std::ptrdiff_t(c));
    renumberFrom(c);
    m_hint = 0;
}

// Chunks from and into are neighbours; from is emptied into into and removed.
void Order::mergeInto(std::size_t from, std::size_t into) {
    std::vector<quint32>& src = m_chunks[from];
    std::vector<quint32>& dst = m_chunks[into];
    if (into < from) {
        dst.insert(dst.end(), src.begin(), src.end());
    } else {
        dst.insert(dst.begin(), src.begin(), src.end());
        m_starts[into] = m_starts[from];
    }
    if (m_mapped) {
        const quint32 tag = m_ids[into] + 1;
        for (quint32 r : src)
            m_where[r] = tag;
    }
    src.clear();
    removeChunk(from);
}

void Order::erase(std::size_t pos) {
    if (pos >= m_size) throw std::out_of_range("Order::erase");
    const std::size_t c = chunkOf(pos);
    std::vector<quint32>& ch = m_chunks[c];
    const auto it = ch.begin() + std::ptrdiff_t(pos - m_starts[c]);
    if (m_mapped) m_where[*it] = 0;
    ch.erase(it);
    addToEach(m_starts.data() + c + 1, m_starts.size() - c - 1, quint32(-1));
    --m_size;
    if (ch.empty()) {
        removeChunk(c);
        return;
    }
    // A small chunk joins a neighbour that has room, so that the chunks never grow in number
    // beyond about 4 n / maxChunk.
    if (ch.size() < m_max / 4) {
        if (c + 1 < m_chunks.size() && m_chunks[c + 1].size() + ch.size() <= m_max)
            mergeInto(c, c + 1);
        else if (c > 0 && m_chunks[c - 1].size() + ch.size() <= m_max)
            mergeInto(c, c - 1);
    }
}

void Order::move(std::size_t from, std::size_t to) {
    if (from >= m_size || to >= m_size) throw std::out_of_range("Order::move");
    if (from == to) return;
    const std::size_t c = chunkOf(from);
    if (to >= m_starts[c] && to < m_starts[c + 1]) { // within one chunk: one rotate of its part
        const auto b = m_chunks[c].begin();
        const auto f = std::ptrdiff_t(from - m_starts[c]), t = std::ptrdiff_t(to - m_starts[c]);
        if (f < t)
            std::rotate(b + f, b + f + 1, b + t + 1);
        else
            std::rotate(b + t, b + f, b + f + 1);
        return;
    }
    const quint32 r = (*this)[from];
    erase(from);
    insert(to, r);
}

std::vector<quint32> Order::toVector() const {
    std::vector<quint32> out;
    out.reserve(m_size);
    for (const auto& ch : m_chunks)
        out.insert(out.end(), ch.begin(), ch.end());
    return out;
}

bool Order::consistent() const {
    if (m_starts.size() != m_chunks.size() + 1 || m_ids.size() != m_chunks.size() || m_starts[0] != 0)
        return false;
    std::size_t n = 0;
    for (std::size_t c = 0; c < m_chunks.size(); ++c) {
        if (m_chunks[c].empty() || m_chunks[c].size() > m_max) return false;
        if (m_starts[c] != n) return false;
        if (m_index[m_ids[c]] != c) return false;
        n += m_chunks[c].size();
        if (m_mapped)
            for (quint32 r : m_chunks[c])
                if (r >= m_where.size() || m_where[r] != m_ids[c] + 1) return false;
    }
    if (m_starts.back() != n || n != m_size) return false;
    if (m_mapped) {
        std::size_t mapped = 0;
        for (quint32 w : m_where)
            mapped += w != 0;
        if (mapped != n) return false; // a record twice, or one left in the map
    }
    return true;
}

Order::const_iterator::const_iterator(const Order* o, std::size_t pos) : m_o(o), m_pos(pos) {
    if (pos >= o->m_size) {
        enter(o->m_chunks.size(), 0);
        return;
    }
    const std::size_t c = o->chunkOf(pos);
    enter(c, pos - o->m_starts[c]);
}

} // namespace tbl
