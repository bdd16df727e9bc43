/*
 * Runs a separate pulseaudio process for tests, with a null sink as its output and a unix socket
 * in the object's own folder, and offers clients that record from it, play into it or point the
 * process environment at it. Failures to start or to open a stream are kept as text instead of
 * thrown, so callers have to check for them. The listener and the tone player each own one stream
 * and one thread; the thread is joined before its stream is freed. Settings and results pass
 * between threads through atomics.
 */
#include "tests/support/PrivateSoundServer.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace nolk::test
{

namespace
{
using namespace std::chrono_literals;

const juce::File pulseaudioProgram("/usr/bin/pulseaudio");

// Tries a real connection, because a socket file can exist with nobody listening on it. It shows
// that something accepts connections there, not that it speaks the sound protocol.
bool unixSocketAnswers(const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Equal length is refused too, to leave room for the terminating zero that the zeroed address
    // supplies after the copy.
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return false;
    const bool answered = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(descriptor);
    return answered;
}
// Has the rate and channel count the null sink is loaded with in start(), so streams need no
// resampling or remixing.
pa_sample_spec stereoFloatFrames()
{
    pa_sample_spec spec {};
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.rate = PrivateSoundServer::sampleRate;
    spec.channels = 2;
    return spec;
}

// A stream of the server's frames the given way (from a device, or the default one); none, with
// the reason in `failure`, when it does not open.
pa_simple* openStream(const PrivateSoundServer& server, pa_stream_direction_t direction, const char* device,
                      const char* name, const pa_buffer_attr& buffering, std::string& failure)
{
    const auto spec = stereoFloatFrames();
    int error = 0;
    auto* stream = pa_simple_new(server.address().c_str(), "Nolk Studio tests", direction, device, name, &spec, nullptr,
                                 &buffering, &error);
    if (stream == nullptr)
        failure = std::string("the stream \"") + name + "\" did not open: " + pa_strerror(error);
    return stream;
}
} // namespace

PrivateSoundServer::PrivateSoundServer()
{
    start();
}

// Serves both the constructor and restart(). Each failing way out leaves its reason in `failure`;
// `running` becomes true only at the end, once the socket has answered.
void PrivateSoundServer::start()
{
    if (! pulseaudioProgram.existsAsFile())
    {
        failure = "pulseaudio is not installed (scripts/install-dependencies.sh installs it)";
        return;
    }
    const auto home = folder.file("home");
    const auto runtime = folder.file("run");
    const auto state = folder.file("state");
    for (const auto& made : { home, runtime, state })
        made.createDirectory();
    // A killed server leaves its socket file behind.
    runtime.getChildFile("native").deleteFile();
    ::chmod(runtime.getFullPathName().toRawUTF8(), 0700); // the server insists on a private one
    const auto socket = runtime.getChildFile("native").getFullPathName().toStdString();
    // Checked before the launch: unixSocketAnswers() refuses such a path every time, so the wait
    // below could run to its full limit for nothing.
    if (socket.size() >= sizeof(sockaddr_un::sun_path))
    {
        failure = "the socket path is too long for a unix socket: " + socket;
        return;
    }

    // "-n" skips the default start-up script, so just the two modules named here are loaded at
    // start. Without daemonizing, the child is the server itself and signals reach it directly.
    // The idle time of -1 keeps it up while no client is connected.
    server = std::make_unique<ChildProcess>(
        std::vector<std::string> {
            pulseaudioProgram.getFullPathName().toStdString(), "-n", "--daemonize=no", "--system=no",
            "--use-pid-file=no", "--exit-idle-time=-1", "--realtime=no", "--high-priority=no",
            "--log-target=file:" + folder.file("server.log").getFullPathName().toStdString(),
            "--load=module-null-sink sink_name=nolk_test_output format=float32le rate=" + std::to_string(sampleRate)
                + " channels=2",
            "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket },
        std::vector<std::string> { "HOME=" + home.getFullPathName().toStdString(),
                                   "XDG_CONFIG_HOME=" + home.getChildFile(".config").getFullPathName().toStdString(),
                                   "XDG_RUNTIME_DIR=" + runtime.getFullPathName().toStdString(),
                                   "PULSE_RUNTIME_PATH=" + runtime.getFullPathName().toStdString(),
                                   "PULSE_STATE_PATH=" + state.getFullPathName().toStdString(),
                                   // No display or session bus: the server stays to itself.
                                   "DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER" });
    if (! server->isStarted())
    {
        failure = "pulseaudio could not be started";
        return;
    }
    // The guard only stops a hang: a loaded machine may take long to bring the server up.
    waitUntil([&] { return server->waitForExit(0ms).has_value() || unixSocketAnswers(socket); }, 60s);
    // Asked again because the wait can end in three ways: the server exited, the socket answered,
    // or time ran out. Only a live server with an answering socket counts.
    running = ! server->waitForExit(0ms).has_value() && unixSocketAnswers(socket);
    if (! running)
        failure = "pulseaudio did not answer on its socket";
}

PrivateSoundServer::~PrivateSoundServer()
{
    // Null when start() gave up before launching anything.
    if (server == nullptr)
        return;
    server->signal(SIGTERM);
    if (! server->waitForExit(10s).has_value())
        server->signal(SIGKILL); // and the child's own destructor reaps it
}

// Joins the failure with up to 600 last characters of the server's log. The log alone can make the
// text non-empty, so an empty result is no test of whether the server runs.
std::string PrivateSoundServer::problem() const
{
    const auto log = folder.file("server.log").loadFileAsString().trimEnd();
    return failure + (log.isEmpty() ? std::string() : "; its log ends: " + log.getLastCharacters(600).toStdString());
}

// Derived from the folder alone, so the address stays the same after kill() and restart() and
// clients can reconnect to it.
std::string PrivateSoundServer::address() const
{
    return "unix:" + folder.file("run").getChildFile("native").getFullPathName().toStdString();
}

// SIGKILL gives the server no chance to tidy up or say goodbye to its clients. The result is false
// when there was no server or its exit was not seen within 30 seconds.
bool PrivateSoundServer::kill()
{
    if (server == nullptr)
        return false;
    server->signal(SIGKILL);
    running = false;
    return server->waitForExit(30s).has_value();
}

bool PrivateSoundServer::restart()
{
    // Relies on the flag from the last start or kill; the server is not probed again here.
    if (running)
        return true;
    // The old child has to go before start() takes over the same folder and socket path. `failure`
    // is cleared because start() writes it only when something goes wrong.
    server.reset();
    failure.clear();
    start();
    return running;
}

SoundServerListener::SoundServerListener(const PrivateSoundServer& server)
{
    const auto spec = stereoFloatFrames();
    pa_buffer_attr buffering {};
    buffering.maxlength = static_cast<std::uint32_t>(-1);
    // Asks for fragments of 10 ms, the same span listen() reads at a time, to keep the delay
    // short. At 48000 Hz that would be 480 frames of 8 bytes, 3840 bytes.
    buffering.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(10000, &spec));
    // A sink's monitor source delivers what is played into that sink, so the listener hears every
    // client's mix.
    stream = openStream(server, PA_STREAM_RECORD, "nolk_test_output.monitor", "Test listener", buffering, failure);
    if (stream != nullptr)
        listener = std::thread([this] { listen(); });
}

SoundServerListener::~SoundServerListener()
{
    quit.store(true);
    // The thread may be inside a read on the stream, so it must end before the stream is freed. It
    // is not joinable when the stream never opened.
    if (listener.joinable())
        listener.join();
    if (stream != nullptr)
        pa_simple_free(stream);
}

void SoundServerListener::listen()
{
    // Holds 10 ms of interleaved left and right samples; the peak is taken over both channels
    // together.
    std::vector<float> block(static_cast<std::size_t>(PrivateSoundServer::sampleRate / 100 * 2));
    while (! quit.load())
    {
        int error = 0;
        if (pa_simple_read(stream, block.data(), block.size() * sizeof(float), &error) < 0)
            return; // the server went away
        float blockPeak = 0.0f;
        for (const auto sample : block)
            blockPeak = std::max(blockPeak, std::abs(sample));
        // Only ever raises the peak: 0.5 replaces 0.2, while 0.1 changes nothing. If another
        // thread changes `loudest` in between, the failed exchange reloads `current` and the
        // comparison is made afresh.
        auto current = loudest.load();
        while (blockPeak > current && ! loudest.compare_exchange_weak(current, blockPeak))
        {
        }
    }
}

// The environment belongs to the whole process, and changing it while other threads read it is a
// race, so create and destroy this while no such thread runs.
ScopedSoundServerEnvironment::ScopedSoundServerEnvironment(const PrivateSoundServer& server)
{
    point(server.address());
}

// Nothing here creates a socket at this path, so clients find no server to connect to.
ScopedSoundServerEnvironment::ScopedSoundServerEnvironment()
{
    point("unix:" + folder.file("no-server-here").getFullPathName().toStdString());
}

ScopedSoundServerEnvironment::~ScopedSoundServerEnvironment()
{
    // Undone in reverse order. A variable that was unset before is removed again, which is not the
    // same as leaving it empty.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
    {
        if (it->second)
            ::setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            ::unsetenv(it->first.c_str());
    }
}

void ScopedSoundServerEnvironment::point(const std::string& address)
{
    // The library reads a cookie of 256 bytes, and makes one in the user's home when it finds none.
    const auto cookie = folder.file("cookie");
    juce::MemoryBlock zeros(256, true);
    cookie.replaceWithData(zeros.getData(), zeros.getSize());
    const std::pair<const char*, std::string> variables[] = {
        { "PULSE_SERVER", address },
        { "PULSE_COOKIE", cookie.getFullPathName().toStdString() },
    };
    for (const auto& [name, value] : variables)
    {
        const char* old = std::getenv(name);
        // Copied into a string before setenv(), which may invalidate the pointer getenv()
        // returned.
        saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }
}

SoundServerTonePlayer::SoundServerTonePlayer(const PrivateSoundServer& server, Tone toneToPlay) : tone(toneToPlay)
{
    const auto spec = stereoFloatFrames();
    pa_buffer_attr buffering {};
    buffering.maxlength = static_cast<std::uint32_t>(-1);
    // A target of 20 ms keeps little audio queued, so a change of `toneOn` is heard soon. Requests
    // of at least 5 ms match the blocks play() writes.
    buffering.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(20000, &spec));
    buffering.prebuf = static_cast<std::uint32_t>(-1);
    buffering.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(5000, &spec));
    buffering.fragsize = static_cast<std::uint32_t>(-1);
    stream = openStream(server, PA_STREAM_PLAYBACK, nullptr, "Test tone", buffering, failure);
    if (stream != nullptr)
        player = std::thread([this] { play(); });
}

