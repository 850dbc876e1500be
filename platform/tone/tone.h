#pragma once
// The three sound calls the capture station's tone generator relies on, played through ALSA:
// the rate and the sample width of the next output, and a blocking output of one mono buffer.
// Knows nothing of what is played.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace port {

// Sets the sample rate of the next SOUNDOUT; returns the previous rate. Rates <= 0 are ignored.
std::int32_t SOUNDSETRATE(std::int32_t rate);
// Sets the bytes per sample of the next SOUNDOUT: 1 (unsigned 8 bit) or 2 (signed 16 bit, low byte
// first). Returns the setting now in force; any other value leaves it unchanged.
std::int32_t SOUNDSETBYTES(std::int32_t bytes);
// Plays `samples` mono samples from buffer at the set rate and width and returns only when the
// device has played them, so the caller may free the buffer at once. A count <= 0 plays nothing.
// Failures go to the error handler, then the call returns; nothing is thrown. A device that takes
// no sample for two seconds has stalled: the tone is given up and that is reported too.
void SOUNDOUT(const void* buffer, std::int32_t samples);

// The ALSA device the calls play on; "default" unless set. "null" discards the samples,
// "file:'/path',raw" writes them to a file (both serve tests on machines without a sound card).
void setDevice(const std::string& name);
std::string device();

// Where SOUNDOUT reports a failure (a German text with ALSA's reason). Without a handler failures
// are dropped: libasound's own messages on stderr are always silenced.
using ErrorHandler = std::function<void(const std::string& message)>;
void setErrorHandler(ErrorHandler handler);

// Opens the device for playback and closes it again: whether a tone can be played at all.
// *reason gets the German text of the failure.
bool deviceAvailable(std::string* reason = nullptr);

// Plays buffers one after the other on a thread of its own, which alone opens the sound device:
// play() queues a copy of the samples and returns at once, so the caller's thread never waits for
// the sound. Failures go to the error handler, called on the player's thread.
class Player {
public:
    Player();
    // Drops the queued buffers, cuts the one playing short and returns once the thread has ended:
    // afterwards nothing of the player runs, also when the device had stalled.
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Queues `samples` mono samples from buffer with the rate, width and device set now. The
    // queue holds a few tones; more are dropped (a confirmation that would come seconds late).
    void play(const void* buffer, std::int32_t samples);
    // Waits until the queue is empty and nothing plays; false after timeoutMs.
    bool waitIdle(int timeoutMs);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Test hook: called on the playing thread just before a buffer goes to the device (nullptr: none).
void setBeforePlay(std::function<void()> hook);
// Test hook: while on, every device takes no samples, as a sound card whose clock has stopped.
void setStalled(bool on);

} // namespace port
