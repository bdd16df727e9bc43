/*
 * Answers an agent's reads of the audio device and import settings and applies its changes to
 * them. Each change runs the same way: parse the loosely typed argument, refuse what is not
 * offered, record through a port, then answer with the full state plus a changed flag found by
 * comparing the setting before and after. Reads use the held ports, while changes are checked
 * against the live ones. The class keeps no state besides its ports, so every answer reflects what
 * they return at that moment.
 */
#include "desktop/controller/mcp/DesktopAudioSettingsMcp.h"

#include "desktop/controller/DesktopAudioImportSettings.h"
#include "desktop/controller/mcp/DesktopDeviceSourceIds.h"
#include "desktop/controller/mcp/DesktopMcpArgumentReaders.h"
#include "desktop/controller/mcp/DesktopMcpResults.h"
#include "mcp/McpJson.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nolk::desktop
{

namespace
{
// Without a positive rate there is no duration to give, and the check also avoids a division by
// zero. 480 samples at 48000 Hz give 10.0; negative sample counts give 0.0.
double milliseconds(int samples, double sampleRate)
{
    return samples > 0 && sampleRate > 0.0 ? samples * 1000.0 / sampleRate : 0.0;
}

using ImportFormat = audio::AudioAssetImportOptions;

// Every value other than the 16 bit and float formats reads as 24 bit, the same default that
// importBitDepth and the state answer use, so label and depth cannot disagree.
juce::String importFormatLabel(int format)
{
    if (format == ImportFormat::integer16)
        return "16 BIT";
    if (format == ImportFormat::float32)
        return "32 BIT FLOAT";
    return "24 BIT";
}

int importBitDepth(int format)
{
    return format == ImportFormat::integer16 ? 16 : (format == ImportFormat::float32 ? 32 : 24);
}

// Booleans are left out on purpose: a var holding true converts to 1.0, and would otherwise pass
// as a number.
bool isMcpNumber(const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}
} // namespace

DesktopAudioSettingsMcp::DesktopAudioSettingsMcp(Ports portsToUse) : ports(std::move(portsToUse)) {}

juce::var DesktopAudioSettingsMcp::audioDeviceSettingsStateVar() const
{
    // One snapshot feeds all the device and channel fields, so they describe the same moment.
    const auto snapshot = ports.heldSnapshot();
    const bool open = snapshot.audioDeviceOpen;
    // The object is reference counted and has no owner until the var at the end takes it, so no
    // early return belongs in between.
    auto* object = new juce::DynamicObject();
    object->setProperty("ok", true);
    object->setProperty("audioDeviceOpen", open);
    // With the device closed, the name, rate and latencies are blanked here rather than taken from
    // the snapshot, so a reader never sees figures for a device that is not running.
    object->setProperty("deviceName", open ? snapshot.deviceName : juce::String());
    object->setProperty("sampleRate", open ? snapshot.sampleRate : 0.0);
    object->setProperty("inputLatencySamples", open ? snapshot.inputLatencySamples : 0);
    object->setProperty("outputLatencySamples", open ? snapshot.outputLatencySamples : 0);
    object->setProperty("inputLatencyMs", open ? milliseconds(snapshot.inputLatencySamples, snapshot.sampleRate) : 0.0);
    object->setProperty("outputLatencyMs",
                        open ? milliseconds(snapshot.outputLatencySamples, snapshot.sampleRate) : 0.0);

    // The chosen devices and input channel are reported even while the device is closed. The id is
    // built by the same function as those in the channel list below, so an agent can match the two
    // and send one back as sourceId.
    const auto inputSourceId = detail::deviceSourceId(snapshot.inputChannelStart, snapshot.inputChannelCount);
    object->setProperty("inputDeviceName", snapshot.inputDeviceName);
    object->setProperty("outputDeviceName", snapshot.outputDeviceName);
    object->setProperty("inputChannelStart", snapshot.inputChannelStart);
    object->setProperty("inputChannelCount", snapshot.inputChannelCount);
    object->setProperty("inputChannelSourceId", inputSourceId);
    object->setProperty("inputChannelLabel", ports.inputChannelLabel(snapshot.inputChannelChoices, inputSourceId));

    juce::Array<juce::var> channels;
    for (const auto& choice : snapshot.inputChannelChoices)
    {
        auto* channel = new juce::DynamicObject();
        channel->setProperty("sourceId", detail::deviceSourceId(choice.firstChannel, choice.channelCount));
        channel->setProperty("firstChannel", choice.firstChannel);
        channel->setProperty("channelCount", choice.channelCount);
        channel->setProperty("label", choice.label);
        // The same limit as in deviceSourceId: a count below 2 is mono and gets the "device-mono:"
        // prefix.
        channel->setProperty("mono", choice.channelCount < 2);
        channels.add(juce::var(channel));
    }
    object->setProperty("availableInputChannels", channels);

    // The port is asked only while a device is open; otherwise the size is 0, which the label
    // shows as "NOT AVAILABLE".
    const auto blockSize = open ? ports.currentBufferSize() : 0;
    object->setProperty("blockSize", blockSize);
    object->setProperty("blockSizeLabel",
                        blockSize < 1 ? juce::String("NOT AVAILABLE") : juce::String(blockSize) + " SAMPLES");
    // The same value under the second name that applyAudioBlockSizeFromMcp also accepts.
    object->setProperty("bufferSize", blockSize);
    juce::Array<juce::var> sizes;
    for (const auto size : ports.heldBufferSizes())
        sizes.add(size);
    object->setProperty("availableBlockSizes", sizes);

    object->setProperty("processBlockSize", snapshot.processBlockSize);
    object->setProperty("processBlockSizeLabel", ports.processBlockSizeLabel(snapshot.processBlockSize));
    object->setProperty("effectiveProcessBlockSize", snapshot.effectiveProcessBlockSize);
    object->setProperty("processLatencySamples", snapshot.processLatencySamples);
    object->setProperty("processLatencyMs", snapshot.processLatencyMs);

    const auto compensation = ports.pluginCompensationSamples();
    // This rate is not blanked for a closed device; a rate of 0 simply gives 0 ms.
    object->setProperty("pluginCompensationSamples", compensation);
    object->setProperty("pluginCompensationMs", milliseconds(compensation, snapshot.sampleRate));
    object->setProperty("pluginCompensationKnown", true);
    object->setProperty("availableProcessBlockSizes", juce::Array<juce::var> { 0, 512, 1024, 2048, 4096 });

    // The status is fetched once, so that state, reason, error and generation belong together.
    const auto status = ports.deviceStatus();
    object->setProperty("status", status.state);
    object->setProperty("statusReason", status.reason);
    object->setProperty("statusError", status.error);
    object->setProperty("statusGeneration", status.generation);
    return juce::var(object);
}

std::optional<int> DesktopAudioSettingsMcp::parseAudioBlockSizeVar(const juce::var& value)
{
    // Read in 64 bits so that the range check at the end sees the real value before it is narrowed
    // to int.
    std::int64_t size = 0;
    if (value.isInt() || value.isInt64())
        size = static_cast<std::int64_t>(static_cast<juce::int64>(value));
    else if (value.isDouble())
    {
        // The clamp keeps the conversion defined for huge doubles, and NaN and infinity are
        // refused before it. 256.9 becomes 256; 0.5 becomes 0 and -300.0 becomes -1, both of which
        // the final check refuses.
        const auto number = static_cast<double>(value);
        if (!std::isfinite(number))
            return std::nullopt;
        size = static_cast<std::int64_t>(std::clamp(std::trunc(number), -1.0, 1.0e9));
    }
    else if (value.isString())
    {
        // This lets an agent send back the label from the state: "512 SAMPLES" reads as 512.
        const auto digits = value.toString().retainCharacters("0123456789");
        // More digits than any buffer size could have would overflow the reading.
        if (digits.isEmpty() || digits.length() > 9)
            return std::nullopt;
        size = digits.getLargeIntValue();
    }
    else
        return std::nullopt;
    if (size <= 0 || size > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(size);
}

juce::var DesktopAudioSettingsMcp::applyAudioBlockSizeFromMcp(const juce::var& arguments)
{
    if (!arguments.isObject())
        return detail::failure("Set blockSize.");
    constexpr const char* sizeError = "blockSize must be a positive integer sample count.";
    // blockSize wins when both names are present; bufferSize is then not looked at, even if
    // blockSize turns out to be invalid.
    juce::var value;
    if (mcpargs::has(arguments, "blockSize"))
        value = arguments["blockSize"];
    else if (mcpargs::has(arguments, "bufferSize"))
        value = arguments["bufferSize"];
    else
        return detail::failure(sizeError);

    const auto size = parseAudioBlockSizeVar(value);
    if (!size)
        return detail::failure(sizeError);
    // The live list is asked here, not the held one the state answer shows, so a size an agent has
    // just read can still be refused if the device has changed since.
    const auto available = ports.availableBufferSizes();
    if (std::find(available.begin(), available.end(), *size) == available.end())
        return detail::failure("blockSize is not available for the current audio device.");

    // Must be read before recording. The flag compares the size in use, not the requested one, so
    // asking for 512 while 512 is already set succeeds with changed false.
    const auto before = ports.currentBufferSize();
    if (const auto error = ports.recordBlockSize(*size); error.isNotEmpty())
        return detail::failure(error);
    return detail::withChanged(audioDeviceSettingsStateVar(), ports.currentBufferSize() != before);
}

std::optional<juce::String> DesktopAudioSettingsMcp::parseAudioInputChannelSourceIdFromMcp(const juce::var& arguments,
                                                                                          juce::String& error)
{
    // The error is set first and cleared only on success, so each early return already carries it.
    error = "Set sourceId or firstChannel.";
    if (!arguments.isObject())
        return std::nullopt;
    juce::String id;
    // A sourceId that is present but blank does not fall back to firstChannel; it ends in the
    // error below.
    if (mcpargs::has(arguments, "sourceId"))
        id = arguments["sourceId"].toString().trim();
    else if (mcpargs::has(arguments, "firstChannel"))
    {
        // The clamp to 0..1048576 makes the narrowing to int lossless. firstChannel 2 with
        // channelCount 1 gives "device-mono:2"; without channelCount it means a pair and gives
        // "device:2".
        const auto first = std::clamp<std::int64_t>(mcpargs::integer(arguments, "firstChannel", 0), 0, 1 << 20);
        const bool mono = mcpargs::has(arguments, "channelCount") && mcpargs::integer(arguments, "channelCount", 2) < 2;
        id = detail::deviceSourceId(static_cast<int>(first), mono ? 1 : 2);
    }
    if (id.isEmpty())
        return std::nullopt;
    error = {};
    return id;
}

juce::var DesktopAudioSettingsMcp::applyAudioInputChannelFromMcp(const juce::var& arguments)
{
    juce::String error;
    const auto id = parseAudioInputChannelSourceIdFromMcp(arguments, error);
    if (!id)
        return detail::failure(error);

    // The parser checks only the form of the id. Whether such an input exists is decided here, by
    // building the id of each choice the devices offer now and looking for an exact match.
    const auto snapshot = ports.snapshot();
    const bool offered = std::any_of(snapshot.inputChannelChoices.begin(), snapshot.inputChannelChoices.end(),
                                     [&](const audio::AudioChannelPairChoice& choice) {
                                         return detail::deviceSourceId(choice.firstChannel, choice.channelCount) == *id;
                                     });
    if (!offered)
        return detail::failure("input channel is not available for the current audio device.");

    // Taken before recording, as for the block size, so that choosing the current input again
    // answers changed false.
    const auto before = ports.currentInputChannelSourceId();
    if (const auto recordError = ports.recordInputChannel(*id); recordError.isNotEmpty())
        return detail::failure(recordError);
    return detail::withChanged(audioDeviceSettingsStateVar(), ports.currentInputChannelSourceId() != before);
}

juce::var DesktopAudioSettingsMcp::audioImportSettingsStateVar() const
{
    const auto options = ports.importOptions();
    // Rate and format are normalised before they are shown: a stored format that is neither 16 bit
    // nor float is reported as 24 bit in all three format fields.
    const auto rate = audioImportSampleRateFromSetting(options.sampleRate);
    const auto format = options.bitDepth == ImportFormat::integer16 || options.bitDepth == ImportFormat::float32
                            ? options.bitDepth
                            : ImportFormat::integer24;
    auto* object = new juce::DynamicObject();
    object->setProperty("ok", true);
    object->setProperty("sampleRate", rate);
    object->setProperty("sampleRateLabel", juce::String(juce::roundToInt(rate)) + " HZ");
    object->setProperty("bitRate", importFormatLabel(format));
    object->setProperty("bitDepth", importBitDepth(format));
    object->setProperty("floatingPoint", format == ImportFormat::float32);
    object->setProperty("managedFormat", "wav");
    object->setProperty("convertedOnImport", true);
    return juce::var(object);
}

std::optional<double> DesktopAudioSettingsMcp::parseAudioImportSampleRateVar(const juce::var& value)
{
    // Types other than number and text leave the rate at 0, which matches neither accepted value.
    // Text may carry a unit: "48000 HZ" reads as 48000.
    double rate = 0.0;
    if (isMcpNumber(value))
        rate = static_cast<double>(value);
    else if (value.isString())
        rate = value.toString().retainCharacters("0123456789.").getDoubleValue();
    // Values close enough snap to the exact rate, so 44100.5 is stored as 44100.0; "44.1" is not
    // taken as kilohertz and gives none.
    if (std::abs(rate - 44100.0) <= 1.0)
        return 44100.0;
    if (std::abs(rate - 48000.0) <= 1.0)
        return 48000.0;
    return std::nullopt;
}

std::optional<int> DesktopAudioSettingsMcp::parseAudioImportBitRateVar(const juce::var& value)
{
    juce::String text;
    if (isMcpNumber(value))
    {
        // Converting a double outside the int range is undefined, so large and non-finite values
        // are refused first. The number then becomes text, 24.0 turning into "24", so numbers and
        // labels share one parser.
        const auto number = static_cast<double>(value);
        if (!std::isfinite(number) || std::abs(number) > 1.0e6)
            return std::nullopt;
        text = juce::String(static_cast<int>(number));
    }
    else if (value.isString())
        text = value.toString();
    else
        return std::nullopt;
    return parseAudioImportBitRate(text);
}

juce::var DesktopAudioSettingsMcp::applyAudioImportSettingsFromMcp(const juce::var& arguments)
{
    constexpr const char* nothingSet = "Set sampleRate, bitRate, or bitDepth.";
    if (!arguments.isObject())
        return detail::failure(nothingSet);

    // Edits are collected in a copy and recorded once after every argument has been checked. A
    // valid sampleRate beside a bad bitDepth therefore changes nothing, and a call that sets both
    // is recorded in one step.
    const auto before = ports.importOptions();
    auto options = before;
    bool any = false;
    if (mcpargs::has(arguments, "sampleRate"))
    {
        const auto rate = parseAudioImportSampleRateVar(arguments["sampleRate"]);
        if (!rate)
            return detail::failure("sampleRate must be 44100 or 48000");
        options.sampleRate = *rate;
        any = true;
    }
    if (mcpargs::has(arguments, "bitRate"))
    {
        const auto format = parseAudioImportBitRateVar(arguments["bitRate"]);
        if (!format)
            return detail::failure("bitRate must be 16 BIT, 24 BIT, or 32 BIT FLOAT");
        options.bitDepth = *format;
        any = true;
    }
    if (mcpargs::has(arguments, "bitDepth"))
    {
        // Read after bitRate and written to the same field, so bitDepth wins when both are given:
        // bitRate 16 with bitDepth 32 records 32 bit float.
        const auto format = parseAudioImportBitRateVar(arguments["bitDepth"]);
        if (!format)
            return detail::failure("bitDepth must be 16, 24, or 32");
        options.bitDepth = *format;
        any = true;
    }
    if (!any)
        return detail::failure(nothingSet);

    // This port returns no error, so the options are read back to learn what really took effect.
    // Rates are compared after normalising, so two stored values that stand for the same rate do
    // not count as a change.
    ports.recordImportOptions(options);
    const auto after = ports.importOptions();
    const bool changed = audioImportSampleRateFromSetting(after.sampleRate)
                             != audioImportSampleRateFromSetting(before.sampleRate)
                         || after.bitDepth != before.bitDepth;
    return detail::withChanged(audioImportSettingsStateVar(), changed);
}

} // namespace nolk::desktop
