/*
 * Validates and applies changes to how a pad plays its sample: pitch, trigger mode, envelope,
 * region and chop cues. The setters first check the model generation, read the pad with its sample
 * and validate the new values; only then does editInStep open the undo step and call the session.
 * A value refused by the session becomes a ToolError from inside the step. Chop cues come either
 * from the caller or from transient analysis, and both routes pass through the same sanitizing,
 * validity check and comparison. The analysis tool on its own changes nothing.
 */
#include "mcp/tools/McpPadSampleParameterHandlers.h"

#include "domain/ChopCuePoints.h"
#include "domain/PadTrackModel.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpJson.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "mcp/tools/McpHandlerReaders.h"
#include "mcp/tools/McpPadAddress.h"
#include "runtime/ProjectSession.h"

#include <vector>

namespace nolk::mcp::handlers
{
using desktop::DesktopMcpService;

namespace
{
constexpr const char* noSampleMessage = "Pad has no sample; assign one first";

// The pad's id and a copy of its sample: the live pad may be replaced by the edit.
struct SampledPad
{
    domain::PadTrackId id;
    domain::AudioSampleSource sample;
};

// Throws for a pad whose source is not an audio sample. The copy is made at the return, while the
// pointer into the live pad is still good.
SampledPad requireSampledPad(const DesktopMcpService& service, const McpPadAddress& address)
{
    const auto& pad = service.requirePad(address.groupIndex, address.padIndex);
    const auto* sample = pad.audioSampleSource();
    if (sample == nullptr)
        throw ToolError(noSampleMessage);
    return { pad.id(), *sample };
}

// The values used for arguments the caller leaves out, shared by the plain analysis and the chop
// so that both find the same cues for the same call.
struct TransientSettings
{
    double sensitivity = 0.55;
    double minSliceMs = 80.0;
    int maxSlices = 32;
};

TransientSettings readTransientSettings(const juce::var& arguments)
{
    TransientSettings settings;
    // Each field is read only when present, so an absent one keeps its default while a present one
    // out of range is still an error.
    if (hasArgument(arguments, "sensitivity"))
        settings.sensitivity = requireDouble(arguments, "sensitivity", 0.0, 1.0);
    if (hasArgument(arguments, "minSliceMs"))
        settings.minSliceMs = requireDouble(arguments, "minSliceMs", 10.0, 5000.0);
    if (hasArgument(arguments, "maxSlices"))
        settings.maxSlices = static_cast<int>(requireInt(arguments, "maxSlices", 1, 64));
    return settings;
}

juce::var analyze(const DesktopMcpService& service, const McpPadAddress& address, const TransientSettings& settings)
{
    return service.analyzePadWaveformTransients(address.groupIndex, address.padIndex, settings.sensitivity,
                                                settings.minSliceMs, settings.maxSlices);
}

// A juce::var also converts strings and booleans to numbers, so "0.5" or true would pass a plain
// cast. Testing the stored type keeps them out.
bool isJsonNumber(const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

domain::ChopCreationMode requireCreationMode(const juce::var& arguments)
{
    // Compared as sent: the words are the schema's enumeration.
    const auto text = requireString(arguments, "creationMode");
    // The match is exact, so "Split" or " split" falls through to the error.
    if (text == "manual")
        return domain::ChopCreationMode::manual;
    if (text == "split")
        return domain::ChopCreationMode::split;
    if (text == "detect")
        return domain::ChopCreationMode::detect;
    throw ToolError("creationMode must be manual, split, or detect");
}

std::vector<double> requireCuePositions(const juce::var& arguments)
{
    const auto& value = requireProperty(arguments, "cuePositionsNormalized");
    const auto* elements = value.getArray();
    if (elements == nullptr)
        throw ToolError("cuePositionsNormalized must be an array");
    // Counted before any element is looked at, so a huge array costs nothing more.
    if (elements->size() > domain::ChopCuePoints::maximumCueCount)
        throw ToolError("Too many chop cue positions");

    std::vector<double> positions;
    positions.reserve(static_cast<size_t>(elements->size()));
    for (const auto& element : *elements)
    {
        if (! isJsonNumber(element))
            throw ToolError("Every chop cue position must be numeric");
        const auto position = static_cast<double>(element);
        // Written as a negated range so that NaN, which fails both comparisons, is refused too. 0
        // is allowed and 1 is not.
        if (! (position >= 0.0 && position < 1.0))
            throw ToolError("Every chop cue position must be >= 0 and < 1");
        positions.push_back(position);
    }
    return positions;
}

// Tells whether storing the wanted cues would change anything. Positions are compared exactly, so
// the smallest difference counts as a change.
bool sameCues(const domain::ChopCuePoints& current, const domain::ChopCuePoints& wanted)
{
    // Equal counts are settled first, so the loop can use one count for both arrays. Slots beyond
    // the count are ignored.
    if (current.creationMode != wanted.creationMode || current.cueCount != wanted.cueCount)
        return false;
    for (int index = 0; index < wanted.cueCount; ++index)
        if (current.cuePositionsNormalized[static_cast<size_t>(index)]
            != wanted.cuePositionsNormalized[static_cast<size_t>(index)])
            return false;
    return true;
}

// The skeleton the setters share: the step opens after every check and holds the edit.
template <typename Edit>
juce::var editInStep(DesktopMcpService& service, const juce::String& stepName, Edit&& edit)
{
    // The step is opened before the edit runs, and the edit has finished when this returns because
    // its result is the answer. That is why the callers' lambdas may capture locals by reference.
    return desktop::runInUndoGesture(service.beginProjectEdit(stepName), std::forward<Edit>(edit));
}
} // namespace

ToolHandler setPadPitch(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto address = requirePadAddress(arguments);
        const auto semitones = static_cast<std::int32_t>(requireInt(arguments, "semitones", -24, 24));
        const auto pad = requireSampledPad(service, address);

        return editInStep(service, "Change PITCH", [&] {
            auto& session = service.projectSession();
            if (! session.setPadPitch(pad.id, domain::PitchSemitones { semitones }))
                throw ToolError("Pitch change was rejected");
            // Answers a short record instead of the pad's full state. The generation is read after
            // the setter, so it reflects the change.
            return json::object({ { "ok", true },
                                  { "modelGeneration", static_cast<int>(session.getModelGeneration()) },
                                  { "groupIndex", static_cast<int>(address.groupIndex) },
                                  { "padIndex", static_cast<int>(address.padIndex) },
                                  { "pitchSemitones", semitones } });
        });
    };
}

ToolHandler setPadTriggerMode(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto address = requirePadAddress(arguments);
        const auto pad = requireSampledPad(service, address);
        // Read after the sample check, so a pad without a sample is reported ahead of a bad mode.
        const auto text = requireString(arguments, "triggerMode");
        if (text != "gate" && text != "one_shot")
            throw ToolError("triggerMode must be one_shot or gate");
        // Only two words are left after the check above, so anything that is not "gate" is
        // "one_shot".
        const auto gate = text == "gate";
        const auto mode = gate ? domain::SampleTriggerMode::gate : domain::SampleTriggerMode::oneShot;

        return editInStep(service, "Change TYPE to " + juce::String(gate ? "GATE" : "SHOT") + " for " + address.label(),
                          [&] {
                              if (! service.projectSession().setPadTriggerMode(pad.id, mode))
                                  throw ToolError("Trigger mode change was rejected");
                              return service.padResult(address.groupIndex, address.padIndex);
                          });
    };
}

