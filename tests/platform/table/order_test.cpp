// The chunked order against a plain vector: random inserts, removals and moves with chunks small
// enough that they split, merge and vanish all the time, and every question asked of both.
#include "platform/table/order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

using tbl::Order;

namespace {

void gleich(const Order& o, const std::vector<quint32>& v) {
    ASSERT_TRUE(o.consistent());
    ASSERT_EQ(o.size(), v.size());
    ASSERT_EQ(o.toVector(), v);
    ASSERT_EQ(std::vector<quint32>(o.begin(), o.end()), v);
    for (size_t i = 0; i < v.size(); ++i) {
        ASSERT_EQ(o[i], v[i]) << i;
        ASSERT_EQ(o.position(v[i]), qint64(i)) << v[i];
    }
}

} // namespace

TEST(Order, FollowsAVectorThroughRandomChanges) {
    for (const size_t chunk : {4, 7, 64}) {
        SCOPED_TRACE(chunk);
        std::mt19937 rng{unsigned(chunk)};
        std::vector<quint32> v(300);
        std::iota(v.begin(), v.end(), 1u);
        std::shuffle(v.begin(), v.end(), rng);
        Order o(chunk);
        o.assign(v);
        (void)o.position(v[0]); // from here on the map is kept up with every change
        quint32 next = 301;
        for (int step = 0; step < 3000; ++step) {
            const auto pick = [&](size_t n) { return size_t(rng() % n); };
            switch (rng() % 4) {
            case 0: {
                const size_t p = pick(v.size() + 1);
                v.insert(v.begin() + std::ptrdiff_t(p), next);
                o.insert(p, next++);
                break;
            }
            case 1:
                if (!v.empty()) {
                    const size_t p = pick(v.size());
                    v.erase(v.begin() + std::ptrdiff_t(p));
                    o.erase(p);
                }
                break;
            default:
                if (!v.empty()) {
                    const size_t from = pick(v.size()), to = pick(v.size());
                    const quint32 r = v[from];
                    v.erase(v.begin() + std::ptrdiff_t(from));
                    v.insert(v.begin() + std::ptrdiff_t(to), r);
                    o.move(from, to);
                }
            }
            if (step % 97 == 0) gleich(o, v);
        }
        gleich(o, v);
        // Emptied to the last record and filled again.
        while (!v.empty()) {
            v.erase(v.begin());
            o.erase(0);
        }
        gleich(o, v);
        EXPECT_EQ(o.position(5), -1);
        o.push_back(5);
        v.push_back(5);
        gleich(o, v);
    }
}

TEST(Order, SearchesLikeTheStandardAlgorithms) {
    std::vector<quint32> v;
    for (quint32 i = 1; i <= 1000; ++i)
        v.push_back(i * 2);
    Order o(16);
    o.assign(v);
    const auto less = [](quint32 a, quint32 b) { return a < b; };
    for (quint32 x : {0u, 1u, 2u, 3u, 999u, 1000u, 1999u, 2000u, 2001u}) {
        const size_t want = size_t(std::lower_bound(v.begin(), v.end(), x) - v.begin());
        EXPECT_EQ(o.lowerBound(x, less), want) << x;
        EXPECT_EQ(size_t(std::lower_bound(o.begin(), o.end(), x) - o.begin()), want) << x;
        EXPECT_EQ(size_t(std::upper_bound(o.begin(), o.end(), x) - o.begin()),
                  size_t(std::upper_bound(v.begin(), v.end(), x) - v.begin()))
            << x;
    }
    EXPECT_EQ(Order().lowerBound(7, less), 0u);
    // Within a part of the order: ranges that begin and end inside a chunk, on its edges, in one
    // chunk and across many, empty ones, and values before, inside and after the range.
    for (size_t lo : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(500), size_t(1000)})
        for (size_t hi : {size_t(0), size_t(8), size_t(9), size_t(15), size_t(16), size_t(17), size_t(999),
                          size_t(1000)}) {
            if (hi < lo) continue;
            for (quint32 x : {0u, 3u, 16u, 17u, 18u, 1000u, 1001u, 2000u, 2001u}) {
                const auto below = [x](quint32 r) { return r < x; };
                const size_t want = size_t(std::partition_point(v.begin() + std::ptrdiff_t(lo),
                                                                v.begin() + std::ptrdiff_t(hi), below) -
                                           v.begin());
                EXPECT_EQ(o.partitionPoint(lo, hi, below), want) << lo << ".." << hi << " " << x;
            }
        }
    EXPECT_THROW(o.at(1000), std::out_of_range);
    EXPECT_EQ(o.at(999), 2000u);
    // Walking backwards from the end crosses every chunk boundary.
    std::vector<quint32> rueckwaerts;
    for (auto it = o.end(); it != o.begin();)
        rueckwaerts.push_back(*--it);
    EXPECT_TRUE(std::equal(rueckwaerts.begin(), rueckwaerts.end(), v.rbegin()));
    // A copy is a copy.
    Order kopie = o;
    kopie.erase(0);
    EXPECT_EQ(o.size(), 1000u);
    EXPECT_EQ(kopie[0], 4u);
    EXPECT_TRUE(kopie.consistent());
}
