#include "capture/sound_tool.h"

#include "platform/tone/tone.h"

#include <cmath>

namespace erfassung {

std::vector<std::int16_t> TonSamples(std::uint16_t frequenz, std::uint16_t amplitude, std::uint16_t dauer) {
    // The product is taken in 32 bits unsigned; 65535 ms * 44100 still fits.
    const std::uint32_t n32 =
        static_cast<std::uint32_t>(dauer) * static_cast<std::uint32_t>(Abtastrate) / 1000u;
    const std::int32_t n = static_cast<std::int32_t>(n32);
    std::vector<std::int16_t> samples(n32);
    // The sine runs in extended precision with this value of 2 pi; only the fade factor is a double.
    const long double zweiPi = 6.283185307179586477L;
    for (std::int32_t i = 0; i < n; ++i) {
        double a = amplitude;
        if (i < 200)
            a = static_cast<double>(static_cast<long double>(static_cast<std::int32_t>(amplitude) * i) /
                                    200.0L);
        // Checked after the fade-in and overriding it: a tone of at most 398 samples fades out early.
        if (i > n - 200)
            a = static_cast<double>(static_cast<long double>(static_cast<std::int32_t>(amplitude) * (n - i)) /
                                    200.0L);
        const long double phase =
            static_cast<long double>(frequenz) * zweiPi * static_cast<long double>(i) / 44100.0L;
        const long double v = std::sin(phase) * (320.0L * static_cast<long double>(a));
        // Round to nearest, a tie to the even neighbour (the default rounding mode).
        samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lrint(v));
    }
    return samples;
}

void TonAusgeben(std::uint16_t frequenz, std::uint16_t amplitude, std::uint16_t dauer) {
    const std::vector<std::int16_t> samples = TonSamples(frequenz, amplitude, dauer);
    port::SOUNDSETRATE(Abtastrate);
    port::SOUNDSETBYTES(2);
    port::SOUNDOUT(samples.data(), static_cast<std::int32_t>(samples.size()));
}

void TonAnstossen(port::Player& spieler, std::uint16_t frequenz, std::uint16_t amplitude,
                  std::uint16_t dauer) {
    // Every finish plays the same tone: its samples are made once.
    static std::vector<std::int16_t> samples;
    static std::uint64_t fuer = ~0ull;
    const std::uint64_t schluessel =
        (std::uint64_t{frequenz} << 32) | (std::uint64_t{amplitude} << 16) | dauer;
    if (schluessel != fuer) {
        samples = TonSamples(frequenz, amplitude, dauer);
        fuer = schluessel;
    }
    port::SOUNDSETRATE(Abtastrate);
    port::SOUNDSETBYTES(2);
    spieler.play(samples.data(), static_cast<std::int32_t>(samples.size()));
}

} // namespace erfassung