ToolHandler setPadAdsr(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto address = requirePadAddress(arguments);
        const auto pad = requireSampledPad(service, address);
        domain::AdsrEnvelope envelope;
        envelope.attackFraction = requireDouble(arguments, "attackFraction", 0.0, 1.0);
        envelope.attackLevel = requireDouble(arguments, "attackLevel", 0.0, 1.0);
        envelope.decayFraction = requireDouble(arguments, "decayFraction", 0.0, 1.0);
        envelope.sustainLevel = requireDouble(arguments, "sustainLevel", 0.0, 1.0);
        envelope.releaseFraction = requireDouble(arguments, "releaseFraction", 0.0, 1.0);
        // Each value has passed its own 0 to 1 range, but the three fractions are also limited
        // together: 0.5, 0.4 and 0.2 add up to 1.1 and are refused.
        if (! envelope.isValid())
            throw ToolError("ADSR is invalid; attackFraction + decayFraction + releaseFraction must be <= 1");

        return editInStep(service, "Change ADSR for " + address.label(), [&] {
            if (! service.projectSession().setPadAdsr(pad.id, envelope))
                throw ToolError("ADSR change was rejected");
            return service.padResult(address.groupIndex, address.padIndex);
        });
    };
}

ToolHandler setPadRegion(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto address = requirePadAddress(arguments);
        const auto pad = requireSampledPad(service, address);
        domain::SampleRegion region;
        region.startNormalized = requireDouble(arguments, "startNormalized", 0.0, 1.0);
        region.endNormalized = requireDouble(arguments, "endNormalized", 0.0, 1.0);
        // Both ends may be in range and still be in the wrong order, such as start 0.6 with end
        // 0.4.
        if (! region.isValid())
            throw ToolError("Region is invalid; startNormalized must be lower than endNormalized");

        return editInStep(service, "Change REGION for " + address.label(), [&] {
            if (! service.projectSession().setPadSampleRegion(pad.id, region))
                throw ToolError("Region change was rejected");
            return service.padResult(address.groupIndex, address.padIndex);
        });
    };
}

