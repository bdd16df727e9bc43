// Imports of large projects of other applications: a Pallo phone project with 32 pads of
// 5 MB samples embedded in its XML file, a Koala archive of 64 samples of 8 MB and an Ostra
// archive of 32 samples of 8 MB in song mode. Each reports the time of one import and the
// peak resident memory while it runs.
#include "project/ProjectLibraryService.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <malloc.h>
#include <string>

namespace
{
constexpr int padCount = 32;
constexpr std::uint32_t sampleBytesPerPad = 5u * 1000u * 1000u;
constexpr int koalaSampleCount = 64;
constexpr std::uint32_t koalaSampleBytes = 8u * 1000u * 1000u;
constexpr int ostraPadCount = 32;
constexpr std::uint32_t ostraSampleBytes = 8u * 1000u * 1000u;

void appendLittleEndian(std::string& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xffu));
}

// A 16-bit stereo WAV of `totalBytes` whose audio differs from seed to seed.
std::string wavBytes(std::uint32_t seed, std::uint32_t totalBytes = sampleBytesPerPad)
{
    const std::uint32_t dataBytes = totalBytes - 44;
    std::string bytes = "RIFF";
    appendLittleEndian(bytes, 36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    appendLittleEndian(bytes, 16, 4);
    appendLittleEndian(bytes, 1, 2);
    appendLittleEndian(bytes, 2, 2);
    appendLittleEndian(bytes, 44100, 4);
    appendLittleEndian(bytes, 44100 * 4, 4);
    appendLittleEndian(bytes, 4, 2);
    appendLittleEndian(bytes, 16, 2);
    bytes += "data";
    appendLittleEndian(bytes, dataBytes, 4);

    std::uint32_t state = seed * 2654435761u + 1u;
    bytes.reserve(totalBytes);

    for (std::uint32_t i = 0; i < dataBytes; ++i)
    {
        state = state * 1664525u + 1013904223u;
        bytes.push_back(static_cast<char>(state >> 24));
    }

    return bytes;
}

// Written pad by pad, so that making the file does not set the memory peak.
juce::File writeProjectFile(const juce::File& folder)
{
    const auto file = folder.getChildFile("Large Kit.pallo");
    std::ofstream out(file.getFullPathName().toStdString(), std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PalloState><Parameters><PARAM id=\"manualBpm\" value=\"96\"/>"
           "</Parameters><ProjectState><Pads>\n";

    for (int pad = 0; pad < padCount; ++pad)
    {
        const auto bytes = wavBytes(static_cast<std::uint32_t>(pad + 1));
        const auto text = juce::MemoryBlock(bytes.data(), bytes.size()).toBase64Encoding();
        out << "<Pad sampleName=\"sample " << pad + 1 << "\" lengthInSamples=\"" << (bytes.size() - 44) / 4
            << "\" durationSeconds=\"28.3\" embeddedSampleData=\"" << text.toRawUTF8() << "\"/>\n";
    }

    const auto row =
        juce::MemoryBlock("\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00", 16).toBase64Encoding();
    out << "</Pads><Pattern><PatternSlot patternStepCount=\"16\"";

    for (int pad = 0; pad < padCount; ++pad)
        out << " patternRowMask" << pad << "=\"" << row.toRawUTF8() << "\"";

    out << "/></Pattern><Song><SongEntry songPatternIndex=\"0\" "
           "songRepeatCount=\"16\"/></Song></ProjectState></PalloState>\n";
    return file;
}

// A line of /proc/self/status ("VmRSS:", "VmHWM:") in MiB.
double statusMiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;

    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size())) / 1024.0;

    return 0.0;
}

// Starts a new peak at the present resident size.
void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Writes each sample to disk and lets the zip builder stream them in, so that making the
// archive does not set the memory peak. Samples are stored, as a phone stores audio.
juce::File writeKoalaArchive(const juce::File& folder)
{
    const auto samples = folder.getChildFile("samples");
    samples.createDirectory();

    juce::String pads;
    juce::String notes;
    juce::ZipFile::Builder builder;

    for (int sample = 0; sample < koalaSampleCount; ++sample)
    {
        const auto file = samples.getChildFile(juce::String(sample) + ".wav");
        const auto bytes = wavBytes(static_cast<std::uint32_t>(sample + 1), koalaSampleBytes);
        file.replaceWithData(bytes.data(), bytes.size());
        builder.addFile(file, 0, "sampler/" + juce::String(sample) + ".wav");

        pads << (sample == 0 ? "" : ", ") << "{\"pad\": " << sample << ", \"sampleId\": " << sample
             << ", \"type\": \"sample\", \"label\": \"sample " << sample + 1 << "\"}";
        notes << (sample == 0 ? "" : ", ") << "{\"num\": " << sample << ", \"timeOffset\": " << sample * 1024
              << ", \"length\": 1024}";
    }

    const auto sampler = "{\"samples\": [], \"pads\": [" + pads + "]}";
    const auto sequence = "{\"bpm\": 96, \"sequences\": [{\"noteSequence\": {\"pattern\": {\"notes\": [" + notes
                          + "]}}}]}";
    builder.addEntry(new juce::MemoryInputStream(sampler.toRawUTF8(), sampler.getNumBytesAsUTF8(), true), 6,
                     "sampler/sampler.json", juce::Time::getCurrentTime());
    builder.addEntry(new juce::MemoryInputStream(sequence.toRawUTF8(), sequence.getNumBytesAsUTF8(), true), 6,
                     "sequence.json", juce::Time::getCurrentTime());

    const auto archive = folder.getChildFile("Large Kit.koala");
    {
        juce::FileOutputStream output(archive);
        builder.writeToStream(output, nullptr);
    }

    samples.deleteRecursively();
    return archive;
}

