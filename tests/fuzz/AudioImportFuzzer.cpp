// Fuzzes the whole way a file from outside goes: the probe (by extension and by content), the
// import with its conversion, the engine's decode for pads, clips and previews, and the waveform.
// Run by scripts/fuzz-audio-import.sh in a tree built with the address and undefined-behaviour
// sanitizers and NOLK_FUZZ.
#include "audio/engine/PreparedAudioCacheSettings.h"
#include "audio/engine/SampleFileDecoder.h"
#include "audio/samples/AudioAssetImporter.h"
#include "audio/samples/AudioFileProbe.h"
#include "audio/samples/AudioFormatRegistry.h"
#include "audio/waveform/WaveformPeakDecoder.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// The import writes log lines for every file; here they would only slow the run.
class SilentLogger final : public juce::Logger
{
    void logMessage(const juce::String&) override {}
};

// Opens slower than this are written to NOLK_FUZZ_SLOW_DIR, for the script to time again on a
// quiet machine: a loaded machine's lateness is not the decoder's fault.
double slowOpenMilliseconds()
{
    const auto* limit = std::getenv("NOLK_FUZZ_SLOW_OPEN_MS");
    return limit != nullptr ? std::atof(limit) : 200.0;
}

struct RunFigures
{
    std::uint64_t inputs { 0 };
    std::uint64_t opens { 0 };
    double slowestOpenMilliseconds { 0.0 };
    double slowestInputMilliseconds { 0.0 };

    ~RunFigures()
    {
        std::fprintf(stderr, "nolk fuzz figures: inputs=%llu opens=%llu slowestOpenMs=%.3f slowestInputMs=%.3f\n",
                     static_cast<unsigned long long>(inputs), static_cast<unsigned long long>(opens),
                     slowestOpenMilliseconds, slowestInputMilliseconds);
    }
};

RunFigures figures;

struct Workspace
{
    Workspace()
    {
        juce::Logger::setCurrentLogger(&logger);
        folder = juce::File::createTempFile("nolk-fuzz-audio");
        folder.createDirectory();
        if (const auto* slow = std::getenv("NOLK_FUZZ_SLOW_DIR"))
            slowInputs = juce::File(juce::String::fromUTF8(slow));
    }

    ~Workspace()
    {
        juce::Logger::setCurrentLogger(nullptr);
        folder.deleteRecursively();
    }

    SilentLogger logger;
    juce::File folder;
    juce::File slowInputs;
};

Workspace& workspace()
{
    static Workspace shared;
    return shared;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The extension its first bytes name, so that every decoder meets the inputs mutated from its
// seeds; one input in eight is named as another format, which must refuse it.
const char* extensionFor(const std::uint8_t* data, std::size_t size)
{
    static constexpr std::array<const char*, 5> extensions { ".wav", ".aiff", ".flac", ".ogg", ".mp3" };
    if (size > 0 && (data[size - 1] & 7) == 7)
        return extensions[(data[size - 1] >> 3) % extensions.size()];
    const auto startsWith = [&](const char* text, std::size_t offset = 0) {
        return size >= offset + 4 && std::memcmp(data + offset, text, 4) == 0;
    };
    if (startsWith("RIFF") || startsWith("RF64"))
        return ".wav";
    if (startsWith("FORM"))
        return ".aiff";
    if (startsWith("fLaC"))
        return ".flac";
    if (startsWith("OggS"))
        return ".ogg";
    return ".mp3";
}

void noteOpen(const std::chrono::steady_clock::time_point start, const std::uint8_t* data, std::size_t size)
{
    const auto elapsed = millisecondsSince(start);
    ++figures.opens;
    figures.slowestOpenMilliseconds = std::max(figures.slowestOpenMilliseconds, elapsed);
    if (elapsed > slowOpenMilliseconds() && workspace().slowInputs != juce::File())
    {
        workspace().slowInputs.createDirectory();
        const auto name = "slow-" + juce::String::toHexString(juce::String::fromUTF8(reinterpret_cast<const char*>(data),
                                                                                     static_cast<int>(std::min<std::size_t>(size, 1 << 20)))
                                                                  .hashCode64());
        workspace().slowInputs.getChildFile(name).replaceWithData(data, size);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace nolk::audio;
    const auto inputStart = std::chrono::steady_clock::now();
    const auto file = workspace().folder.getChildFile(juce::String("input") + extensionFor(data, size));
    if (! file.replaceWithData(data, size))
        return 0;

    auto start = std::chrono::steady_clock::now();
    const auto probed = AudioFileProbe().probeWithReason(file);
    noteOpen(start, data, size);

    start = std::chrono::steady_clock::now();
    const auto byContent = sharedAudioFormatRegistry().openByContent(file);
    noteOpen(start, data, size);
    if (byContent.reader != nullptr && byContent.reader->lengthInSamples > 0)
    {
        juce::AudioBuffer<float> block(static_cast<int>(std::min(byContent.reader->numChannels, 8u)), 256);
        byContent.reader->read(&block, 0, 256, byContent.reader->lengthInSamples / 2, true, true);
    }

    if (probed.result.has_value())
    {
        const auto prepared = AudioAssetImporter().prepare(file, { 48000.0, AudioAssetImportOptions::integer24 },
                                                           workspace().folder);
        prepared.discard();
    }
    decodeWholeSampleFile(file, PreparedAudioCacheSettings::defaultMaximumDecodedFrames);
    WaveformPeakDecoder::decode(file, 512, {});

    ++figures.inputs;
    figures.slowestInputMilliseconds = std::max(figures.slowestInputMilliseconds, millisecondsSince(inputStart));
    return 0;
}
