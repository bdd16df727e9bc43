#pragma once

#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "desktop/pluginhost/ExternalPluginHousekeeping.h"
#include "desktop/pluginhost/ExternalPluginInstanceFactory.h"
#include "desktop/pluginhost/ExternalPluginRealtimeSlotTable.h"
#include "desktop/pluginhost/ExternalPluginScanSettings.h"
#include "desktop/pluginhost/ExternalPluginScanStatus.h"
#include "desktop/pluginhost/ExternalPluginSlot.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace nolk::desktop
{

// The host's data and the operations on it. Lock order: the format lock before the known-list
// lock; instance creation never holds both at once. A scan holds both for its whole run.
class DesktopExternalPluginHost::Impl final : private juce::Timer
{
public:
    using Slot = ExternalPluginSlot;
    static constexpr int slotCount = 32;

    Impl(juce::ApplicationProperties& properties, ui::ThemeSettings& theme);
    ~Impl() override;

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    std::vector<ExternalPluginChoice> availableEffectPlugins() const;
    std::vector<ExternalPluginChoice> availableInstrumentPlugins() const;
    std::vector<ExternalPluginListItem> scannedPlugins() const;
    bool setScannedPluginEnabled(juce::String identifier, bool enabled);
    juce::StringArray loadDisabledPluginIdentifiers() const;
    void storeDisabledPluginIdentifiers(const juce::StringArray& identifiers);

    // Scan settings, the scan and the quarantine (DesktopExternalPluginHostScan.cpp).
    ExternalPluginScanFormatMode loadScanFormatMode() const { return scanSettings.loadScanFormatMode(); }
    std::vector<juce::File> loadCustomScanPaths() const { return scanSettings.loadCustomScanPaths(); }
    juce::File deadMansPedalFile() const { return scanSettings.deadMansPedalFile(); }
    juce::FileSearchPath searchPathForFormat(juce::AudioPluginFormat& format) const
    {
        return scanSettings.searchPathForFormat(format);
    }
    void loadKnownPluginList();
    void storeKnownPluginList();
    void scanKnownPluginsAsync(std::function<void(ExternalPluginScanStatus)> onStatus);
    void refreshKnownPlugins();
    void runPluginScan(std::function<void(ExternalPluginScanStatus)> onStatus);
    void emitScanStatus(std::function<void(ExternalPluginScanStatus)> onStatus, ExternalPluginScanStatus status);
    // Asks a running scan to stop before its next candidate and waits for it.
    void stopPluginScan();
    bool isScanCandidateQuarantined(const juce::String& formatName, const juce::String& fileOrIdentifier) const
    {
        return scanSettings.isScanCandidateQuarantined(formatName, fileOrIdentifier);
    }
    void quarantineScanCandidate(const juce::String& formatName, const juce::String& fileOrIdentifier,
                                 const juce::String& reason)
    {
        scanSettings.quarantineScanCandidate(formatName, fileOrIdentifier, reason);
    }
    juce::StringArray loadScanQuarantineKeys() const { return scanSettings.loadScanQuarantineKeys(); }

    // The known description whose identifier string is exactly the state's identifier, or
    // nothing. Never built from the state's own fields: those come from project files, received
    // packages and agents, and a plug-in loads only from the user's scanned list.
    std::optional<juce::PluginDescription> descriptionFor(const domain::ExternalPluginInsertState& state) const;
    std::unique_ptr<juce::AudioPluginInstance> createInstance(const domain::ExternalPluginInsertState& state,
                                                              double sampleRate, int blockSize,
                                                              juce::String& error) const;

    // Housekeeping steps. No editor window and no parameter-undo monitor exists yet, so there
    // is nothing to end or flush.
    void endAudioDragHold() {}
    void flushPendingEditorCloses() {}
    void flushPendingParameterUndoChanges() {}

    juce::ApplicationProperties& properties;
    ui::ThemeSettings& theme;
    juce::AudioPluginFormatManager formatManager;
    juce::CriticalSection formatLock;
    juce::KnownPluginList knownPlugins;
    juce::CriticalSection knownListLock;
    std::array<Slot, slotCount> slots;
    ExternalPluginRealtimeSlotTable realtimeSlots;

    std::function<bool(const juce::KeyPress&)> shortcutPressedCallback;
    std::function<void(std::unique_ptr<juce::UndoableAction>, juce::String)> undoableActionRecordedCallback;
    std::function<void()> insertLockSkippedCallback;
    std::function<bool(const juce::var&)> canRenderAudioDragCallback;
    std::function<bool(const juce::var&, juce::Component&)> startAudioDragCallback;
    std::function<void(std::string, ExternalPluginLoadResult)> pluginProblemCallback;

    // Moves on every latency change of any slot; the engine rebuilds its delay compensation.
    std::atomic<std::uint64_t> latencyRevision { 0 };
    // The audio configuration of the last preparation that found a slot.
    double lastSampleRate { 44100.0 };
    std::int32_t lastBlockSize { 512 };
    std::int32_t lastOutputChannels { 2 };
    // Editor windows stay on top for an audio drag until then; 0 means no hold.
    double preserveUnpinnedEditorsUntilMs { 0.0 };

    ExternalPluginInstanceFactory instanceFactory;
    ExternalPluginHousekeeping housekeeping;
    ExternalPluginScanSettings scanSettings;
    // The program each scan candidate runs in: this application itself, started with the scan
    // switch. Set before a scan starts; tests point it elsewhere.
    juce::File scanWorkerExecutable;

    std::thread scanThread;
    std::atomic<bool> scanRunning { false };
    // Set only by the destructor; the scan stops before its next candidate or format.
    std::atomic<bool> scanCancelRequested { false };

private:
    friend class DesktopExternalPluginHostTestAccess;

    void timerCallback() override;
    // The format walk of both scans; the synchronous one reports nothing and is never stopped.
    void scanFormats(bool synchronous, const std::function<void(ExternalPluginScanStatus)>& onStatus);
};

} // namespace nolk::desktop
