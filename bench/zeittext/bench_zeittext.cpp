// ZeitAusText over 100k time texts, side by side with the literal step loop (format, compare,
// step; up to 1200 times) that it replaces, and with the floor: a bare read that checks each text's
// shape and ranges ("hh:nn:ss:zzz", the point variant too) and computes its day fraction, as a
// plain hand-written parser would. ZeitAusText and the step loop give the same doubles (see the
// tests).
#include "database/zeittext.h"

#include <QRandomGenerator>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

constexpr int Anzahl = 100000;

// Finish times spread over a race afternoon, every one with milliseconds, as the capture station
// writes them.
const QStringList& zeiten() {
    static const QStringList liste = [] {
        QStringList l;
        QRandomGenerator rng(1234);
        for (int i = 0; i < Anzahl; ++i) {
            const double ms = 13 * 3600000.0 + rng.bounded(5 * 3600000);
            l.append(zeit::ZeitText(ms / 86400000.0));
        }
        return l;
    }();
    return liste;
}

void BM_ZeitAusText(benchmark::State& state) {
    const QStringList& l = zeiten();
    for (auto _ : state) {
        double summe = 0;
        for (const QString& t : l)
            summe += zeit::ZeitAusText(t);
        benchmark::DoNotOptimize(summe);
    }
    state.SetItemsProcessed(state.iterations() * l.size());
}

void BM_ZeitAusTextSchrittschleife(benchmark::State& state) {
    const QStringList& l = zeiten();
    for (auto _ : state) {
        double summe = 0;
        for (const QString& t : l)
            summe += zeit::ZeitAusTextReferenz(t, true);
        benchmark::DoNotOptimize(summe);
    }
    state.SetItemsProcessed(state.iterations() * l.size());
}

// The bare read: digits where digits belong, the separators, hours below 24, minutes and seconds
// below 60; a text that fails counts as invalid (none here).
double blossLesen(const QString& t, bool& gueltig) {
    gueltig = false;
    if (t.size() != 12) return 0;
    const QChar* c = t.constData();
    auto ziffern = [c](int von, int anzahl, int& wert) {
        wert = 0;
        for (int i = von; i < von + anzahl; ++i) {
            const char16_t z = c[i].unicode();
            if (z < u'0' || z > u'9') return false;
            wert = wert * 10 + int(z - u'0');
        }
        return true;
    };
    if (c[2] != zeit::Trenner || c[5] != zeit::Trenner || (c[8] != zeit::Trenner && c[8] != u'.')) return 0;
    int h = 0, m = 0, s = 0, ms = 0;
    if (!ziffern(0, 2, h) || !ziffern(3, 2, m) || !ziffern(6, 2, s) || !ziffern(9, 3, ms)) return 0;
    if (h > 23 || m > 59 || s > 59) return 0;
    gueltig = true;
    return double(((h * 60 + m) * 60 + s) * 1000 + ms) / 86400000.0;
}

void BM_BlossesLesenMitPruefung(benchmark::State& state) {
    const QStringList& l = zeiten();
    int ungueltig = 0;
    for (auto _ : state) {
        double summe = 0;
        ungueltig = 0;
        for (const QString& t : l) {
            bool gueltig = false;
            summe += blossLesen(t, gueltig);
            ungueltig += gueltig ? 0 : 1;
        }
        benchmark::DoNotOptimize(summe);
    }
    if (ungueltig != 0) state.SkipWithError("the bare read refused a valid text");
    state.SetItemsProcessed(state.iterations() * l.size());
}

} // namespace

BENCHMARK(BM_ZeitAusText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZeitAusTextSchrittschleife)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlossesLesenMitPruefung)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
