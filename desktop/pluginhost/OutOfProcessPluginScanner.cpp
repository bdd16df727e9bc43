/*
 * Lists the plug-ins in one candidate file or identifier by running a child process and reading
 * back the XML it writes. findPluginTypesFor first drops quarantined candidates and app
 * extensions, then starts the child, waits for it, and accepts its listing only after the exit
 * code, the file and the status have all passed. Failures to create the result file or start the
 * child leave the candidate out of quarantine; later failures put it there. waitForPluginWorker
 * and the default options also serve the plug-in probe.
 */
#include "desktop/pluginhost/OutOfProcessPluginScanner.h"

#include "audio/files/PrivateTemporaryFolder.h"
#include "desktop/pluginhost/ExternalPluginDescriptionRules.h"
#include "desktop/pluginhost/ExternalPluginLog.h"
#include "platform/WorkerChildProcess.h"

#if JUCE_MAC
#include <AudioToolbox/AudioToolbox.h>
#endif

#include <optional>

namespace nolk::desktop
{

namespace
{
// Far above any real listing (a few hundred bytes per plug-in), far below what would strain
// the scan thread.
constexpr juce::int64 maximumScanResultBytes = 8 * 1024 * 1024;

// A new empty result file in this user's private temporary folder: another user can neither
// predict nor plant it, so the result read back is the child's own.
std::optional<juce::File> createResultFile()
{
    const auto folder = audio::PrivateTemporaryFolder::forCurrentUser();
    if (! folder.ensureExists())
        return std::nullopt;
    return folder.createExclusiveFile("NolkStudioPluginScan-" + juce::Uuid().toString() + ".xml");
}

std::unique_ptr<juce::XmlElement> readScanResult(const juce::File& file)
{
    // Tested before parsing, so the 8 MiB limit also bounds the memory the XML can take.
    if (file.getSize() > maximumScanResultBytes)
        return nullptr;
    auto result = juce::parseXML(file);
    // An empty file, malformed XML and a foreign root element all come back as null, so the caller
    // has one case to handle.
    if (result == nullptr || ! result->hasTagName("NOLKSTUDIO_PLUGIN_SCAN_RESULT"))
        return nullptr;
    return result;
}

#if JUCE_MAC
// An app extension found through its component description; those are not listed here.
bool isAudioUnitV3Component(const juce::String& identifier)
{
    // Keeps what follows the last separator: "AudioUnit:Effects/aufx,abcd,Wxyz" gives
    // "aufx,abcd,Wxyz". With no separator both searches return -1 and the whole text is used.
    const auto afterSeparator = std::max(identifier.lastIndexOfChar(':'), identifier.lastIndexOfChar('/')) + 1;
    juce::StringArray parts;
    parts.addTokens(identifier.substring(afterSeparator), ",", "");
    parts.removeEmptyStrings(false);
    // Type, subtype and manufacturer are all needed for the lookup; anything else is not treated
    // as an extension and goes on to the normal scan.
    if (parts.size() != 3)
        return false;

    AudioComponentDescription description {};
    description.componentType = audioUnitStringToOSType(parts[0]);
    description.componentSubType = audioUnitStringToOSType(parts[1]);
    description.componentManufacturer = audioUnitStringToOSType(parts[2]);
    AudioComponent component = AudioComponentFindNext(nullptr, &description);
    AudioComponentDescription found {};
    // A component the system does not find also gives false, so it is scanned rather than skipped.
    return component != nullptr && AudioComponentGetDescription(component, &found) == noErr
           && (found.componentFlags & kAudioComponentFlag_IsV3AudioUnit) != 0;
}
#endif

bool isSkippedAudioUnitExtension(const juce::String& fileOrIdentifier)
{
    // An identifier need not be an absolute path, so the File is made without the path check; only
    // its extension matters here.
    if (juce::File::createFileWithoutCheckingPath(fileOrIdentifier).hasFileExtension(".appex"))
        return true;
#if JUCE_MAC
    if (fileOrIdentifier.startsWithIgnoreCase("AudioUnit:"))
        return isAudioUnitV3Component(fileOrIdentifier);
#endif
    return false;
}
} // namespace

PluginScanWorkerOptions defaultPluginScanWorkerOptions()
{
    PluginScanWorkerOptions options;
    options.executable = [] { return juce::File::getSpecialLocation(juce::File::currentExecutableFile); };
    // A counter that runs on steadily, so changing the system clock neither shortens nor stretches
    // the time-out.
    options.nowMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    options.sleep = [](int milliseconds) { juce::Thread::sleep(milliseconds); };
    return options;
}

// nowMs and sleep are called without a check, so custom options must set both.
bool waitForPluginWorker(platform::WorkerChildProcess& child, const PluginScanWorkerOptions& options)
{
    const auto startMs = options.nowMs();
    while (child.isRunning())
    {
        // The child is asked before the clock, so one that ends during the last sleep still counts
        // as finished. The comparison is strict: at 30000 ms it lives on, and the first check
        // after that kills it, about one poll interval later at most.
        if (options.nowMs() - startMs > options.timeoutMs)
        {
            child.kill();
            return false;
        }
        options.sleep(options.pollIntervalMs);
    }
    return true;
}

// Either callback may be empty: without a check nothing counts as quarantined, and without the
// other a failure is only logged.
OutOfProcessPluginScanner::OutOfProcessPluginScanner(QuarantineCheck check, Quarantine put,
                                                     PluginScanWorkerOptions options)
    : isQuarantined(std::move(check)), quarantine(std::move(put)), worker(std::move(options))
{
}

bool OutOfProcessPluginScanner::findPluginTypesFor(juce::AudioPluginFormat& format,
                                                   juce::OwnedArray<juce::PluginDescription>& results,
                                                   const juce::String& fileOrIdentifier)
{
    const auto formatName = format.getName();
    const auto subject = "format=" + formatName + " plugin=" + fileOrIdentifier;
    const auto putInQuarantine = [&](const juce::String& reason) {
        if (quarantine)
            quarantine(formatName, fileOrIdentifier, reason);
    };

    if (isQuarantined && isQuarantined(formatName, fileOrIdentifier))
    {
        logPluginScan("worker quarantine skipped " + subject);
        // True with no results added, so the framework does not also record the candidate as a
        // failed file.
        return true;
    }
    if (formatName.equalsIgnoreCase("AudioUnit") && isSkippedAudioUnitExtension(fileOrIdentifier))
    {
        logPluginScan("au scan skipped AUv3 plugin=" + fileOrIdentifier);
        return true;
    }

    const auto resultFile = createResultFile();
    if (! resultFile)
    {
        // Not the candidate's fault: it is tried again at the next scan.
        logPluginScan("worker no-result-file " + subject);
        return false;
    }
    const auto executable = worker.executable ? worker.executable() : juce::File();
    logPluginScan("worker start " + subject);

    platform::WorkerChildProcess child;
    if (! child.start({ executable.getFullPathName().toStdString(), "--nolkstudio-scan-plugin",
                        formatName.toStdString(), fileOrIdentifier.toStdString(),
                        resultFile->getFullPathName().toStdString() }))
    {
        resultFile->deleteFile();
        logPluginScan("worker failed-to-start " + subject);
        return false;
    }

    if (! waitForPluginWorker(child, worker))
    {
        logPluginScan("worker timeout " + subject);
        resultFile->deleteFile();
        putInQuarantine("timeout");
        return false;
    }

    // A missing exit code counts as 128 and is handled as a crash.
    const auto exitCode = child.exitCode().value_or(128);
    if (exitCode != 0)
    {
        logPluginScan("worker crashed " + subject + " exit=" + juce::String(exitCode));
        // Deleted unread: whatever a crashed child managed to list is not used.
        resultFile->deleteFile();
        putInQuarantine("crashed exit " + juce::String(exitCode));
        return false;
    }

    const auto result = readScanResult(*resultFile);
    // Deleted as soon as it is parsed, so the returns below leave no file behind.
    resultFile->deleteFile();
    if (result == nullptr)
    {
        logPluginScan("worker invalid-result " + subject);
        putInQuarantine("invalid result");
        return false;
    }

    const auto status = result->getStringAttribute("status");
    if (status != "ok")
    {
        logPluginScan("worker result-status " + subject + " status=" + status
                      + " error=" + result->getStringAttribute("error"));
        // The child's own status becomes the quarantine reason.
        putInQuarantine(status);
        return false;
    }

    int found = 0;
    int skipped = 0;
    for (auto* element : result->getChildWithTagNameIterator("PLUGIN"))
    {
        juce::PluginDescription description;
        // One bad entry does not fail the candidate: of three PLUGIN elements with one unusable,
        // two are added, skipped is 1 and the call still returns true.
        if (! description.loadFromXml(*element))
        {
            logPluginScan("worker skipped invalid-description " + subject);
            ++skipped;
            continue;
        }
        if (! isUsablePluginDescription(description))
        {
            logPluginScan("worker skipped unusable-description " + subject + " name=" + description.name
                          + " category=" + description.category
                          + " isInstrument=" + juce::String(description.isInstrument ? 1 : 0)
                          + " inputs=" + juce::String(description.numInputChannels)
                          + " outputs=" + juce::String(description.numOutputChannels));
            ++skipped;
            continue;
        }
        // The array owns its elements, so it gets a heap copy; the local one ends with this pass
        // of the loop.
        results.add(new juce::PluginDescription(description));
        ++found;
    }

    logPluginScan("worker done " + subject + " plugins=" + juce::String(found) + " skipped=" + juce::String(skipped));
    return true;
}

std::uint32_t audioUnitStringToOSType(juce::String code)
{
    // Outer spaces go only if four characters remain: " aufx " becomes "aufx", while " ab " keeps
    // its leading space and gives 0x20616220.
    if (code.trim().length() >= 4)
        code = code.trim();
    // Four spaces are enough even for an empty text, so the loop always has characters 0 to 3 to
    // read.
    code += "    ";
    std::uint32_t type = 0;
    // Each step moves the earlier bytes up by one: "ab" ends as 0x61622020.
    for (int i = 0; i < 4; ++i)
        type = (type << 8) | (static_cast<std::uint32_t>(code[i]) & 0xffu);
    return type;
}

} // namespace nolk::desktop
