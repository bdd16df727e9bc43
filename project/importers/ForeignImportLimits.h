#pragma once

#include <cstdint>

namespace nolk::project
{

// What one import of another application's project may read and build. Such files come from
// outside, so every size is checked before the bytes are held or decoded; the defaults leave
// ample room for real projects. Tests lower them.
struct ForeignImportLimits
{
    static constexpr std::int64_t defaultSourceFileBytes = std::int64_t { 1 } << 30;    // 1 GiB
    static constexpr std::int64_t defaultImportBytes = std::int64_t { 1 } << 30;        // 1 GiB
    static constexpr std::int64_t defaultSampleBytes = std::int64_t { 256 } << 20;      // 256 MiB
    static constexpr std::int64_t defaultJsonDocumentBytes = std::int64_t { 16 } << 20; // 16 MiB
    static constexpr int defaultArchiveEntryCount = 10000;
    static constexpr std::int64_t defaultSequencerEvents = 200000;

    // A project file read whole (a Pallo file).
    std::int64_t maximumSourceFileBytes { defaultSourceFileBytes };
    // Everything one import reads from its source, all files and archive entries together.
    std::int64_t maximumImportBytes { defaultImportBytes };
    // One sample's bytes, as stored or once decoded.
    std::int64_t maximumSampleBytes { defaultSampleBytes };
    // One JSON document inside an archive.
    std::int64_t maximumJsonDocumentBytes { defaultJsonDocumentBytes };
    // Entries an archive may list.
    int maximumArchiveEntryCount { defaultArchiveEntryCount };
    // Pad events in the sequencer state an import builds, pattern events and the song's
    // copies of them together. A few bytes of a source can stand for many events (a song
    // entry repeats a whole pattern); at this many the package's project.json stays far below
    // the size it may have.
    std::int64_t maximumSequencerEvents { defaultSequencerEvents };
};

} // namespace nolk::project
