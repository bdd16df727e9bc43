/*
 * Runs one plug-in through a trial load and reports the outcome as XML attributes. The command
 * line becomes a ProbeRequest, either read from a request file or filled from bare arguments.
 * probe then finds the format, picks a description and creates the instance, and runStages takes
 * that instance through state, prepare, editor, silence and release. All stages share one result
 * element and one ProbeFailures, and each stage is skipped once a failure is recorded. The file is
 * written after the stages return, so a plug-in that ends the process leaves no result from this
 * run.
 */
#include "desktop/shell/Vst3ProbeWorker.h"

#include "desktop/pluginhost/PluginChannelLayoutCheck.h"

#include <exception>

namespace nolk::desktop
{

namespace
{
const juce::String probeSwitch { "--nolkstudio-probe-vst3" };

// The tokenizer keeps the quote characters around a quoted token, so they must come off before the
// text can serve as a path or an identifier.
juce::String unquotedArgument(const juce::String& argument)
{
    return argument.isQuotedString() ? argument.unquoted() : argument;
}

// A relative path is taken from the working folder, as a shell would.
juce::File argumentFile(const juce::String& argument)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(unquotedArgument(argument));
}

// The older argument form fills only fileOrIdentifier and identifier, so the defaults here are the
// configuration it runs with. They match the fallbacks in readRequest and have to be changed
// together with them.
struct ProbeRequest
{
    juce::String formatName { "VST3" };
    juce::String identifier;
    juce::String fileOrIdentifier;
    juce::String stateBase64;
    double sampleRate { 44100.0 };
    int blockSize { 512 };
    int inputChannels { 2 };
    int outputChannels { 2 };
    int processPasses { 3 };
    bool instrumentLayout { false };
    bool createEditor { true };
};

// Returns nothing when the file is absent, does not parse or has another root tag. Missing
// attributes fall back to defaults, and numbers out of range are pulled in rather than rejected: a
// sampleRate of 0 becomes 1, and 20 processPasses become 8.
std::optional<ProbeRequest> readRequest(const juce::File& file)
{
    const auto xml = file.existsAsFile() ? juce::parseXML(file) : nullptr;
    if (xml == nullptr || ! xml->hasTagName("NOLKSTUDIO_PLUGIN_PROBE_REQUEST"))
        return std::nullopt;

    ProbeRequest request;
    request.formatName = xml->getStringAttribute("formatName", "VST3");
    request.identifier = xml->getStringAttribute("identifier");
    request.fileOrIdentifier = xml->getStringAttribute("fileOrIdentifier");
    request.sampleRate = std::max(1.0, xml->getDoubleAttribute("sampleRate", 44100.0));
    request.blockSize = std::max(1, xml->getIntAttribute("blockSize", 512));
    // The count is kept unclamped because it also decides the default for instrumentLayout: -1 or
    // 0 inputs give 0 channels and an instrument layout, while a missing attribute gives 2
    // channels and no instrument layout.
    const auto rawInputs = xml->getIntAttribute("inputChannels", 2);
    request.inputChannels = std::max(0, rawInputs);
    request.outputChannels = juce::jlimit(1, 8, xml->getIntAttribute("outputChannels", 2));
    request.instrumentLayout = xml->getBoolAttribute("instrumentLayout", rawInputs <= 0);
    request.createEditor = xml->getBoolAttribute("createEditor", true);
    request.processPasses = juce::jlimit(1, 8, xml->getIntAttribute("processPasses", 3));
    if (const auto* state = xml->getChildByName("STATE_BASE64"))
        request.stateBase64 = state->getAllSubText();
    return request;
}

// Writes failures into the result: the last one recorded is the status.
class ProbeFailures
{
public:
    // Only a reference is held, so the result element must outlive this object.
    explicit ProbeFailures(juce::XmlElement& resultElement) : result(resultElement) {}

    void record(const juce::String& code, const juce::String& detail)
    {
        // An empty detail leaves an existing error attribute as it was. The flag below is never
        // cleared, so one record stops every later stage that asks any().
        result.setAttribute("status", code);
        if (detail.isNotEmpty())
            result.setAttribute("error", detail);
        anyRecorded = true;
    }

