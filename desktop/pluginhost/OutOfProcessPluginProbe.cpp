/*
 * Tries one plug-in in a child process and turns what the child leaves behind into a message and,
 * where the plug-in is to blame, a quarantine reason. runPluginProbe writes the state and audio
 * configuration to a request file, starts the child with both file paths and waits for it. It then
 * judges the exit code first, the shape of the result second and its status last. Every return
 * after the files are created removes them, and the result is read before that.
 */
#include "desktop/pluginhost/OutOfProcessPluginProbe.h"

#include "audio/files/PrivateTemporaryFolder.h"
#include "desktop/pluginhost/ExternalPluginDescriptionRules.h"
#include "desktop/pluginhost/ExternalPluginLog.h"
#include "desktop/pluginhost/ExternalPluginLogText.h"
#include "platform/UnicodeText.h"
#include "platform/WorkerChildProcess.h"

#include <optional>

namespace nolk::desktop
{

namespace
{
// A probe result holds a few short attributes; anything far larger is not the worker's.
constexpr juce::int64 maximumProbeResultBytes = 1024 * 1024;
// Replaces only the scanner's time-out; the 25 ms poll interval still applies.
constexpr double probeTimeoutMs = 45000.0;

// Both files are made empty and exclusively in this user's private folder, so neither name
// can be planted or predicted by another user and the result read back is the child's own.
struct ProbeFiles
{
    juce::File request;
    juce::File result;

