// The finish tone's samples, at fixed places and in their shape, and the bytes that reach the sound
// device.
#include "capture/sound_tool.h"
#include "platform/tone/tone.h"

#include "tests/common/testutil.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Samples worked out by hand from the tone's definition (fade factor i/200 in, (n-i)/200 out, the
// fade-out winning where both apply; 320 x factor x sin(2 pi f i / 44100), to the nearest), at the
// places where a fault would show: the ramps' ends, the full amplitude, the last sample.
struct Fall {
    std::uint16_t frequenz, amplitude, dauer;
    std::size_t anzahl;
    std::vector<std::pair<std::size_t, std::int16_t>> werte;
};

TEST(Ton, SamplesAtTheirPlaces) {
    const Fall faelle[] = {
        // The finish tone: ramp up to 199, full from 200 to 2005, ramp down after.
        {1000,
         100,
         50,
         2205,
         {{0, 0},
          {1, 23},
          {2, 90},
          {100, 15903},
          {199, -2492},
          {200, -7010},
          {201, -11372},
          {1000, -28579},
          {2005, 7010},
          {2006, 2492},
          {2100, -11427},
          {2204, -23}}},
        // 396 samples: from 197 on the fade-out (99.5 at 197) wins over the fade-in (98.5).
        {1000,
         100,
         9,
         396,
         {{1, 23},
          {150, 13940},
          {195, 14726},
          {197, 6531},
          {198, 2030},
          {199, -2467},
          {200, -6869},
          {300, -14525},
          {395, -43}}},
        {3000, 37, 10, 441, {{1, 25}, {7, 62}, {240, 10497}, {440, -25}}},
        {65535, 100, 20, 882, {{1, 14}, {2, -56}, {3, 125}, {500, 5444}, {881, 156}}},
        {440, 102, 1000, 44100, {{0, 0}, {25, 4080}, {5000, -21335}, {44099, -10}}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(::testing::Message()
                     << f.frequenz << " Hz, amplitude " << f.amplitude << ", " << f.dauer << " ms");
        const auto s = erfassung::TonSamples(f.frequenz, f.amplitude, f.dauer);
        ASSERT_EQ(s.size(), f.anzahl);
        for (const auto& [i, wert] : f.werte)
            EXPECT_EQ(s[i], wert) << "sample " << i;
    }
}

TEST(Ton, FinishToneShape) {
    const auto s = erfassung::TonSamples(1000, 100, 50);
    ASSERT_EQ(s.size(), 2205u);
    EXPECT_EQ(s[0], 0);
    int spitze = 0;
    for (std::size_t i = 200; i <= 2005; ++i) {
        const long double v =
            32000.0L * sinl(2.0L * 3.14159265358979323846264338327950288L * 1000.0L * i / 44100.0L);
        EXPECT_LE(std::fabs(static_cast<long double>(s[i]) - v), 0.5L) << i;
        spitze = std::max(spitze, std::abs(static_cast<int>(s[i])));
    }
    EXPECT_LE(spitze, 32000);
    EXPECT_GE(spitze, 31990);
    // The last sample fades with 1/200.
    const long double letzt =
        160.0L * sinl(2.0L * 3.14159265358979323846264338327950288L * 1000.0L * 2204 / 44100.0L);
    EXPECT_LE(std::fabs(static_cast<long double>(s[2204]) - letzt), 0.5001L);
    EXPECT_EQ(erfassung::TonSamples(1000, 100, 50), s) << "the same call gives the same samples";
    EXPECT_TRUE(erfassung::TonSamples(1000, 100, 0).empty());
}

TEST(Ton, PlaysTheSamplesLittleEndianThroughTheSoundCalls) {
    QTemporaryDir dir;
    const QString pfad = dir.filePath(QStringLiteral("ton.raw"));
    port::setDevice("file:'" + pfad.toStdString() + "',raw");
    std::string fehler;
    port::setErrorHandler([&fehler](const std::string& m) { fehler = m; });
    port::SOUNDSETRATE(8000);
    port::SOUNDSETBYTES(1);
    erfassung::TonAusgeben(1000, 100, 50);
    port::setErrorHandler(nullptr);
    port::setDevice("default");
    EXPECT_EQ(fehler, "");
    EXPECT_EQ(port::SOUNDSETRATE(44100), 44100) << "the tone sets its own rate";
    EXPECT_EQ(port::SOUNDSETBYTES(0), 2) << "and its own sample width";

    const QByteArray b = testutil::dateiInhalt(pfad);
    const auto s = erfassung::TonSamples(1000, 100, 50);
    ASSERT_GE(b.size(), 2 * 2205);
    for (int i = 0; i < 2205; ++i) {
        const int wert = static_cast<std::int16_t>(static_cast<unsigned char>(b[2 * i]) |
                                                   (static_cast<unsigned char>(b[2 * i + 1]) << 8));
        ASSERT_EQ(wert, s[static_cast<std::size_t>(i)]) << i;
    }
}

} // namespace
