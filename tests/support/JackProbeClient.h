#pragma once

// A JACK client of the test's own: two input ports whose callback keeps the loudest sample heard,
// so a test can connect the application's outputs to it and hear whether it plays. It talks to
// libjack itself under a name of its own: through the framework it would share the
// application's client name, and a probe that opened while the application's client was closed
// would take "Nolk Studio" from it.
#include "tests/support/HeardStretch.h"
#include "tests/support/ProbeEventLog.h"

#include <jack/jack.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace nolk::test
{

class JackProbeClient final
{
public:
    // Opens on the server JACK_DEFAULT_SERVER names in this process, waiting (up to two minutes)
    // while a loaded server refuses clients, and returns once the probe hears its first block.
    JackProbeClient();
    ~JackProbeClient();

    JackProbeClient(const JackProbeClient&) = delete;
    JackProbeClient& operator=(const JackProbeClient&) = delete;

    bool isOpen() const noexcept { return client != nullptr && inputs.size() == 2; }
    const juce::String& problem() const noexcept { return failure; }
    // "<client>:in_1" and "<client>:in_2".
    const juce::StringArray& inputPorts() const noexcept { return inputs; }

    // The largest absolute sample since the last reset, over both inputs.
    float peak() const noexcept { return loudest.load(); }
    void resetPeak() noexcept { loudest.store(0.0f); }
    // Blocks the probe has been given since it started.
    int blocksHeard() const noexcept { return blocks.load(); }

    // The longest run of silent frames (both inputs below -80 dB) between loud ones since the
    // last reset: a block a player answered with silence shows as a run at least that long,
    // while a steady tone never rests on zero for more than a frame. A silence that has not
    // ended yet counts too.
    std::int64_t longestSilenceFrames() const noexcept { return std::max(longestSilence.load(), silentRun.load()); }
    void resetSilence() noexcept { silenceResetRequested.store(true); }

    // Connects `source` (another client's output) to the probe's input `channel` (0 or 1) through
    // the probe's own client; whether the server made or already had the connection.
    bool connectFrom(const juce::String& source, int channel) const;

    // What it heard above 1 kHz (a second-order high-pass on each input): the sum of the
    // squared filtered samples and their count since it started. The mean between two reads
    // is the band's power over that time.
    struct BandEnergy
    {
        double sumOfSquares = 0.0;
        std::int64_t samples = 0;
    };
    BandEnergy highBandEnergy() const noexcept { return { highSum.load(), highSamples.load() }; }
    // The band's power between two reads in decibels (-200 for silence or no samples).
    static double bandPowerDecibels(const BandEnergy& from, const BandEnergy& to);

    // Sign changes of the first input, counted only between samples louder than 0.01 (so silence
    // and noise floor count nothing), and the samples seen since it started. Over a stretch of
    // one steady tone, the crossings between two reads tell its pitch.
    struct Crossings
    {
        std::int64_t count = 0;
        std::int64_t samples = 0;
    };
    Crossings zeroCrossings() const noexcept { return { crossingCount.load(), crossingSamples.load() }; }
    // The pitch between two reads in Hz at the device's rate; 0 when nothing crossed.
    double crossingFrequencyHz(const Crossings& from, const Crossings& to) const noexcept;

    // A point in the probe's count of the samples it was given, from which a stretch is read.
    struct Mark
    {
        std::int64_t sample = 0;
    };
    Mark mark() const noexcept { return { crossingSamples.load() }; }
    // Waits until the probe has been given `frames` samples since `from`, by the server's clock.
    // A loaded machine slows that clock without stopping it, so the wait goes on while the count
    // moves: it ends false once the count has stood still for `stillLimit`, or after a guard
    // against a hang.
    bool waitForFrames(Mark from, std::int64_t frames,
                       std::chrono::milliseconds stillLimit = std::chrono::seconds(30)) const;
    // What it heard since `from` (its silences of 8 frames or more and the tone's half periods)
    // and the cycles of it that came late, as the server reported them and as the probe timed
    // them: whether it ran after the next cycle was due, and the cycles it was skipped for.
    HeardStretch heardSince(Mark from) const;
    // The tone's pitch since `from`, read from its half periods (see pitchHz).
    double pitchSinceHz(Mark from) const { return pitchHz(heardSince(from), deviceRate.load()); }

private:
    static int processCallback(jack_nframes_t frames, void* self);
    static int xrunCallback(void* self);
    void process(int samples) noexcept;
    void trackSilence(const std::array<const float*, 2>& input, int samples) noexcept;
    void trackCrossings(const float* input, int samples) noexcept;
    void timeCycle(int samples) noexcept;
    void prepareHighPass(double rate) noexcept;

    jack_client_t* client = nullptr;
    std::array<jack_port_t*, 2> ports {};
    juce::StringArray inputs;
    juce::String failure;
    std::atomic<float> loudest { 0.0f };
    std::atomic<int> blocks { 0 };
    // The high-pass, written by the process thread only.
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };
    Biquad highPass;
    std::array<std::array<double, 2>, 2> highPassState {};
    std::atomic<double> highSum { 0.0 };
    std::atomic<std::int64_t> highSamples { 0 };
    float lastLoudSample = 0.0f;
    // Where the last loud sample and the last crossing were, in the probe's count (the process
    // thread's own).
    std::int64_t lastLoudAt = -1;
    double lastCrossingAt = -1.0;
    std::atomic<std::int64_t> crossingCount { 0 };
    std::atomic<std::int64_t> crossingSamples { 0 };
    std::atomic<double> deviceRate { 0.0 };
    // The silence runs, written by the process thread only (a reset is only asked for).
    std::atomic<bool> silenceResetRequested { true };
    bool loudSinceSilenceReset = false;
    std::atomic<std::int64_t> silentRun { 0 };
    std::atomic<std::int64_t> longestSilence { 0 };

    // The stretch records: half periods (end sample, 1/256 samples), silences of 8 frames or more
    // (start, frames; the one still going is kept apart) and late cycles (start; frames, missed
    // frames and the xrun flag packed; microseconds late).
    struct StretchLogs
    {
        ProbeEventLog<32768> halfPeriods;
        ProbeEventLog<4096> silences;
        ProbeEventLog<16384> lateCycles;
    };
    // About two megabytes: on the heap, whatever holds the probe.
    std::unique_ptr<StretchLogs> logs = std::make_unique<StretchLogs>();
    std::atomic<std::int64_t> openSilenceStart { 0 };
    std::atomic<std::int64_t> openSilenceFrames { 0 };
    std::int64_t loggedRun = 0;
    bool loudHeard = false;
    std::atomic<int> xrunCount { 0 };
    std::atomic<std::int64_t> xrunDelayMicros { 0 };
    int xrunsSeenByProcess = 0;
    std::int64_t nextCycleFrame = -1;
};

} // namespace nolk::test