SoundServerTonePlayer::~SoundServerTonePlayer()
{
    quit.store(true);
    // Joined first, as play() may be inside a write. The stream is then freed without draining, so
    // sound still queued may be cut off.
    if (player.joinable())
        player.join();
    if (stream != nullptr)
        pa_simple_free(stream);
}

// Writes blocks of 1/200 second, 240 frames if the rate is 48000. There is no timer: the blocking
// write paces the loop once the server's buffer is full.
void SoundServerTonePlayer::play()
{
    constexpr int blockFrames = PrivateSoundServer::sampleRate / 200;
    constexpr double twoPi = 6.283185307179586;
    std::vector<float> block(static_cast<std::size_t>(blockFrames * 2));
    std::int64_t toneFrame = 0;
    while (! quit.load())
    {
        // Read once per block, so the tone switches at block edges. While off, silence is written
        // to keep the stream flowing.
        const bool on = toneOn.load();
        for (int frame = 0; frame < blockFrames; ++frame)
        {
            const double seconds = static_cast<double>(toneFrame + frame) / PrivateSoundServer::sampleRate;
            const auto index = static_cast<std::size_t>(frame * 2);
            block[index] = on ? tone.amplitude * static_cast<float>(std::sin(twoPi * tone.leftHz * seconds)) : 0.0f;
            block[index + 1] = on ? tone.amplitude * static_cast<float>(std::sin(twoPi * tone.rightHz * seconds)) : 0.0f;
        }
        // Stands still during silence, so the tone resumes at the phase where it stopped.
        if (on)
            toneFrame += blockFrames;
        int error = 0;
        if (pa_simple_write(stream, block.data(), block.size() * sizeof(float), &error) < 0)
            return; // the server went away
        // Counts frames handed over, silence included, which may be ahead of what has been played.
        written.fetch_add(blockFrames);
    }
}

} // namespace nolk::test