ToolHandler setPadChop(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto address = requirePadAddress(arguments);
        const auto pad = requireSampledPad(service, address);
        auto cues = domain::sanitizeChopCuePoints(requireCuePositions(arguments), pad.sample.metadata.lengthInSamples);
        // Set after sanitizing, because the sanitizer is given only positions and a length and
        // can't know the mode. Without the argument the pad keeps the mode it has.
        cues.creationMode = hasArgument(arguments, "creationMode") ? requireCreationMode(arguments)
                                                                    : pad.sample.chop.creationMode;
        if (! cues.isValid())
            throw ToolError("Chop cue points are invalid after sanitization");

        // Counts the cues left after sanitizing, which need not equal the number of positions
        // sent.
        const auto stepName = "Set CHOP to " + juce::String(cues.cueCount) + " slices for " + address.label();
        return editInStep(service, stepName, [&] {
            // Cues equal to the stored ones skip the session call, so repeating a request answers
            // with the pad's state and can't be rejected. The comparison uses the copy taken
            // before the step opened.
            if (! sameCues(pad.sample.chop, cues) && ! service.projectSession().setPadChopCuePoints(pad.id, cues))
                throw ToolError("CHOP change was rejected");
            return service.padResult(address.groupIndex, address.padIndex);
        });
    };
}

ToolHandler analyzePadWaveform(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        // No generation check, since nothing is edited. The sample is not checked here either; the
        // address goes straight to the service's analysis.
        const auto address = requirePadAddress(arguments);
        return analyze(service, address, readTransientSettings(arguments));
    };
}

ToolHandler chopPadByTransients(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto address = requirePadAddress(arguments);
        const auto settings = readTransientSettings(arguments);
        // Taken before the analysis because both its sample length and its present cues are needed
        // further down.
        const auto pad = requireSampledPad(service, address);

        // The analysis only reads the project, so it and the cue checks run before the step
        // opens: a failure leaves the project, its generation and the history untouched.
        auto analysis = analyze(service, address, settings);
        // A missing property reads as a void value, whose array pointer is null, so an analysis
        // without cues ends in the error below.
        const auto* recommended = analysis["recommendedCuePositionsNormalized"].getArray();
        if (recommended == nullptr)
            throw ToolError("Waveform analysis did not produce cue positions");

        std::vector<double> positions;
        // Entries that are not numbers are skipped here, whereas requireCuePositions refuses them:
        // these come from the analysis, not from the caller.
        for (const auto& element : *recommended)
            if (isJsonNumber(element))
                positions.push_back(static_cast<double>(element));
        auto cues = domain::sanitizeChopCuePoints(std::move(positions), pad.sample.metadata.lengthInSamples);
        // Takes part in the comparison below, so a pad with the same positions but mode "manual"
        // is still changed, to "detect".
        cues.creationMode = domain::ChopCreationMode::detect;
        if (! cues.isValid())
            throw ToolError("Detected chop cue points are invalid after sanitization");

        return editInStep(service, "Set CHOP by transients for " + address.label(), [&]() -> juce::var {
            // With nothing to change the answer is the bare analysis. After a change it is the
            // pad's state with the analysis under "analysis", so the two outcomes differ in shape.
            if (sameCues(pad.sample.chop, cues))
                return analysis;
            if (! service.projectSession().setPadChopCuePoints(pad.id, cues))
                throw ToolError("CHOP by transients was rejected");
            auto result = service.padResult(address.groupIndex, address.padIndex);
            // Adds to the object that padResult answered, so that answer has to be a JSON object.
            result.getDynamicObject()->setProperty("analysis", analysis);
            return result;
        });
    };
}

} // namespace nolk::mcp::handlers
