#include "platform/tone/tone.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace port {
namespace {

// The settings are set on the caller's thread and read on the player's thread: the mutex keeps
// them whole.
std::mutex g_mutex;
std::int32_t g_rate = 44100;
std::int32_t g_bytes = 2;
std::string g_device = "default";
ErrorHandler g_handler;

// libasound prints its own diagnostics to stderr (for instance when no card exists); the callers
// get our message through the handler instead, so those lines are only noise.
void silentAlsa(const char*, int, const char*, int, const char*, ...) {}

void silenceOnce() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&silentAlsa); });
}

std::string reasonText(const char* what, int rc) {
    return std::string(what) + ": " + snd_strerror(rc);
}

void report(const std::string& message) {
    ErrorHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        handler = g_handler;
    }
    if (handler) handler(message);
}

struct PcmCloser {
    snd_pcm_t* pcm = nullptr;
    ~PcmCloser() {
        if (pcm) snd_pcm_close(pcm);
    }
};

// Opens the device; returns 0 or the negative ALSA error. Nonblocking: a device that another program
// holds is refused at once, and no later call waits on the device (see playNow).
int openDevice(const std::string& name, PcmCloser& holder) {
    silenceOnce();
    return snd_pcm_open(&holder.pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
}

} // namespace

std::int32_t SOUNDSETRATE(std::int32_t rate) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const std::int32_t previous = g_rate;
    if (rate > 0) g_rate = rate;
    return previous;
}

std::int32_t SOUNDSETBYTES(std::int32_t bytes) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (bytes == 1 || bytes == 2) g_bytes = bytes;
    return g_bytes;
}

void setDevice(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_device = name.empty() ? std::string("default") : name;
}

std::string device() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_device;
}

void setErrorHandler(ErrorHandler handler) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_handler = std::move(handler);
}

bool deviceAvailable(std::string* reason) {
    PcmCloser holder;
    const int rc = openDevice(device(), holder);
    if (rc < 0) {
        holder.pcm = nullptr;
        if (reason) *reason = reasonText("Das Tonausgabegerät kann nicht geöffnet werden", rc);
        return false;
    }
    return true;
}

namespace {

std::function<void()> g_beforePlay;
std::atomic<bool> g_stalled{false};

// A device that takes no sample for this long has stalled: the tone is given up and reported.
constexpr auto StallLimit = std::chrono::seconds(2);
// How long one wait for the device lasts before the stop request is looked at again.
constexpr int WaitSliceMs = 20;

// Plays one buffer on the calling thread and returns when the device has played it, when the
// device stalled (reported), or soon after *stop is set (the rest is dropped, nothing reported).
// The device is open in nonblocking mode, so that no call into ALSA can hold the thread for
// longer than a slice: a stalled card never keeps a player's owner from ending it.
void playNow(const void* buffer, std::int32_t samples, std::int32_t rate, std::int32_t bytes,
             const std::string& name, const std::atomic<bool>* stop) {
    const auto stopped = [stop] { return stop != nullptr && stop->load(); };
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        hook = g_beforePlay;
    }
    if (hook) hook();
    if (stopped()) return;

    PcmCloser holder;
    int rc = openDevice(name, holder);
    if (rc < 0) {
        holder.pcm = nullptr;
        report(reasonText("Das Tonausgabegerät kann nicht geöffnet werden", rc));
        return;
    }
    const snd_pcm_format_t format = bytes == 1 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    // 100 ms of latency: short enough that the drain below returns soon after the last sample.
    rc = snd_pcm_set_params(holder.pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, 1, static_cast<unsigned>(rate),
                            1, 100000);
    if (rc < 0) {
        report(reasonText("Das Tonformat wird vom Tonausgabegerät nicht unterstützt", rc));
        return;
    }