    // Called only once the child has ended, was killed or never started, so no running child loses
    // its files.
    void remove() const
    {
        request.deleteFile();
        result.deleteFile();
    }
};

std::optional<ProbeFiles> createProbeFiles()
{
    const auto folder = audio::PrivateTemporaryFolder::forCurrentUser();
    if (! folder.ensureExists())
        return std::nullopt;
    // The fresh Uuid keeps probes that run at the same time from sharing a file.
    auto request = folder.createExclusiveFile("NolkStudioPluginProbeRequest-" + juce::Uuid().toString() + ".xml");
    if (! request)
        return std::nullopt;
    auto result = folder.createExclusiveFile("NolkStudioPluginProbe-" + juce::Uuid().toString() + ".xml");
    if (! result)
    {
        // The caller gets no ProbeFiles to clean up in this case, so the request made a moment ago
        // is deleted here.
        request->deleteFile();
        return std::nullopt;
    }
    return ProbeFiles { *request, *result };
}

std::unique_ptr<juce::XmlElement> readProbeResult(const juce::File& file)
{
    // The size is checked before parsing, so an oversized file is never read into memory. Exactly
    // 1048576 bytes still pass, one more does not.
    if (! file.existsAsFile() || file.getSize() > maximumProbeResultBytes)
        return nullptr;
    // The file starts out empty, so a child that died before writing gives null here, just as
    // malformed XML does.
    return juce::parseXML(file);
}

// Appends the child's own error text when it gave one; without it the head stands alone, with no
// trailing space.
juce::String failureMessage(const juce::String& head, const juce::XmlElement& result)
{
    const auto error = result.getStringAttribute("error");
    return error.isEmpty() ? head : head + " " + error;
}

// The plug-in is to blame for an exception it threw in the child; a code like
// "invalid-request" or "layout-mismatch" is the host's or the configuration's.
juce::String quarantineReasonForStatus(const juce::String& status)
{
    // "process-exception" gives "probe process-exception"; "layout-mismatch" gives an empty
    // string, which means no quarantine.
    return status.endsWith("-exception") ? "probe " + status : juce::String();
}

// The reason defaults to empty, so a failure blames the plug-in only where the call says so.
PluginProbeOutcome failed(const juce::String& message, juce::String quarantineReason = {})
{
    return { { false, message }, std::move(quarantineReason) };
}
} // namespace

PluginScanWorkerOptions defaultPluginProbeWorkerOptions()
{
    // Starts from the scanner's options to share its executable, clock and sleep.
    auto options = defaultPluginScanWorkerOptions();
    options.timeoutMs = probeTimeoutMs;
    return options;
}

std::unique_ptr<juce::XmlElement> pluginProbeRequestXml(const domain::ExternalPluginInsertState& state,
                                                        const PluginProbeAudioContext& context)
{
    auto request = std::make_unique<juce::XmlElement>("NOLKSTUDIO_PLUGIN_PROBE_REQUEST");
    request->setAttribute("name", detail::utf8(state.name));
    request->setAttribute("descriptiveName", detail::utf8(state.descriptiveName));
    request->setAttribute("formatName", detail::utf8(state.formatName));
    request->setAttribute("identifier", detail::utf8(state.identifier));
    request->setAttribute("fileOrIdentifier", detail::utf8(state.fileOrIdentifier));
    request->setAttribute("manufacturerName", detail::utf8(state.manufacturerName));
    request->setAttribute("category", detail::utf8(state.category));
    request->setAttribute("version", detail::utf8(state.version));
    request->setAttribute("sampleRate", context.sampleRate);
    request->setAttribute("blockSize", context.blockSize);
    request->setAttribute("inputChannels", context.inputChannels);
    request->setAttribute("outputChannels", context.outputChannels);
    request->setAttribute("instrumentLayout", context.instrumentLayout ? 1 : 0);
    request->setAttribute("createEditor", 1);
    request->setAttribute("processPasses", 3);
    request->setAttribute("uniqueId", state.uniqueId);
    request->setAttribute("deprecatedUid", state.deprecatedUid);
    // The saved state travels as the text of a child element, not as an attribute. A plug-in
    // without saved state gets no such element at all.
    if (! state.stateBase64.empty())
        request->createNewChildElement("STATE_BASE64")->addTextElement(detail::utf8(state.stateBase64));
    return request;
}

PluginProbeOutcome runPluginProbe(const domain::ExternalPluginInsertState& state,
                                  const PluginProbeAudioContext& context, const PluginScanWorkerOptions& worker)
{
    // Checked before anything is created, so this return has no files to remove and no child to
    // end.
    if (! state.isValid())
        return failed("INVALID PLUGIN STATE");

    const auto display = pluginDisplayName(state);
    const auto files = createProbeFiles();
    if (! files)
    {
        logPluginRuntime("probe worker failed-to-start plugin=" + display + " reason=no-temporary-files");
        return failed("PLUGIN PROBE COULD NOT START");
    }
    // An unwritten request is not checked here: the worker then reports an invalid request.
    pluginProbeRequestXml(state, context)->writeTo(files->request);

    const auto executable = worker.executable ? worker.executable() : juce::File();
    logPluginRuntime("probe worker start plugin=" + display + " file=" + detail::utf8(state.fileOrIdentifier)
                     + " identifier=" + detail::utf8(state.identifier) + " format=" + detail::utf8(state.formatName) + " rate="
                     + juce::String(context.sampleRate, 1) + " block=" + juce::String(context.blockSize)
                     + " inputs=" + juce::String(context.inputChannels)
                     + " outputs=" + juce::String(context.outputChannels));

    platform::WorkerChildProcess child;
    if (! child.start({ executable.getFullPathName().toStdString(), "--nolkstudio-probe-vst3",
                        files->request.getFullPathName().toStdString(),
                        files->result.getFullPathName().toStdString() }))
    {
        logPluginRuntime("probe worker failed-to-start plugin=" + display);
        files->remove();
        return failed("PLUGIN PROBE COULD NOT START");
    }

    // On false the child has already been killed. A plug-in that hangs is blamed for it, hence the
    // reason.
    if (! waitForPluginWorker(child, worker))
    {
        logPluginRuntime("probe worker timeout plugin=" + display);
        files->remove();
        return failed("PLUGIN PROBE TIMED OUT", "probe timeout");
    }

    // An ended child without an exit code counts as 128, so it takes the failure branch below and
    // can never pass as a success.
    const auto exitCode = child.exitCode().value_or(128);
    const auto result = readProbeResult(files->result);
    // The result is now held in memory, so the files can go before the outcomes are told apart and
    // none of the returns below has to remember them.
    files->remove();

    if (exitCode != 0)
    {
        PluginProbeOutcome outcome;
        // A result despite a non-zero exit means the child could still report: its status decides
        // about blame, and an exit of 3 without a status reads "PLUGIN PROBE FAILED EXIT 3" with
        // no quarantine.
        if (result != nullptr)
        {
            const auto status = result->getStringAttribute("status");
            outcome = failed(failureMessage(status.isNotEmpty() ? "PLUGIN PROBE FAILED: " + platform::upperCaseText(status)
                                                                : "PLUGIN PROBE FAILED EXIT " + juce::String(exitCode),
                                            *result),
                             quarantineReasonForStatus(status));
        }
        else
        {
            // No readable result means the child died before it could report, which counts against
            // the plug-in: exit 139 gives the reason "probe crashed exit 139".
            outcome = failed("PLUGIN PROBE CRASHED EXIT " + juce::String(exitCode)
                                 + (juce::Process::isRunningUnderDebugger() ? " DEBUGGER ATTACHED" : ""),
                             "probe crashed exit " + juce::String(exitCode));
        }
        logPluginRuntime("probe worker failed plugin=" + display + " detail=" + outcome.result.message);
        return outcome;
    }

    // The child ended normally but left nothing usable. That gives no quarantine reason, since it
    // says nothing about the plug-in.
    if (result == nullptr || ! result->hasTagName("NOLKSTUDIO_PLUGIN_PROBE_RESULT"))
    {
        logPluginRuntime("probe worker invalid-result plugin=" + display);
        return failed("PLUGIN PROBE RETURNED INVALID RESULT");
    }

    // Exit code 0 alone is not a pass: the status must be exactly "ok", compared with case.
    const auto status = result->getStringAttribute("status");
    if (status != "ok")
    {
        auto outcome = failed(failureMessage("PLUGIN PROBE FAILED: " + platform::upperCaseText(status), *result),
                              quarantineReasonForStatus(status));
        logPluginRuntime("probe worker result-status plugin=" + display + " detail=" + outcome.result.message);
        return outcome;
    }

    logPluginRuntime("probe worker done plugin=" + display + " debugger=" + result->getStringAttribute("debugger"));
    return { { true, "PLUGIN PROBE OK" }, {} };
}

ExternalPluginLoadResult runOutOfProcessPluginProbe(const domain::ExternalPluginInsertState& state,
                                                    const PluginProbeAudioContext& context)
{
    // Drops the quarantine reason; a caller that acts on it needs runPluginProbe.
    return runPluginProbe(state, context, defaultPluginProbeWorkerOptions()).result;
}

} // namespace nolk::desktop
