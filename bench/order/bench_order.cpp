// The order of a tag: chunks of several sizes against the flat vector that it replaced, at 100,000
// and 1,000,000 records. A move is what a post that changes a key does to one record; position and
// record-at-position are what a grid asks; building and walking are what opening in index order
// does.
//   build/bin/bench_order [--benchmark_filter=...]
#include "platform/table/order.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

std::vector<quint32> aufsteigend(size_t n) {
    std::vector<quint32> v(n);
    std::iota(v.begin(), v.end(), 1u);
    return v;
}

// range(0): records; range(1): largest chunk, 0 for the flat vector.
void BM_Move(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    std::mt19937 rng(1);
    if (state.range(1) == 0) {
        std::vector<quint32> v = aufsteigend(n);
        for (auto _ : state) {
            const size_t from = rng() % n, to = rng() % n;
            if (from < to)
                std::rotate(v.begin() + long(from), v.begin() + long(from) + 1, v.begin() + long(to) + 1);
            else
                std::rotate(v.begin() + long(to), v.begin() + long(from), v.begin() + long(from) + 1);
            benchmark::DoNotOptimize(v.data());
        }
        return;
    }
    tbl::Order o(size_t(state.range(1)));
    o.assign(aufsteigend(n));
    for (auto _ : state) {
        const size_t from = rng() % n, to = rng() % n;
        o.erase(from);
        o.insert(to, quint32(from + 1));
    }
}

// The position of a record: the flat vector searched by key (here the value), the order by its map.
void BM_Position(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    std::mt19937 rng(2);
    const std::vector<quint32> v = aufsteigend(n);
    if (state.range(1) == 0) {
        for (auto _ : state)
            benchmark::DoNotOptimize(std::lower_bound(v.begin(), v.end(), quint32(rng() % n + 1)) -
                                     v.begin());
        return;
    }
    tbl::Order o(size_t(state.range(1)));
    o.assign(v);
    benchmark::DoNotOptimize(o.position(1)); // the map, made once
    for (auto _ : state)
        benchmark::DoNotOptimize(o.position(quint32(rng() % n + 1)));
}

void BM_At(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    std::mt19937 rng(3);
    const std::vector<quint32> v = aufsteigend(n);
    if (state.range(1) == 0) {
        for (auto _ : state)
            benchmark::DoNotOptimize(v[rng() % n]);
        return;
    }
    tbl::Order o(size_t(state.range(1)));
    o.assign(v);
    for (auto _ : state)
        benchmark::DoNotOptimize(o[rng() % n]);
}

// A whole walk in order, after many moves (chunks no longer as built).
void BM_Iterate(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    std::mt19937 rng(4);
    const std::vector<quint32> v = aufsteigend(n);
    tbl::Order o(state.range(1) == 0 ? 2048 : size_t(state.range(1)));
    o.assign(v);
    for (size_t i = 0; i < n / 10; ++i)
        o.insert(rng() % o.size(), quint32(n + i + 1));
    for (auto _ : state) {
        quint64 sum = 0;
        if (state.range(1) == 0)
            for (quint32 r : v)
                sum += r;
        else
            for (quint32 r : o)
                sum += r;
        benchmark::DoNotOptimize(sum);
    }
}

// Opening in index order: the order handed over as the .MDX's leaves gave it.
void BM_Build(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    const std::vector<quint32> v = aufsteigend(n);
    for (auto _ : state) {
        if (state.range(1) == 0) {
            std::vector<quint32> kopie = v;
            benchmark::DoNotOptimize(kopie.data());
        } else {
            tbl::Order o(size_t(state.range(1)));
            o.assign(v);
            benchmark::DoNotOptimize(o.size());
        }
    }
}

// The records 1..n in key order and the key of each by record number, of a shuffled table.
struct GeschuettelteSchluessel {
    std::vector<quint32> recs;
    std::vector<double> keys;
    GeschuettelteSchluessel(size_t n, std::mt19937& rng) : recs(aufsteigend(n)), keys(n + 1) {
        std::shuffle(recs.begin(), recs.end(), rng);
        for (size_t i = 0; i < n; ++i)
            keys[recs[i]] = double(i);
    }
};

// A search by key, as locate and the tag searches do: the order holds the records in key order,
// the keys lie by record number (a shuffled table). Through the order's iterators with
// std::lower_bound, and through the order's own partitionPoint.
void BM_SearchByKey(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    std::mt19937 rng(5);
    GeschuettelteSchluessel g(n, rng);
    const std::vector<quint32>& recs = g.recs;
    const std::vector<double>& keys = g.keys;
    const auto vorKey = [&](quint32 r, double k) { return keys[r] < k; };
    if (state.range(1) == 0) {
        for (auto _ : state)
            benchmark::DoNotOptimize(std::lower_bound(recs.begin(), recs.end(), double(rng() % n), vorKey));
        return;
    }
    tbl::Order o(size_t(state.range(1)));
    o.assign(recs);
    for (auto _ : state)
        benchmark::DoNotOptimize(std::lower_bound(o.begin(), o.end(), double(rng() % n), vorKey));
}

void BM_PartitionPoint(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    std::mt19937 rng(5);
    GeschuettelteSchluessel g(n, rng);
    const std::vector<quint32>& recs = g.recs;
    const std::vector<double>& keys = g.keys;
    tbl::Order o(state.range(1) == 0 ? 2048 : size_t(state.range(1)));
    o.assign(recs);
    for (auto _ : state) {
        const double k = double(rng() % n);
        benchmark::DoNotOptimize(o.partitionPoint([&](quint32 r) { return keys[r] < k; }));
    }
}

void groessen(benchmark::internal::Benchmark* b) {
    for (int n : {100000, 1000000})
        for (int chunk : {0, 512, 1024, 2048, 4096})
            b->Args({n, chunk});
}

} // namespace

BENCHMARK(BM_Move)->Apply(groessen)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Position)->Apply(groessen)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_At)->Apply(groessen)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Iterate)->Apply(groessen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchByKey)->Apply(groessen)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_PartitionPoint)->Apply(groessen)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Build)->Apply(groessen)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