// An Ostra archive in song mode: every pad with its sample, two segments and a song of four
// steps. The samples are streamed into the zip builder from disk, as for the Koala archive.
juce::File writeOstraArchive(const juce::File& folder)
{
    const auto samples = folder.getChildFile("samples");
    samples.createDirectory();

    juce::String pads;
    juce::String events;
    juce::ZipFile::Builder builder;

    for (int pad = 0; pad < ostraPadCount; ++pad)
    {
        const auto file = samples.getChildFile(juce::String(pad) + ".wav");
        const auto bytes = wavBytes(static_cast<std::uint32_t>(pad + 1), ostraSampleBytes);
        file.replaceWithData(bytes.data(), bytes.size());
        const auto entry = "bank-" + juce::String::charToString(static_cast<juce::juce_wchar>('A' + pad / 8))
                           + "/pad-" + juce::String(pad % 8 + 1) + "-sample.wav";
        builder.addFile(file, 0, entry);

        pads << (pad == 0 ? "" : ", ") << "{\"name\": \"sample " << pad + 1 << "\"}";
        events << (pad == 0 ? "" : ", ") << "{\"padIndex\": " << pad << ", \"time\": " << pad * 6 << "}";
    }

    const auto config = "{\"uiState\": {\"transport\": {\"bpm\": 96, \"ppq\": 24, \"isSongMode\": true}, "
                        "\"pads\": [" + pads + "], \"sequencer\": {\"segments\": [{\"events\": [" + events
                        + "]}, {\"events\": [" + events + "], \"lengthBars\": 4}]}, "
                          "\"songEdit\": {\"songSteps\": [1, 2, 1, 2], \"stepRepeats\": {\"1\": 8}}}}";
    builder.addEntry(new juce::MemoryInputStream(config.toRawUTF8(), config.getNumBytesAsUTF8(), true), 6,
                     "config.json", juce::Time::getCurrentTime());

    const auto archive = folder.getChildFile("Large Set.ostra");
    {
        juce::FileOutputStream output(archive);
        builder.writeToStream(output, nullptr);
    }

    samples.deleteRecursively();
    return archive;
}

// Writes the source into a new folder, then imports it as many times as the benchmark asks,
// each into an empty library, and reports the source's size and the peak resident memory of
// an import.
void measureImports(benchmark::State& state, juce::File (*writeSource)(const juce::File& folder))
{
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    folder.createDirectory();
    const auto source = writeSource(folder);

    nolk::project::ProjectLibraryOptions options;
    options.libraryDirectory = folder.getChildFile("library");
    options.operationsDirectory = folder.getChildFile("operations");
    const nolk::project::ProjectLibraryService library(options);

    double peak = 0.0;
    double before = 0.0;
    bool imported = true;

    for (auto _ : state)
    {
        state.PauseTiming();
        options.libraryDirectory.deleteRecursively();
        // Memory freed before (making the file, the last import) goes back to the system,
        // so that the peak is this import's own.
        ::malloc_trim(0);
        resetPeakResident();
        before = std::max(before, statusMiB("VmRSS:"));
        state.ResumeTiming();

        const auto result = library.importProject(source);
        benchmark::DoNotOptimize(result.ok);

        state.PauseTiming();
        imported = imported && result.ok;
        peak = std::max(peak, statusMiB("VmHWM:"));
        state.ResumeTiming();
    }

    state.counters["source_MiB"] = static_cast<double>(source.getSize()) / (1024.0 * 1024.0);
    state.counters["resident_before_MiB"] = before;
    state.counters["peak_resident_MiB"] = peak;
    state.counters["imported"] = imported ? 1.0 : 0.0;

    folder.deleteRecursively();
}

void BM_PalloImportOf32FiveMegabyteSamples(benchmark::State& state)
{
    measureImports(state, writeProjectFile);
}

void BM_KoalaImportOf64EightMegabyteSamples(benchmark::State& state)
{
    measureImports(state, writeKoalaArchive);
}

void BM_OstraImportOf32EightMegabyteSamples(benchmark::State& state)
{
    measureImports(state, writeOstraArchive);
}

BENCHMARK(BM_PalloImportOf32FiveMegabyteSamples)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_KoalaImportOf64EightMegabyteSamples)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OstraImportOf32EightMegabyteSamples)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
