/*
 * Applies changes to the user's preferences and records them as undo steps. A record method
 * compares the current value with the requested one, returns if they agree, applies the new value
 * and then records an action holding both. The action goes through the same apply method as the
 * change itself, so undo and redo refresh the same places. Device changes also return an error
 * text, and they read the value back after applying, so the step holds what the device took and
 * not what was asked for. Functions among the ports may be empty and are tested before use.
 */
#include "desktop/controller/DesktopPreferenceChanges.h"

#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "desktop/controller/DesktopAudioImportSettings.h"
#include "desktop/controller/DesktopUndoRedoService.h"
#include "desktop/controller/undo/DesktopSettingUndoActions.h"
#include "ui/theme/ThemeSettings.h"

#include <cmath>

namespace nolk::desktop
{

namespace
{
constexpr const char* includeProjectPathsKey = "desktop.diagnostics.includeProjectPaths";
constexpr const char* includeMcpHistoryKey = "desktop.diagnostics.includeMcpHistory";
// The two prefixes differ at their seventh character, so an id can match only one of them and the
// order in which they are tested does not matter.
constexpr const char* monoSourcePrefix = "device-mono:";
constexpr const char* pairSourcePrefix = "device:";

juce::String importRateText(double rate)
{
    // Rounding affects the text alone: a rate of 44100.0 reads "44100 HZ".
    return juce::String(juce::roundToInt(rate)) + " HZ";
}

juce::String importFormatLabel(int format)
{
    if (format == audio::AudioAssetImportOptions::integer16)
        return "16 BIT";
    if (format == audio::AudioAssetImportOptions::float32)
        return "32 BIT FLOAT";
    // Any other value is labelled as 24 bit, in line with normalisedAudioImportOptions, which
    // turns unknown formats into integer24.
    return "24 BIT";
}
} // namespace

DesktopPreferenceChanges::DesktopPreferenceChanges(Ports portsToUse) : ports(std::move(portsToUse)) {}

bool DesktopPreferenceChanges::undoOrRedoRunning() const
{
    // Import format and device changes ask this before recording. A change that arrives while a
    // step is being undone or redone is still applied, but must not add a step to the history in
    // use.
    return ports.undoService.undoManager.isPerformingUndoRedo();
}

// --- Switches ---------------------------------------------------------------------------------

void DesktopPreferenceChanges::storeBool(const char* key, bool value)
{
    // Without user settings the value is not stored, yet the callers still go on to refresh.
    // Saving at once means the switch does not depend on a later save.
    if (auto* settings = ports.userSettings ? ports.userSettings() : nullptr)
    {
        settings->setValue(key, value);
        settings->saveIfNeeded();
    }
}

bool DesktopPreferenceChanges::readBool(const char* key, bool fallback) const
{
    const auto* settings = ports.userSettings ? ports.userSettings() : nullptr;
    return settings != nullptr ? settings->getBoolValue(key, fallback) : fallback;
}

void DesktopPreferenceChanges::recordBooleanChange(bool current, bool enabled, BoolApply apply,
                                                   const juce::String& subject)
{
    // Choosing the value already in force must not leave an undo step that does nothing.
    if (current == enabled)
        return;
    (this->*apply)(enabled);
    // The step keeps a pointer to this object, so the object has to live as long as the undo
    // history can call the step. For a switch going from off to on the step holds false and true,
    // and its name starts with "Enable".
    auto step = std::make_unique<DesktopBooleanSettingUndoAction>(
        [this, apply](const bool& value) { return (this->*apply)(value); }, current, enabled);
    ports.undoService.recordAlreadyPerformed(std::move(step), (enabled ? "Enable " : "Disable ") + subject,
                                             DesktopUndoRedoService::asNewStep);
}

void DesktopPreferenceChanges::recordDiagnosticProjectPathsChange(bool enabled)
{
    recordBooleanChange(readBool(includeProjectPathsKey, false), enabled,
                        &DesktopPreferenceChanges::applyDiagnosticProjectPathsSetting,
                        "diagnostic project paths in support bundle");
}

void DesktopPreferenceChanges::recordDiagnosticMcpHistoryChange(bool enabled)
{
    const auto* settings = ports.userSettings ? ports.userSettings() : nullptr;
    // This switch is on by default: missing settings or a missing key count as on, and only a
    // trimmed "0" means off. That fits storeBool, since JUCE writes a bool as 1 or 0.
    const bool current = settings == nullptr || settings->getValue(includeMcpHistoryKey, "1").trim() != "0";
    recordBooleanChange(current, enabled, &DesktopPreferenceChanges::applyDiagnosticMcpHistorySetting,
                        "diagnostic MCP history in support bundle");
}

void DesktopPreferenceChanges::recordInvertPadsChange(bool enabled)
{
    recordBooleanChange(readBool(invertPadsKey, false), enabled, &DesktopPreferenceChanges::applyInvertPadsSetting,
                        "invert pads");
}

void DesktopPreferenceChanges::recordTimelineWaveformLodOnMovementChange(bool enabled)
{
    // The current value comes from the timeline settings loader, so the default for a missing key
    // is decided there and not by a fallback here.
    recordBooleanChange(storedTimelineWaveformLod().onMovement, enabled,
                        &DesktopPreferenceChanges::applyTimelineWaveformLodOnMovementSetting,
                        "waveform LOD on timeline movement");
}

void DesktopPreferenceChanges::recordTimelineWaveformLodOnAudioClipEditChange(bool enabled)
{
    recordBooleanChange(storedTimelineWaveformLod().onAudioClipEdit, enabled,
                        &DesktopPreferenceChanges::applyTimelineWaveformLodOnAudioClipEditSetting,
                        "waveform LOD while editing timeline audio clips");
}

void DesktopPreferenceChanges::recordTimelineWaveformLodOnPlayChange(bool enabled)
{
    recordBooleanChange(storedTimelineWaveformLod().onPlay, enabled,
                        &DesktopPreferenceChanges::applyTimelineWaveformLodOnPlaySetting,
                        "waveform LOD during song playback");
}

bool DesktopPreferenceChanges::applyDiagnosticProjectPathsSetting(bool enabled)
{
    storeBool(includeProjectPathsKey, enabled);
    if (ports.refreshSettingsDiagnostics)
        ports.refreshSettingsDiagnostics();
    // The answer is true even when there were no settings to write to; it reports that the step
    // ran, not that the value was stored.
    return true;
}

bool DesktopPreferenceChanges::applyDiagnosticMcpHistorySetting(bool enabled)
{
    storeBool(includeMcpHistoryKey, enabled);
    if (ports.refreshSettingsDiagnostics)
        ports.refreshSettingsDiagnostics();
    return true;
}

bool DesktopPreferenceChanges::applyInvertPadsSetting(bool enabled)
{
    storeBool(invertPadsKey, enabled);
    // The new value is passed on directly and not read back, so the pads follow it even when it
    // could not be stored.
    if (ports.refreshInvertPadsSettings)
        ports.refreshInvertPadsSettings(enabled);
    return true;
}

TimelineWaveformLodSettings DesktopPreferenceChanges::storedTimelineWaveformLod() const
{
    return loadTimelineWaveformLodSettings(ports.userSettings ? ports.userSettings() : nullptr);
}

bool DesktopPreferenceChanges::applyTimelineWaveformLod(const char* key, bool enabled)
{
    // Storing has to come first, because the refresh receives the whole set of waveform switches
    // as read back from the settings. Changing one key therefore keeps the other switches as
    // stored.
    storeBool(key, enabled);
    if (ports.refreshTimelineWaveformLodSettings)
        ports.refreshTimelineWaveformLodSettings(storedTimelineWaveformLod());
    return true;
}

bool DesktopPreferenceChanges::applyTimelineWaveformLodOnMovementSetting(bool enabled)
{
    return applyTimelineWaveformLod(TimelineWaveformLodSettings::onMovementKey, enabled);
}

bool DesktopPreferenceChanges::applyTimelineWaveformLodOnAudioClipEditSetting(bool enabled)
{
    return applyTimelineWaveformLod(TimelineWaveformLodSettings::onAudioClipEditKey, enabled);
}

bool DesktopPreferenceChanges::applyTimelineWaveformLodOnPlaySetting(bool enabled)
{
    return applyTimelineWaveformLod(TimelineWaveformLodSettings::onPlayKey, enabled);
}

// --- Palette preset ---------------------------------------------------------------------------

ui::ThemePalettePreset DesktopPreferenceChanges::activeThemePalettePreset() const
{
    using ui::ThemePalettePreset;
    // A preset counts as active only if its whole palette equals the current one; the first match
    // in this order wins.
    for (auto preset : { ThemePalettePreset::dark, ThemePalettePreset::light, ThemePalettePreset::dark2,
                         ThemePalettePreset::light2 })
        if (ports.theme.palette() == ui::ThemePalette::preset(preset))
            return preset;
    // Custom colours match no preset. The dialog's own selection then decides, and dark is the
    // answer when there is none.
    const auto selected = ports.dialogSelectedPalettePreset ? ports.dialogSelectedPalettePreset() : std::nullopt;
    return selected.value_or(ThemePalettePreset::dark);
}

bool DesktopPreferenceChanges::applyThemePalette(const ui::ThemePalette& palette)
{
    // The theme must change before the dialog is updated, since activeThemePalettePreset finds the
    // preset by looking at the theme's palette.
    ports.theme.setPalette(palette);
    if (ports.saveTheme)
        ports.saveTheme();
    if (ports.selectDialogPalettePreset)
        ports.selectDialogPalettePreset(activeThemePalettePreset());
    return true;
}

void DesktopPreferenceChanges::recordThemePalettePresetChange(ui::ThemePalettePreset preset)
{
    // Whole palettes are kept instead of preset names, so an undo can bring back custom colours
    // that belong to no preset. `before` has to be taken ahead of applyThemePalette, which
    // overwrites the theme's palette.
    const auto before = ports.theme.palette();
    const auto after = ui::ThemePalette::preset(preset);
    if (before == after)
    {
        // Nothing changes, but the button of the preset on screen lights.
        if (ports.selectDialogPalettePreset)
            ports.selectDialogPalettePreset(preset);
        return;
    }
    applyThemePalette(after);
    auto step = std::make_unique<DesktopThemePaletteUndoAction>(
        [this](const ui::ThemePalette& palette) { return applyThemePalette(palette); }, before, after);
    ports.undoService.recordAlreadyPerformed(
        std::move(step), juce::String("Change UI palette to ") + ui::themePalettePresetLabel(preset),
        DesktopUndoRedoService::asNewStep);
}

// --- Audio import format ----------------------------------------------------------------------

audio::AudioAssetImportOptions DesktopPreferenceChanges::normalisedAudioImportOptions(
    audio::AudioAssetImportOptions options)
{
    options.sampleRate = audioImportSampleRateFromSetting(options.sampleRate);
    using Format = audio::AudioAssetImportOptions;
    // The two named formats pass unchanged and everything else becomes integer24, so later code
    // has three formats to deal with.
    if (options.bitDepth != Format::integer16 && options.bitDepth != Format::float32)
        options.bitDepth = Format::integer24;
    return options;
}

juce::String DesktopPreferenceChanges::audioImportSettingsUndoName(const audio::AudioAssetImportOptions& before,
                                                                   const audio::AudioAssetImportOptions& after)
{
    // The caller has made sure that something differs, so the last return means that the format
    // alone changed. A new rate of 48000 together with float32 gives "Change audio import format
    // to 48000 HZ / 32 BIT FLOAT".
    const bool rateChanged = before.sampleRate != after.sampleRate;
    const bool formatChanged = before.bitDepth != after.bitDepth;
    if (rateChanged && formatChanged)
        return "Change audio import format to " + importRateText(after.sampleRate) + " / "
               + importFormatLabel(after.bitDepth);
    if (rateChanged)
        return "Change SAMPLE RATE to " + importRateText(after.sampleRate) + " for audio import";
    return "Change BIT RATE to " + importFormatLabel(after.bitDepth) + " for audio import";
}

void DesktopPreferenceChanges::persistAudioImportSettings()
{
    auto* settings = ports.userSettings ? ports.userSettings() : nullptr;
    if (settings == nullptr)
        return;
    settings->setValue(audioImportSampleRateKey, audioImportSampleRateFromSetting(ports.audioImportOptions.sampleRate));
    using Format = audio::AudioAssetImportOptions;
    const auto format = ports.audioImportOptions.bitDepth;
    // The float format is written as "32f" and the integer ones as bare numbers. Both keys are set
    // before the single save.
    settings->setValue(audioImportBitRateKey,
                       format == Format::integer16 ? "16" : (format == Format::float32 ? "32f" : "24"));
    settings->saveIfNeeded();
}

bool DesktopPreferenceChanges::applyAudioImportOptions(const audio::AudioAssetImportOptions& options)
{
    // The normalised options are put in the ports first, because the callback and
    // persistAudioImportSettings both take them from there.
    ports.audioImportOptions = normalisedAudioImportOptions(options);
    if (ports.useAudioImportOptions)
        ports.useAudioImportOptions(ports.audioImportOptions);
    persistAudioImportSettings();
    return true;
}

void DesktopPreferenceChanges::recordAudioImportSettingsChange(audio::AudioAssetImportOptions options)
{
    // Both sides are normalised before the comparison, so a request that differs only in ways
    // normalising removes changes nothing and records nothing.
    const auto before = normalisedAudioImportOptions(ports.audioImportOptions);
    const auto after = normalisedAudioImportOptions(options);
    if (before.sampleRate == after.sampleRate && before.bitDepth == after.bitDepth)
        return;
    applyAudioImportOptions(after);
    // The options are in force by now; only the recording is skipped during an undo or redo.
    if (undoOrRedoRunning())
        return;
    auto step = std::make_unique<DesktopAudioImportSettingsUndoAction>(
        [this](const audio::AudioAssetImportOptions& value) { return applyAudioImportOptions(value); }, before,
        after);
    ports.undoService.recordAlreadyPerformed(std::move(step), audioImportSettingsUndoName(before, after),
                                             DesktopUndoRedoService::asNewStep);
}

// --- Devices ----------------------------------------------------------------------------------

std::function<bool(const juce::String&)> DesktopPreferenceChanges::deviceStepApply(
    std::function<juce::String(const juce::String&)> apply)
{
    // The step answers true even if the device refuses the value, and the error is shown to the
    // user instead. JUCE's UndoManager clears its history when an undo or redo reports failure, so
    // a device that has been unplugged should not cost the user the other steps. The overload for
    // sizes works the same way.
    return [this, apply = std::move(apply)](const juce::String& value) {
        const auto error = apply(value);
        if (error.isNotEmpty() && ports.showAudioDeviceError)
            ports.showAudioDeviceError(error);
        return true;
    };
}

std::function<bool(const int&)> DesktopPreferenceChanges::deviceStepApply(std::function<juce::String(int)> apply)
{
    return [this, apply = std::move(apply)](const int& value) {
        const auto error = apply(value);
        if (error.isNotEmpty() && ports.showAudioDeviceError)
            ports.showAudioDeviceError(error);
        return true;
    };
}

juce::String DesktopPreferenceChanges::audioInputChannelSourceId(int firstChannel, int channelCount)
{
    // Counts below 2 are written as mono and negative channels become 0. First channel 2 with
    // count 2 gives "device:2", while -1 with count 1 gives "device-mono:0".
    return juce::String(channelCount < 2 ? monoSourcePrefix : pairSourcePrefix) + juce::String(juce::jmax(0, firstChannel));
}

std::optional<std::pair<int, int>> DesktopPreferenceChanges::parseAudioInputChannelSourceId(
    const juce::String& sourceId)
{
    // Text that is not a number reads as 0, so "device:abc" yields channel 0 with count 2. An id
    // with neither prefix yields nothing.
    const auto read = [](const juce::String& number) { return juce::jmax(0, number.trim().getIntValue()); };
    if (sourceId.startsWith(monoSourcePrefix))
        return std::pair { read(sourceId.substring(juce::String(monoSourcePrefix).length())), 1 };
    if (sourceId.startsWith(pairSourcePrefix))
        return std::pair { read(sourceId.substring(juce::String(pairSourcePrefix).length())), 2 };
    return std::nullopt;
}

juce::String DesktopPreferenceChanges::currentAudioInputChannelSourceId()
{
    const auto snapshot = ports.devices.settings().snapshot();
    return audioInputChannelSourceId(snapshot.inputChannelStart, snapshot.inputChannelCount);
}

juce::String DesktopPreferenceChanges::audioInputChannelLabel(const juce::String& sourceId)
{
    return audioInputChannelLabelAmong(ports.devices.settings().availableInputChannelChoices(), sourceId);
}

juce::String DesktopPreferenceChanges::audioInputChannelLabelAmong(
    const std::vector<audio::AudioChannelPairChoice>& choices, const juce::String& sourceId)
{
    const auto parsed = parseAudioInputChannelSourceId(sourceId);
    if (!parsed)
        return "NOT AVAILABLE";
    const auto [first, count] = *parsed;
    // Counts are compared only as mono or not mono, the same distinction the id makes.
    for (const auto& choice : choices)
        if (choice.firstChannel == first && (choice.channelCount < 2) == (count < 2))
            return choice.label;
    // No listed choice fits, so the label is built from the zero-based channel: 2 becomes "3
    // (MONO)" for a single channel and "3/4" for a pair.
    if (count < 2)
        return juce::String(first + 1) + " (MONO)";
    return juce::String(first + 1) + "/" + juce::String(first + 2);
}

// The recorded steps pass true for `fromSettingsDialog`, so undo and redo refresh an open audio
// page; the direct change passes false and skips that refresh.
juce::String DesktopPreferenceChanges::applyAudioInputChannelSourceId(const juce::String& sourceId,
                                                                      bool fromSettingsDialog)
{
    const auto parsed = parseAudioInputChannelSourceId(sourceId);
    if (!parsed)
        return inputChannelUnavailableError;
    const auto [first, count] = *parsed;
    juce::String error;
    // A choice already in force is not applied to the device again. The error then stays empty and
    // the follow-up for a successful change still runs.
    if (!ports.devices.currentInputChannelChoiceMatches(first, count))
        error = ports.devices.applyInputChannelChoice(first, count);
    // The refresh does not depend on success, so after a refused change the page can show what is
    // still in force.
    if (fromSettingsDialog && ports.refreshOpenAudioPage)
        ports.refreshOpenAudioPage();
    if (error.isEmpty() && ports.afterInputChannelChange)
        ports.afterInputChannelChange();
    return error;
}

juce::String DesktopPreferenceChanges::recordAudioInputChannelChange(const juce::String& sourceId)
{
    const auto before = currentAudioInputChannelSourceId();
    if (sourceId == before)
        return {};
    if (auto error = applyAudioInputChannelSourceId(sourceId, false); error.isNotEmpty())
        return error;
    // The selection is read back because the devices may settle on something other than the
    // request. If it equals the old one, there is nothing to undo.
    const auto after = currentAudioInputChannelSourceId();
    if (after != before && !undoOrRedoRunning())
    {
        auto step = std::make_unique<DesktopStringSettingUndoAction>(
            deviceStepApply([this](const juce::String& id) { return applyAudioInputChannelSourceId(id, true); }),
            before, after);
        ports.undoService.recordAlreadyPerformed(std::move(step),
                                                 "Change INPUT CHANNELS to " + audioInputChannelLabel(after),
                                                 DesktopUndoRedoService::asNewStep);
    }
    return {};
}

int DesktopPreferenceChanges::currentDeviceBufferSize() const
{
    // Only an open device has a size; a stored one does not count.
    auto* device = ports.deviceManager.getCurrentAudioDevice();
    // 0 stands for no open device, and the callers test for it.
    return device != nullptr ? device->getCurrentBufferSizeSamples() : 0;
}

juce::String DesktopPreferenceChanges::applyAudioBlockSize(int size, bool fromSettingsDialog)
{
    juce::String error;
    const int current = currentDeviceBufferSize();
    // Only a known, equal size skips the device call. With no device open the current size is 0,
    // so the request is still passed on.
    if (!(current > 0 && size > 0 && size == current))
        error = ports.devices.applyBufferSize(size);
    if (fromSettingsDialog && ports.refreshOpenAudioPage)
        ports.refreshOpenAudioPage();
    return error;
}

juce::String DesktopPreferenceChanges::recordAudioBlockSizeChange(int size)
{
    const int before = currentDeviceBufferSize();
    if (size == before)
        return {};
    if (auto error = applyAudioBlockSize(size, false); error.isNotEmpty())
        return error;
    const int after = currentDeviceBufferSize();
    // Both sizes must be known, since a step from 0 would have no real size to return to. If the
    // device runs at 256, is asked for 500 and takes 512, the step holds 256 and 512 and is named
    // after 512.
    if (before > 0 && after > 0 && before != after && !undoOrRedoRunning())
    {
        auto step = std::make_unique<DesktopIntSettingUndoAction>(
            deviceStepApply([this](int value) { return applyAudioBlockSize(value, true); }), before, after);
        ports.undoService.recordAlreadyPerformed(std::move(step),
                                                 "Change BLOCK SIZE to " + juce::String(after) + " SAMPLES",
                                                 DesktopUndoRedoService::asNewStep);
    }
    return {};
}

juce::String DesktopPreferenceChanges::applyAudioProcessBlockSize(int size, bool fromSettingsDialog)
{
    auto& settings = ports.devices.settings();
    auto error = settings.applyProcessBlockSize(size);
    // The engine is told only after the setting was accepted. It gets the effective size, worked
    // out from the stored process block size and the current buffer size, because the stored value
    // may be 0 for automatic.
    if (error.isEmpty() && ports.setEngineProcessBlockSize)
        ports.setEngineProcessBlockSize(audio::GlobalAudioMidiDeviceSettingsController::effectiveProcessBlockSize(
            settings.currentProcessBlockSize(), settings.currentBufferSize()));
    if (fromSettingsDialog && ports.refreshOpenAudioPage)
        ports.refreshOpenAudioPage();
    return error;
}

juce::String DesktopPreferenceChanges::recordAudioProcessBlockSizeChange(int size)
{
    auto& settings = ports.devices.settings();
    const int before = settings.currentProcessBlockSize();
    // Negative requests count as 0, the automatic setting, so asking for -1 while it is automatic
    // changes nothing.
    if (juce::jmax(0, size) == before)
        return {};
    if (auto error = applyAudioProcessBlockSize(size, false); error.isNotEmpty())
        return error;
    const int after = settings.currentProcessBlockSize();
    // Unlike the device block size, 0 is a real value here, so a change to or from automatic is
    // recorded as well.
    if (after != before && !undoOrRedoRunning())
    {
        auto step = std::make_unique<DesktopIntSettingUndoAction>(
            deviceStepApply([this](int value) { return applyAudioProcessBlockSize(value, true); }), before, after);
        ports.undoService.recordAlreadyPerformed(
            std::move(step), "Change PROCESS BLOCK SIZE to " + audioProcessBlockSizeLabel(after),
            DesktopUndoRedoService::asNewStep);
    }
    return {};
}

juce::String DesktopPreferenceChanges::audioProcessBlockSizeLabel(int size) const
{
    if (size > 0)
        return juce::String(size) + " SAMPLES";
    // Passing 0 as the process block size asks for the automatic result at the current buffer
    // size, so the label shows the number of samples that automatic amounts to now.
    const auto effective = audio::GlobalAudioMidiDeviceSettingsController::effectiveProcessBlockSize(
        0, ports.devices.settings().currentBufferSize());
    return "AUTO (" + juce::String(effective) + " SAMPLES)";
}

} // namespace nolk::desktop