    bool any() const noexcept { return anyRecorded; }

    // Runs one call into the plug-in; an exception records the code with its message.
    template <typename Call>
    bool guarded(const juce::String& code, Call&& call)
    {
        try
        {
            // True means only that the call did not throw. The call may still have recorded a
            // failure itself, as configureAndPrepare does for a layout, so callers check any() as
            // well.
            call();
            return true;
        }
        catch (const std::exception& exception)
        {
            record(code, juce::String::fromUTF8(exception.what()));
        }
        catch (...)
        {
            record(code, "unknown");
        }
        return false;
    }

private:
    juce::XmlElement& result;
    bool anyRecorded { false };
};

juce::String layoutDetail(const juce::AudioProcessor& processor, const ProbeRequest& request)
{
    // Both pairs are inputs before outputs, so a stereo effect that stayed without inputs reads
    // "expected 2/2 got 0/2".
    return "expected " + juce::String(request.inputChannels) + "/" + juce::String(request.outputChannels) + " got "
         + juce::String(processor.getTotalNumInputChannels()) + "/"
         + juce::String(processor.getTotalNumOutputChannels());
}

// setPlayConfigDetails, the host's layout rule, then prepareToPlay. False when the layout was
// rejected (recorded under layoutCode); exceptions are the caller's.
bool configureAndPrepare(juce::AudioPluginInstance& instance, const ProbeRequest& request, ProbeFailures& failures,
                         const juce::String& layoutCode, const char* context)
{
    // The layout is requested before it is checked, so that layoutDetail reports the channels the
    // plug-in has after the request.
    instance.setPlayConfigDetails(request.inputChannels, request.outputChannels, request.sampleRate,
                                  request.blockSize);
    // Text the check may put here is dropped; the recorded detail comes from layoutDetail instead.
    juce::String ignored;
    if (! validatePluginChannelConfiguration(instance, request.inputChannels, request.outputChannels,
                                             request.instrumentLayout, ignored, context))
    {
        failures.record(layoutCode, layoutDetail(instance, request));
        return false;
    }
    instance.prepareToPlay(request.sampleRate, request.blockSize);
    return true;
}

// Writes no stateBytes attribute when the request carries no state, which keeps "none given" apart
// from a state that decoded to 0 bytes.
void restoreState(juce::AudioPluginInstance& instance, const ProbeRequest& request, juce::XmlElement& result,
                  ProbeFailures& failures)
{
    if (request.stateBase64.isEmpty())
        return;
    juce::MemoryBlock data;
    bool decoded = false;
    // The decoder expects the form JUCE's MemoryBlock writes, a decimal byte count, a dot and then
    // the data. Plain base64 without that prefix makes it return false, which records no failure.
    failures.guarded("state-decode-exception", [&] { decoded = data.fromBase64Encoding(request.stateBase64); });
    result.setAttribute("stateBytes", static_cast<int>(data.getSize()));
    // A state the decoder rejects loses the plug-in's settings, not the plug-in.
    if (decoded && ! failures.any())
        failures.guarded("state-restore-exception",
                         [&] { instance.setStateInformation(data.getData(), static_cast<int>(data.getSize())); });
}

// Tries the editor, then prepares the plug-in again. The second part runs for a plug-in without an
// editor too, as long as nothing has failed.
void openAndCloseEditor(juce::AudioPluginInstance& instance, const ProbeRequest& request, juce::XmlElement& result,
                        ProbeFailures& failures)
{
    bool hasEditor = false;
    if (! failures.guarded("has-editor-exception", [&] { hasEditor = instance.hasEditor(); }))
        hasEditor = false;
    result.setAttribute("hasEditor", hasEditor ? 1 : 0);

    if (hasEditor && ! failures.any())
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        // The caller owns the returned editor. A null one is reported as editorCreated 0 and does
        // not count as a failure.
        failures.guarded("create-editor-exception", [&] { editor.reset(instance.createEditorIfNeeded()); });
        result.setAttribute("editorCreated", editor != nullptr ? 1 : 0);
        if (editor != nullptr)
            failures.guarded("destroy-editor-exception", [&] {
                // The size has to be read while the editor still exists. Each side falls back on
                // its own, so an editor of 0 by 300 is reported as 720 by 300.
                const auto width = editor->getWidth();
                const auto height = editor->getHeight();
                result.setAttribute("editorWidth", width < 1 ? 720 : width);
                result.setAttribute("editorHeight", height < 1 ? 420 : height);
                editor.reset();
            });
    }

