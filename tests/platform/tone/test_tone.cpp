// The sound calls on ALSA's "null" and "file" devices (these machines have no sound card) and on a
// device that does not exist.
#include "platform/tone/tone.h"
#include "tests/common/testutil.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Restores the library's settings after every test: they are process-wide.
class ToneTest : public ::testing::Test {
protected:
    void SetUp() override {
        port::setErrorHandler([this](const std::string& m) { errors.push_back(m); });
        port::SOUNDSETRATE(44100);
        port::SOUNDSETBYTES(2);
    }
    void TearDown() override {
        port::setStalled(false);
        port::setBeforePlay(nullptr);
        port::setErrorHandler(nullptr);
        port::setDevice("default");
    }
    std::vector<std::string> errors;
};

std::vector<qint16> ramp(int n) {
    std::vector<qint16> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<qint16>((i * 37) % 65536 - 32768);
    return v;
}

TEST_F(ToneTest, SettingsReturnPreviousRateAndNewWidth) {
    EXPECT_EQ(port::SOUNDSETRATE(22050), 44100);
    EXPECT_EQ(port::SOUNDSETRATE(44100), 22050);
    EXPECT_EQ(port::SOUNDSETRATE(0), 44100) << "a rate of 0 is ignored";
    EXPECT_EQ(port::SOUNDSETBYTES(1), 1);
    EXPECT_EQ(port::SOUNDSETBYTES(3), 1) << "an unknown width keeps the setting";
    EXPECT_EQ(port::SOUNDSETBYTES(2), 2);
}

TEST_F(ToneTest, FileDeviceReceivesTheExactSamples) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ton.raw"));
    port::setDevice("file:'" + path.toStdString() + "',raw");
    const auto samples = ramp(2205);
    port::SOUNDOUT(samples.data(), static_cast<std::int32_t>(samples.size()));
    EXPECT_TRUE(errors.empty()) << errors.front();

    const QByteArray bytes = testutil::dateiInhalt(path);
    // The file plugin writes whole periods; the buffer must be there byte for byte, in front.
    ASSERT_GE(bytes.size(), 2 * 2205);
    for (int i = 0; i < 2205; ++i) {
        const auto lo = static_cast<unsigned char>(bytes[2 * i]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
        ASSERT_EQ(static_cast<qint16>(lo | (hi << 8)), samples[static_cast<std::size_t>(i)])
            << "sample " << i;
    }
    for (int i = 2 * 2205; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], 0) << "only silence may follow the samples";
}

TEST_F(ToneTest, NullDevicePlaysWithoutError) {
    port::setDevice("null");
    std::string reason;
    EXPECT_TRUE(port::deviceAvailable(&reason)) << reason;
    const auto samples = ramp(2205);
    port::SOUNDOUT(samples.data(), 2205);
    port::SOUNDOUT(samples.data(), 2205);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ToneTest, MissingDeviceIsReportedAndReturns) {
    port::setDevice("hw:97,0");
    std::string reason;
    EXPECT_FALSE(port::deviceAvailable(&reason));
    EXPECT_NE(reason.find("Tonausgabeger"), std::string::npos) << reason;
    const auto samples = ramp(100);
    port::SOUNDOUT(samples.data(), 100);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("kann nicht ge"), std::string::npos) << errors[0];
}

TEST_F(ToneTest, ZeroSamplesPlayNothingEvenWithoutDevice) {
    port::setDevice("hw:97,0");
    const qint16 one = 0;
    port::SOUNDOUT(&one, 0);
    EXPECT_TRUE(errors.empty());
}

// A sound card whose clock has stopped takes no samples. Closing the station while a tone waits on
// it must end the player at once and leave no thread behind that could call into a window or into
// the library's globals after they are gone.
TEST_F(ToneTest, PlayerOnAStalledDeviceEndsItsThreadWhenDestroyed) {
    port::setDevice("null");
    std::atomic<int> spieler{0}; // the playing thread, once it plays
    port::setBeforePlay([&] { spieler = testutil::threadKennung(); });
    port::setStalled(true);
    QElapsedTimer dauer;
    {
        port::Player player;
        const auto samples = ramp(4410);
        player.play(samples.data(), 4410);
        for (int i = 0; i < 1000 && spieler == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_NE(spieler.load(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // well inside the wait
        dauer.start();
    }
    EXPECT_LT(dauer.elapsed(), 500) << "the destructor waited for the stalled device";
    EXPECT_TRUE(testutil::threadBeendet(spieler)) << "the player's thread outlived the player";
    EXPECT_TRUE(errors.empty()) << "ending the player is no failure: " << errors.front();
}

// A device that stalls while nobody ends the player: the tone is given up after two seconds and
// reported, and the player plays the next tone once the device works again.
TEST_F(ToneTest, StalledDeviceIsGivenUpAndReported) {
    port::setDevice("null");
    port::setStalled(true);
    port::Player player;
    const auto samples = ramp(441);
    player.play(samples.data(), 441);
    ASSERT_TRUE(player.waitIdle(5000)) << "the stall was not bounded";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("antwortet nicht"), std::string::npos) << errors[0];
    port::setStalled(false);
    player.play(samples.data(), 441);
    ASSERT_TRUE(player.waitIdle(2000));
    EXPECT_EQ(errors.size(), 1u);
}

} // namespace
