#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>

namespace nolk::platform
{
class WorkerChildProcess;
}

namespace nolk::desktop
{

// How the scanner runs its children. The defaults are the application's own: its running
// executable, 30000 ms per candidate, a check every 25 ms.
struct PluginScanWorkerOptions
{
    // The program started with "--nolkstudio-scan-plugin"; asked again for every candidate.
    std::function<juce::File()> executable;
    double timeoutMs = 30000.0;
    int pollIntervalMs = 25;
    std::function<double()> nowMs;
    std::function<void(int milliseconds)> sleep;
};

PluginScanWorkerOptions defaultPluginScanWorkerOptions();

// Checks the started child every poll interval until it ends (true), or kills it once more than
// the time-out has passed since the call (false).
bool waitForPluginWorker(platform::WorkerChildProcess& child, const PluginScanWorkerOptions& options);

// The known list's custom scanner: each candidate is listed by a child process of the
// application, which writes its findings to a result file, so no candidate is ever loaded into
// the application. A candidate whose child times out, crashes or reports a failure is put into
// quarantine, which later scans skip without starting a child. Runs on the scan thread.
class OutOfProcessPluginScanner final : public juce::KnownPluginList::CustomScanner
{
public:
    using QuarantineCheck = std::function<bool(const juce::String& formatName, const juce::String& fileOrIdentifier)>;
    using Quarantine = std::function<void(const juce::String& formatName, const juce::String& fileOrIdentifier,
                                          const juce::String& reason)>;

    OutOfProcessPluginScanner(QuarantineCheck isQuarantined, Quarantine quarantine,
                              PluginScanWorkerOptions options = defaultPluginScanWorkerOptions());

    // True when the candidate was handled (scanned, skipped as quarantined or as an app
    // extension); false makes the framework record it as a failed file.
    bool findPluginTypesFor(juce::AudioPluginFormat& format, juce::OwnedArray<juce::PluginDescription>& results,
                            const juce::String& fileOrIdentifier) override;

    QuarantineCheck isQuarantined;
    Quarantine quarantine;

private:
    PluginScanWorkerOptions worker;
};

// A four-character code from its text: the trimmed text when it has at least 4 characters,
// else the text as given; padded with spaces; the first four characters' low 8 bits, the first
// in the top byte. "ab" is the code of "ab  ".
std::uint32_t audioUnitStringToOSType(juce::String code);

} // namespace nolk::desktop
