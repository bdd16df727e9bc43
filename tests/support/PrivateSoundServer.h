#pragma once

// A desktop sound server of the test's own, and what the tests do with one: point the client
// library at it (or at none), and play a tone into its output.
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestProcesses.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct pa_simple;

namespace nolk::test
{

// Debian's pulseaudio in user mode, without a session bus or a display, with one null sink of
// 48 kHz float frames as its default output and its socket in a private runtime folder. The
// null sink plays at real time, so its monitor delivers what is played into it.
class PrivateSoundServer
{
public:
    static constexpr int sampleRate = 48000;

    // Starts the server and waits (with a generous guard) until its socket answers.
    PrivateSoundServer();
    // Ends it with SIGTERM, and with SIGKILL when it does not end.
    ~PrivateSoundServer();

    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    bool isRunning() const noexcept { return running; }
    // Why it is not running, with the end of its log.
    std::string problem() const;
    // The server's address for PULSE_SERVER: "unix:" and its socket.
    std::string address() const;
    // Ends the server with SIGKILL, as a crash would; whether it ended.
    bool kill();
    // Starts it again on the same socket; whether it answers.
    bool restart();

private:
    void start();

    TemporaryFolder folder;
    std::unique_ptr<ChildProcess> server;
    bool running { false };
    std::string failure;
};

// An ALSA configuration with nothing but the sound server's plug-in as its default device; the
// plug-in finds the server that PULSE_SERVER names.
inline constexpr const char* alsaDefaultToSoundServer = R"alsa(pcm.!default {
    type pulse
    hint.description "Default ALSA Output (sound server)"
}
ctl.!default {
    type pulse
}
)alsa";

// Points the sound server's client library of this process at one server for its lifetime (or at
// a socket nothing listens on), with an authentication cookie of its own folder instead of the
// user's, then restores the variables.
class ScopedSoundServerEnvironment
{
public:
    explicit ScopedSoundServerEnvironment(const PrivateSoundServer& server);
    // No server: the client finds nothing at the address it is given.
    ScopedSoundServerEnvironment();
    ~ScopedSoundServerEnvironment();

    ScopedSoundServerEnvironment(const ScopedSoundServerEnvironment&) = delete;
    ScopedSoundServerEnvironment& operator=(const ScopedSoundServerEnvironment&) = delete;

private:
    void point(const std::string& address);

    TemporaryFolder folder;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// Listens to what the server's output plays (its monitor) from a thread of its own: the loudest
// sample since the last reset, over both channels. It stops listening when the server goes.
class SoundServerListener
{
public:
    explicit SoundServerListener(const PrivateSoundServer& server);
    ~SoundServerListener();

    SoundServerListener(const SoundServerListener&) = delete;
    SoundServerListener& operator=(const SoundServerListener&) = delete;

    bool isListening() const noexcept { return stream != nullptr; }
    const std::string& problem() const noexcept { return failure; }
    float peak() const noexcept { return loudest.load(); }
    void resetPeak() noexcept { loudest.store(0.0f); }

private:
    void listen();

    pa_simple* stream { nullptr };
    std::string failure;
    std::atomic<bool> quit { false };
    std::atomic<float> loudest { 0.0f };
    std::thread listener;
};

// Plays into the server's default output from a thread of its own, in 5 ms writes with about
// 20 ms buffered: silence until `startTone`, then a sine on each side.
class SoundServerTonePlayer
{
public:
    struct Tone
    {
        double leftHz { 1000.0 };
        double rightHz { 1500.0 };
        float amplitude { 0.5f };
    };

    SoundServerTonePlayer(const PrivateSoundServer& server, Tone tone);
    ~SoundServerTonePlayer();

    SoundServerTonePlayer(const SoundServerTonePlayer&) = delete;
    SoundServerTonePlayer& operator=(const SoundServerTonePlayer&) = delete;

    // Whether the playback stream opened; `problem` says why not.
    bool isPlaying() const noexcept { return stream != nullptr; }
    const std::string& problem() const noexcept { return failure; }
    // The writes from now on carry the tone.
    void startTone() noexcept { toneOn.store(true); }
    // Frames written so far (silence and tone): a playback that runs.
    std::int64_t framesWritten() const noexcept { return written.load(); }

private:
    void play();

    Tone tone;
    pa_simple* stream { nullptr };
    std::string failure;
    std::atomic<bool> toneOn { false };
    std::atomic<bool> quit { false };
    std::atomic<std::int64_t> written { 0 };
    std::thread player;
};

} // namespace nolk::test
