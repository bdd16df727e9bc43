// Import of a large Pallo phone project: 32 pads of 5 MB samples embedded in the XML file.
// Reports the time of one import and the peak resident memory while it runs.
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

void appendLittleEndian(std::string& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xffu));
}

// A 16-bit stereo WAV of about 5 MB whose audio differs from pad to pad.
std::string wavBytes(std::uint32_t seed)
{
    const std::uint32_t dataBytes = sampleBytesPerPad - 44;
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
    bytes.reserve(sampleBytesPerPad);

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

void BM_PalloImportOf32FiveMegabyteSamples(benchmark::State& state)
{
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    folder.createDirectory();

    const auto source = writeProjectFile(folder);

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

BENCHMARK(BM_PalloImportOf32FiveMegabyteSamples)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