    // As the host does after an editor opened, which some plug-ins answer with a new layout.
    if (! failures.any())
        failures.guarded("editor-reprepare-exception", [&] {
            // Resources are released first so that prepareToPlay starts a new cycle. The separate
            // layout code tells a layout lost here from one refused at the first prepare.
            instance.releaseResources();
            configureAndPrepare(instance, request, failures, "editor-reprepare-layout-mismatch", "editor-reprepare");
        });
}

void processSilence(juce::AudioPluginInstance& instance, const ProbeRequest& request, ProbeFailures& failures)
{
    // processBlock reads its input from and writes its output to the same buffer, so the buffer
    // needs the larger of the two counts: 1 input and 2 outputs give 2 channels.
    juce::AudioBuffer<float> audio(std::max(1, std::max(request.inputChannels, request.outputChannels)),
                                   request.blockSize);
    juce::MidiBuffer midi;
    for (int pass = 0; pass < request.processPasses && ! failures.any(); ++pass)
    {
        // The previous pass left its output in this buffer; without clearing, it would be fed back
        // as input.
        audio.clear();
        // An instrument plays one note, so that its voice code runs too; no note-off follows.
        if (pass == 0 && request.inputChannels == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(96)), 0);
        failures.guarded("process-exception", [&] { instance.processBlock(audio, midi); });
        // Removes the note, and anything the plug-in wrote here, so that the next pass does not
        // send it again.
        midi.clear();
    }
}

// The stages on a created instance, each only while nothing failed; the instance is gone after.
void runStages(std::unique_ptr<juce::AudioPluginInstance> instance, const ProbeRequest& request,
               juce::XmlElement& result, ProbeFailures& failures)
{
    // The state goes in before the layout is set, so the requested channels and rate are applied
    // on top of whatever it restored.
    restoreState(*instance, request, result, failures);
    if (! failures.any())
        failures.guarded("prepare-exception",
                         [&] { configureAndPrepare(*instance, request, failures, "layout-mismatch", "prepare"); });
    if (! failures.any() && request.createEditor)
        openAndCloseEditor(*instance, request, result, failures);
    if (! failures.any())
        processSilence(*instance, request, failures);

    // A failed instance is destroyed with the parameter, without a call to releaseResources.
    if (failures.any())
        return;
    failures.guarded("release-exception", [&] { instance->releaseResources(); });
    // Destroyed before the status is set, so "ok" also means that the plug-in's destructor came
    // back.
    instance.reset();
    if (! failures.any())
        result.setAttribute("status", "ok");
}

// Goes from format to description to instance and records the first step that yields nothing, then
// hands the instance to runStages.
void probe(const ProbeRequest& request, juce::XmlElement& result, ProbeFailures& failures)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    auto* format = findPluginFormat(formats, request.formatName);
    if (format == nullptr)
    {
        failures.record("missing-format", {});
        result.setAttribute("format", request.formatName);
        return;
    }

    // Owns the descriptions. The chosen pointer below points into this array, so the array must
    // live until the instance is created.
    juce::OwnedArray<juce::PluginDescription> descriptions;
    failures.guarded("description-scan-exception",
                     [&] { format->findAllTypesForFile(descriptions, request.fileOrIdentifier); });
    result.setAttribute("descriptionCount", descriptions.size());
    if (failures.any())
        return;

    const juce::PluginDescription* chosen = nullptr;
    for (const auto* description : descriptions)
        if (description->createIdentifierString() == request.identifier)
        {
            chosen = description;
            break;
        }
    // A lone description is accepted even when its identifier differs from the requested one. With
    // two or more and no match the choice would be arbitrary, so the probe ends with
    // description-not-found.
    if (chosen == nullptr && descriptions.size() == 1)
        chosen = descriptions.getFirst();
    if (chosen == nullptr)
    {
        failures.record("description-not-found", {});
        return;
    }

    result.setAttribute("name", chosen->name);
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
    failures.guarded("create-exception", [&] {
        instance = formats.createPluginInstance(*chosen, request.sampleRate, request.blockSize, error);
    });
    if (instance == nullptr)
    {
        // A null instance after an exception already has its code and message, which create-failed
        // must not overwrite.
        if (! failures.any())
        {
            failures.record("create-failed", {});
            // Written even when empty: the framework's own words, whatever they are.
            result.setAttribute("error", error);
        }
        return;
    }
    runStages(std::move(instance), request, result, failures);
}
} // namespace

