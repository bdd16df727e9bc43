// The AUDIO and MIDI pages' value texts and status lines, written from a fresh device snapshot.
#include "desktop/settings/SettingsModal.h"
#include "platform/UnicodeText.h"

#include "audio/devices/SafeAudioDeviceCoordinator.h"

#include <cmath>
#include <sstream>

namespace nolk::desktop
{

namespace
{
// The general floating-point form: 48000.0 reads 48000.
juce::String plainNumber(double value)
{
    // The stream's default precision keeps six significant digits and drops trailing zeros:
    // 44100.0 reads 44100, while 1000000.0 would read 1e+06.
    std::ostringstream text;
    text << value;
    return juce::String(text.str());
}

// One decimal, halves rounded up: 10.67 reads 10.7.
juce::String oneDecimal(double value)
{
    // Rounds before the text is made, and the text always keeps its one decimal: 5.25 becomes
    // floor(53.0) / 10 and reads 5.3, and 10.0 reads 10.0.
    return juce::String(std::floor(value * 10.0 + 0.5) / 10.0, 1);
}

// Zero and negative values read as dashes, so a latency that isn't known doesn't pass for a
// measured one. A small positive value still counts: 0.04 reads 0.0 MS.
juce::String millisecondsOrDashes(double milliseconds)
{
    return milliseconds > 0.0 ? oneDecimal(milliseconds) + " MS" : juce::String("--");
}

// Tested from the largest size down, so the first match is the right class: 2048 is HIGH, 1024 is
// MED, and 1023 or an unknown size of 0 is LOW.
juce::String dropoutClass(int effectiveSize)
{
    if (effectiveSize >= 4096)
        return "DROPOUT MAX";
    if (effectiveSize >= 2048)
        return "DROPOUT HIGH";
    if (effectiveSize >= 1024)
        return "DROPOUT MED";
    return "DROPOUT LOW";
}
} // namespace

// The first choice that starts at the channel wins; a count of 0 or less accepts a choice of any
// width. When none fits, the label is built from the zero-based start: 2 reads 3/4, or 3 (MONO)
// for a count of 1.
juce::String SettingsModal::pairLabel(const std::vector<audio::AudioChannelPairChoice>& choices, int start, int count)
{
    if (choices.empty())
        return "NOT AVAILABLE";
    for (const auto& choice : choices)
        if (choice.firstChannel == start && (count <= 0 || choice.channelCount == count))
            return choice.label;
    if (count == 1)
        return juce::String(start + 1) + " (MONO)";
    return juce::String(start + 1) + "/" + juce::String(start + 2);
}

// A stored size above 0 is shown as it is. Otherwise the size is automatic and the effective one
// stands in brackets: 0 and 512 read AUTO (512 SAMPLES), 0 and 0 read AUTO (NOT AVAILABLE).
juce::String SettingsModal::audioProcessBlockSizeLabel(int storedSize, int effectiveSize)
{
    if (storedSize > 0)
        return juce::String(storedSize) + " SAMPLES";
    return "AUTO (" + (effectiveSize > 0 ? juce::String(effectiveSize) + " SAMPLES" : juce::String("NOT AVAILABLE"))
           + ")";
}

// Adds to the text the caller has already set. The generation is always added, reason and error
// only when they hold something, as in " / G3 / REASON / WARN TEXT".
void SettingsModal::appendSafeAudioStatus(juce::String& text, const audio::SafeAudioDeviceStatus& status)
{
    text << " / G" << status.generation;
    if (status.reason.isNotEmpty())
        text << " / " << platform::upperCaseText(status.reason);
    if (status.error.isNotEmpty())
        text << " / " << (status.state == audio::SafeAudioDeviceStatus::errorState ? "ERROR " : "WARN ")
             << platform::upperCaseText(status.error);
}

void SettingsModal::refreshAudioImportControls()
{
    // A rate within 1 Hz of 48000 counts as 48000, so the test doesn't hang on exact
    // floating-point equality.
    const bool at48k = std::abs(audioImportOptions.sampleRate - 48000.0) < 1.0;
    importSampleRateButton.setValueText(at48k ? "48000 HZ" : "44100 HZ", {});
    using Format = audio::AudioAssetImportOptions;
    const auto code = audioImportOptions.bitDepth;
    importBitRateButton.setValueText(code == Format::integer16 ? "16 BIT"
                                     : code == Format::float32 ? "32 BIT FLOAT"
                                                               : "24 BIT",
                                     {});
}

void SettingsModal::refreshAudioMidiControls()
{
    // The device texts below all come from this one snapshot, so they agree with each other. The
    // status lines are only stored here; paintPageItems draws them.
    const auto s = audioCoordinator.settings().snapshot();

    inputDeviceButton.setValueText(s.inputDeviceName, juce::String(s.inputDeviceNames.size()) + " INPUTS");
    outputDeviceButton.setValueText(s.outputDeviceName, juce::String(s.outputDeviceNames.size()) + " OUTPUTS");
    // The input count is passed on so that a mono choice and a pair with the same first channel
    // stay apart. Outputs pass 0, so their start channel alone decides.
    inputChannelsButton.setValueText(pairLabel(s.inputChannelChoices, s.inputChannelStart, s.inputChannelCount), {});
    outputChannelsButton.setValueText(pairLabel(s.outputChannelPairs, s.outputChannelStart, 0), {});
    deviceBlockSizeButton.setValueText(
        s.bufferSize > 0 ? juce::String(s.bufferSize) + " SAMPLES" : juce::String("NOT AVAILABLE"), {});
    // The class is taken from the effective size, not the stored one, so an automatic size is
    // rated too.
    processBlockSizeButton.setValueText(audioProcessBlockSizeLabel(s.processBlockSize, s.effectiveProcessBlockSize),
                                        dropoutClass(s.effectiveProcessBlockSize));
    midiInputButton.setValueText(s.midiInputName.isNotEmpty() ? s.midiInputName : juce::String("OFF"),
                                 juce::String(static_cast<int>(s.midiInputs.size())) + " DEVICES");
    // The empty list is handled first because the limit below needs a last element. The index is
    // then held inside the list: with three names, 5 picks the third.
    if (midiMappingPresetNames.empty())
        midiMappingPresetButton.setValueText("NO", {});
    else
        midiMappingPresetButton.setValueText(
            midiMappingPresetNames[static_cast<std::size_t>(juce::jlimit(
                0, static_cast<int>(midiMappingPresetNames.size()) - 1, selectedMidiMappingPresetIndex))],
            {});
    refreshAudioImportControls();

    if (s.audioDeviceOpen)
    {
        audioStatusText = "ACTIVE " + s.deviceName + " / " + plainNumber(s.sampleRate) + " HZ / "
                          + juce::String(s.bufferSize) + " SAMPLES";
        audioDriverLatencyText = "DRIVER IN " + millisecondsOrDashes(s.inputLatencyMs) + " / OUT "
                                 + millisecondsOrDashes(s.outputLatencyMs);
        // Compensation shows a number only when it is known and above 0; both other cases read as
        // dashes.
        audioProcessLatencyText =
            "PROCESS "
            + (s.effectiveProcessBlockSize > 0 ? juce::String(s.effectiveProcessBlockSize) + " SAMPLES"
                                               : juce::String("NOT AVAILABLE"))
            + " / " + millisecondsOrDashes(s.processLatencyMs) + " / PLUGIN COMP "
            + (s.pluginCompensationKnown ? millisecondsOrDashes(s.pluginCompensationMs) : juce::String("--"));
    }
    else
    {
        audioStatusText = "NO ACTIVE AUDIO DEVICE";
        audioDriverLatencyText = "DRIVER IN -- / OUT --";
        audioProcessLatencyText = "PROCESS " + audioProcessBlockSizeLabel(s.processBlockSize, s.effectiveProcessBlockSize)
                                  + " / -- / PLUGIN COMP --";
    }
    // Comes after both branches, since each assigns audioStatusText anew and would wipe out
    // anything added earlier.
    appendSafeAudioStatus(audioStatusText, audioCoordinator.status());
    midiInputStatusText = s.midiInputIdentifier.isNotEmpty() ? "MIDI INPUT ENABLED" : "MIDI INPUT OFF";

    // Runs last, when the buttons and status texts are already up to date; it may be unset.
    if (refreshAudioMidiControlsHook)
        refreshAudioMidiControlsHook();
}

} // namespace nolk::desktop