    // Closing the device (PcmCloser) drops whatever it still holds: every early return below
    // silences the tone at once.
    const auto* p = static_cast<const unsigned char*>(buffer);
    snd_pcm_uframes_t left = static_cast<snd_pcm_uframes_t>(samples);
    auto progress = std::chrono::steady_clock::now();
    while (left > 0) {
        if (stopped()) return;
        snd_pcm_sframes_t written = g_stalled ? -EAGAIN : snd_pcm_writei(holder.pcm, p, left);
        if (written == -EAGAIN) {
            if (std::chrono::steady_clock::now() - progress > StallLimit) {
                report("Das Tonausgabegerät antwortet nicht: der Ton wurde abgebrochen.");
                return;
            }
            if (g_stalled)
                std::this_thread::sleep_for(std::chrono::milliseconds(WaitSliceMs));
            else
                snd_pcm_wait(holder.pcm, WaitSliceMs);
            continue;
        }
        if (written < 0) {
            // An underrun or a suspend is recoverable; anything else ends this tone.
            written = snd_pcm_recover(holder.pcm, static_cast<int>(written), 1);
            if (written < 0) {
                report(reasonText("Der Ton konnte nicht ausgegeben werden", static_cast<int>(written)));
                return;
            }
            continue;
        }
        left -= static_cast<snd_pcm_uframes_t>(written);
        p += static_cast<std::size_t>(written) * static_cast<std::size_t>(bytes);
        progress = std::chrono::steady_clock::now();
    }
    // In nonblocking mode the drain returns -EAGAIN while samples are still playing; the state
    // tells when the last one was played. A device that never gets there has taken every sample
    // all the same: after the tone's own length and the stall limit it is closed without a word.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(1000LL * samples / std::max(rate, 1)) + StallLimit;
    rc = g_stalled ? -EAGAIN : snd_pcm_drain(holder.pcm);
    while (rc == -EAGAIN) {
        if (!g_stalled) {
            const snd_pcm_state_t state = snd_pcm_state(holder.pcm);
            if (state != SND_PCM_STATE_RUNNING && state != SND_PCM_STATE_DRAINING) return;
        }
        if (stopped() || std::chrono::steady_clock::now() > deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(WaitSliceMs / 2));
        rc = g_stalled ? -EAGAIN : snd_pcm_drain(holder.pcm);
    }
    if (rc < 0) report(reasonText("Der Ton konnte nicht ausgegeben werden", rc));
}

} // namespace

void SOUNDOUT(const void* buffer, std::int32_t samples) {
    if (samples <= 0 || buffer == nullptr) return;
    std::int32_t rate, bytes;
    std::string name;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        rate = g_rate;
        bytes = g_bytes;
        name = g_device;
    }
    playNow(buffer, samples, rate, bytes, name, nullptr);
}

void setBeforePlay(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_beforePlay = std::move(hook);
}

void setStalled(bool on) {
    g_stalled = on;
}

// The player's thread, owned by it: the destructor stops and joins it, so nothing of the player
// (nor the error handler) runs once the destructor has returned.
struct Player::State {
    struct Buffer {
        std::vector<unsigned char> data;
        std::int32_t samples = 0;
        std::int32_t rate = 0;
        std::int32_t bytes = 0;
        std::string device;
    };
    static constexpr std::size_t MaxQueued = 8;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Buffer> queue;
    bool playing = false;
    bool stop = false;
    // Read by the playing buffer between its waits for the device, without the mutex.
    std::atomic<bool> abort{false};
    std::thread thread;

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stop || !queue.empty(); });
            if (stop) break;
            Buffer b = std::move(queue.front());
            queue.pop_front();
            playing = true;
            lock.unlock();
            playNow(b.data.data(), b.samples, b.rate, b.bytes, b.device, &abort);
            lock.lock();
            playing = false;
            changed.notify_all();
        }
    }
};

Player::Player() : m_state(std::make_unique<State>()) {
    m_state->thread = std::thread([state = m_state.get()] { state->run(); });
}

Player::~Player() {
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->queue.clear();
        m_state->stop = true;
    }
    m_state->abort = true;
    m_state->changed.notify_all();
    m_state->thread.join();
}

void Player::play(const void* buffer, std::int32_t samples) {
    if (samples <= 0 || buffer == nullptr) return;
    State::Buffer b;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        b.rate = g_rate;
        b.bytes = g_bytes;
        b.device = g_device;
    }
    b.samples = samples;
    const auto* p = static_cast<const unsigned char*>(buffer);
    b.data.assign(p, p + static_cast<std::size_t>(samples) * static_cast<std::size_t>(b.bytes));
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->queue.size() >= State::MaxQueued) return;
    m_state->queue.push_back(std::move(b));
    m_state->changed.notify_all();
}

bool Player::waitIdle(int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [this] { return m_state->queue.empty() && !m_state->playing; });
}

} // namespace port