// The manager owns the returned format, so the pointer is valid only while that manager lives.
juce::AudioPluginFormat* findPluginFormat(juce::AudioPluginFormatManager& manager, const juce::String& formatName)
{
    for (auto* format : manager.getFormats())
        if (format != nullptr && format->getName().equalsIgnoreCase(formatName))
            return format;
    return nullptr;
}

bool runVst3ProbeWorker(const juce::String& commandLine)
{
    // Keeping quoted strings together lets a path with spaces stay one token.
    const auto arguments = juce::StringArray::fromTokens(commandLine, true);
    const int switchIndex = arguments.indexOf(probeSwitch);
    if (switchIndex < 0)
        return false;

    juce::XmlElement result("NOLKSTUDIO_PLUGIN_PROBE_RESULT");
    ProbeFailures failures(result);
    ProbeRequest request;
    juce::File resultFile;
    // The number of tokens after the switch selects the form: two mean request and result file,
    // three or more mean the older form, where tokens past the third are ignored.
    const int after = arguments.size() - switchIndex - 1;
    if (after == 2)
    {
        // The result path is taken before the request is read, so an unreadable request can still
        // be reported in the file.
        resultFile = argumentFile(arguments[switchIndex + 2]);
        if (auto read = readRequest(argumentFile(arguments[switchIndex + 1])))
            request = std::move(*read);
        else
            failures.record("invalid-request", "probe request could not be parsed");
    }
    else if (after >= 3)
    {
        request.fileOrIdentifier = unquotedArgument(arguments[switchIndex + 1]);
        request.identifier = unquotedArgument(arguments[switchIndex + 2]);
        resultFile = argumentFile(arguments[switchIndex + 3]);
    }
    else
    {
        // No result path is known here, so nothing is written and only the exit code shows the
        // failure.
        failures.record("invalid-arguments", {});
    }

    const bool hasResultPath = resultFile != juce::File();
    // A request that could not be read leaves both names empty, so the probe is skipped and the
    // recorded failure stands.
    if (request.fileOrIdentifier.isNotEmpty() && request.identifier.isNotEmpty() && hasResultPath)
    {
        // These attributes show the values after clamping, which are the ones the plug-in is run
        // with.
        result.setAttribute("plugin", request.fileOrIdentifier);
        result.setAttribute("identifier", request.identifier);
        result.setAttribute("format", request.formatName);
        result.setAttribute("debugger", juce::Process::isRunningUnderDebugger() ? 1 : 0);
        result.setAttribute("sampleRate", request.sampleRate);
        result.setAttribute("blockSize", request.blockSize);
        result.setAttribute("inputChannels", request.inputChannels);
        result.setAttribute("outputChannels", request.outputChannels);
        result.setAttribute("processPasses", request.processPasses);
        result.setAttribute("instrumentLayout", request.instrumentLayout ? 1 : 0);
        probe(request, result, failures);
    }

    if (hasResultPath)
        result.writeTo(resultFile);
    // Depends on the status alone: anything but "ok", a missing status included, gives 1.
    const int exitCode = result.getStringAttribute("status") == "ok" ? 0 : 1;
    // Without a running JUCE application there is no exit code to set, and the result file is the
    // only report.
    if (auto* application = juce::JUCEApplicationBase::getInstance())
    {
        application->setApplicationReturnValue(exitCode);
        juce::JUCEApplicationBase::quit();
    }
    return true;
}

} // namespace nolk::desktop
