#pragma once

#include "audio/devices/AudioDeviceSettingsChoices.h"
#include "audio/samples/AudioAssetImportOptions.h"
#include "desktop/controller/DesktopViewSettings.h"
#include "ui/theme/ThemePalette.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace nolk::audio
{
class SafeAudioDeviceCoordinator;
}

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

class DesktopUndoRedoService;

// Preferences as undo steps: each record method applies a changed value at once and records a
// step that already knows the old and the new value; undo and redo go through the same apply
// methods, which never record. Message thread only.
class DesktopPreferenceChanges
{
public:
    struct Ports
    {
        DesktopUndoRedoService& undoService;
        ui::ThemeSettings& theme;
        audio::SafeAudioDeviceCoordinator& devices;
        juce::AudioDeviceManager& deviceManager;
        // The controller's current import format, kept normalised here.
        audio::AudioAssetImportOptions& audioImportOptions;
        // The user settings file; null when none is open (nothing is stored then).
        std::function<juce::PropertiesFile*()> userSettings;
        // The views that show a switch: the DIAG page, every pads view (the detached window's
        // too), the song timeline and the UI page.
        std::function<void()> refreshSettingsDiagnostics;
        std::function<void(bool invert)> refreshInvertPadsSettings;
        std::function<void(const TimelineWaveformLodSettings&)> refreshTimelineWaveformLodSettings;
        // Stores the palette keys after a palette change.
        std::function<void()> saveTheme;
        // The settings dialog's palette preset choice and its four buttons.
        std::function<std::optional<ui::ThemePalettePreset>()> dialogSelectedPalettePreset;
        std::function<void(ui::ThemePalettePreset)> selectDialogPalettePreset;
        // The import format for later imports: the session, the dialog's copy and its menus.
        std::function<void(const audio::AudioAssetImportOptions&)> useAudioImportOptions;
        // The engine's render-ahead block size, then the engine prepared again for it.
        std::function<void(int blockSize)> setEngineProcessBlockSize;
        // After an input channel change: device inputs, routing and the timeline follow.
        std::function<void()> afterInputChannelChange;
        // The open dialog's AUDIO page reads the devices again.
        std::function<void()> refreshOpenAudioPage;
        // A device change that failed while undoing or redoing, on the AUDIO page.
        std::function<void(const juce::String& error)> showAudioDeviceError;
    };

    static constexpr const char* inputChannelUnavailableError = "INPUT CHANNEL UNAVAILABLE";

    explicit DesktopPreferenceChanges(Ports ports);

    // --- Switches -------------------------------------------------------------------------
    void recordDiagnosticProjectPathsChange(bool enabled);
    void recordDiagnosticMcpHistoryChange(bool enabled);
    void recordInvertPadsChange(bool enabled);
    void recordTimelineWaveformLodOnMovementChange(bool enabled);
    void recordTimelineWaveformLodOnAudioClipEditChange(bool enabled);
    void recordTimelineWaveformLodOnPlayChange(bool enabled);
    bool applyDiagnosticProjectPathsSetting(bool enabled);
    bool applyDiagnosticMcpHistorySetting(bool enabled);
    bool applyInvertPadsSetting(bool enabled);
    bool applyTimelineWaveformLodOnMovementSetting(bool enabled);
    bool applyTimelineWaveformLodOnAudioClipEditSetting(bool enabled);
    bool applyTimelineWaveformLodOnPlaySetting(bool enabled);

    // --- Palette preset -------------------------------------------------------------------
    void recordThemePalettePresetChange(ui::ThemePalettePreset preset);
    // The preset whose palette is shown (DARK, LIGHT, DARK 2, LIGHT 2 tested in that order),
    // else the one the dialog has selected.
    ui::ThemePalettePreset activeThemePalettePreset() const;

    // --- Audio import format --------------------------------------------------------------
    void recordAudioImportSettingsChange(audio::AudioAssetImportOptions options);
    void persistAudioImportSettings();
    static audio::AudioAssetImportOptions normalisedAudioImportOptions(audio::AudioAssetImportOptions options);
    static juce::String audioImportSettingsUndoName(const audio::AudioAssetImportOptions& before,
                                                    const audio::AudioAssetImportOptions& after);

    // --- Device: input channel, block sizes (each returns an error text, empty on success) ---
    juce::String recordAudioInputChannelChange(const juce::String& sourceId);
    juce::String applyAudioInputChannelSourceId(const juce::String& sourceId, bool fromSettingsDialog);
    juce::String currentAudioInputChannelSourceId();
    juce::String audioInputChannelLabel(const juce::String& sourceId);
    // The label of the choice a source id names among `choices`, else its channel numbers;
    // "NOT AVAILABLE" for an id of another kind.
    static juce::String audioInputChannelLabelAmong(const std::vector<audio::AudioChannelPairChoice>& choices,
                                                    const juce::String& sourceId);
    // "device-mono:" + first for fewer than two channels, else "device:" + first.
    static juce::String audioInputChannelSourceId(int firstChannel, int channelCount);
    // The first channel and the count (1 or 2) of a source id; none for another prefix.
    static std::optional<std::pair<int, int>> parseAudioInputChannelSourceId(const juce::String& sourceId);

    juce::String recordAudioBlockSizeChange(int size);
    juce::String applyAudioBlockSize(int size, bool fromSettingsDialog);
    juce::String recordAudioProcessBlockSizeChange(int size);
    juce::String applyAudioProcessBlockSize(int size, bool fromSettingsDialog);
    // "256 SAMPLES", or for AUTO "AUTO (512 SAMPLES)" with the size the device's buffer gives.
    juce::String audioProcessBlockSizeLabel(int size) const;

private:
    using BoolApply = bool (DesktopPreferenceChanges::*)(bool);
    void recordBooleanChange(bool current, bool enabled, BoolApply apply, const juce::String& subject);
    void storeBool(const char* key, bool value);
    bool readBool(const char* key, bool fallback) const;
    TimelineWaveformLodSettings storedTimelineWaveformLod() const;
    bool applyTimelineWaveformLod(const char* key, bool enabled);
    bool applyThemePalette(const ui::ThemePalette& palette);
    bool applyAudioImportOptions(const audio::AudioAssetImportOptions& options);
    int currentDeviceBufferSize() const;
    bool undoOrRedoRunning() const;
    // The apply function of a device step: a failure is shown, not handed to the history, so
    // a refused device cannot make it drop every step.
    std::function<bool(const juce::String&)> deviceStepApply(std::function<juce::String(const juce::String&)> apply);
    std::function<bool(const int&)> deviceStepApply(std::function<juce::String(int)> apply);

    Ports ports;
};

} // namespace nolk::desktop
