#pragma once

#include "audio/engine/ExternalPluginInsertProcessor.h"
#include "desktop/pluginhost/ExternalPluginChoice.h"
#include "desktop/pluginhost/ExternalPluginLoadResult.h"
#include "desktop/pluginhost/ExternalPluginScanStatus.h"
#include "desktop/pluginhost/PluginQuarantineEntry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace juce
{
class ApplicationProperties;
class Component;
class File;
class KeyPress;
class UndoableAction;
class var;
} // namespace juce

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

class DesktopExternalPluginHostTestAccess;

// The one object of the running application that loads hosted plug-ins, keeps them alive and
// runs them for the engine, which reaches every hosted insert and instrument through the
// ExternalPluginInsertProcessor interface only. A thin facade: the work is done by its Impl and
// the Impl's collaborators.
//
// Plug-ins load only from the user's own scanned list: a saved reference whose identifier is not
// in that list is never loaded, whatever file it names.
//
// Built on the message thread, before the audio device opens; destroyed after the engine's
// audio callback is gone. A plug-in enters this process only through preparation, and only after
// it passed a probe in a child process with the same configuration and state. The audio thread
// processes published slots without a lock, an allocation or a wait; a message-thread change of
// a slot first takes it off the audio path, then waits until no realtime call is inside it.
class DesktopExternalPluginHost final : public audio::ExternalPluginInsertProcessor
{
public:
    // Both must outlive the host.
    DesktopExternalPluginHost(juce::ApplicationProperties& properties, ui::ThemeSettings& theme);
    ~DesktopExternalPluginHost() override;

    DesktopExternalPluginHost(const DesktopExternalPluginHost&) = delete;
    DesktopExternalPluginHost& operator=(const DesktopExternalPluginHost&) = delete;

    bool prepareExternalPluginInsert(int bank, int position, const std::string& effectId,
                                     const domain::ExternalPluginInsertState& state, std::uint64_t identityKey,
                                     double sampleRate, int blockSize, int outputChannels) override;
    void retainExternalPluginInserts(const std::vector<std::string>& effectIds) override;
    bool processExternalPluginInsert(int bank, int position, const std::string& effectId,
                                     juce::AudioBuffer<float>& buffer) override;
    int externalPluginLatencySamples(int bank, int position, const std::string& effectId) override;
    std::uint64_t externalPluginLatencyRevision() const override;
    audio::ExternalPluginProcessMetrics externalPluginProcessMetrics() const override;
    void resetExternalPluginProcessMetrics() override;
    std::optional<domain::ExternalPluginInsertState> captureStateForEffectId(const std::string& effectId) override;
    // What a save writes for the effect id, whose stored state in the project is `stored`: the
    // live instance's state, or, while a device stop has left none loaded, the state the last
    // one was released in as long as the project still stores what that one was given. Nothing
    // when neither holds. Message thread.
    std::optional<domain::ExternalPluginInsertState>
    captureStateForSave(const std::string& effectId, const domain::ExternalPluginInsertState& stored) override;
    void prepareExternalInstrument(const std::string& effectId, const domain::ExternalPluginInsertState& state,
                                   double sampleRate, int blockSize, int outputChannels) override;
    void noteOnExternalInstrument(const std::string& effectId, int note, int velocity, int noteKey) override;
    void noteOffExternalInstrument(const std::string& effectId, int note, int noteKey) override;
    bool processExternalInstrument(const std::string& effectId, juce::AudioBuffer<float>& buffer, int startSample,
                                   int numSamples) override;
    // Off the message thread (a sound server's notice that it died) the plug-ins only leave the
    // audio path and their slots there; their windows and instances go at the message thread's
    // next tick or host call.
    void releaseExternalPluginInserts() override;
    // Message thread: a host of its own for one offline run, with its own slots over this host's
    // known list and probe cache. It restores the states it is given and never touches the
    // instances the audio thread plays; it must go before this host. It may go on its run's
    // worker: this host's message thread then destroys its instances at its next tick.
    std::unique_ptr<audio::ExternalPluginInsertProcessor> createOfflineRenderHost() override;

    // Message thread. Loads and prepares an insert with the last configuration any preparation
    // used, without a place on the audio path (before its editor opens).
    ExternalPluginLoadResult primeExternalPluginInsert(const std::string& effectId,
                                                       const domain::ExternalPluginInsertState& state);
    // The last outcome for the effect id, else what its slot holds ("PLUGIN NOT LOADED" for none).
    ExternalPluginLoadResult loadStatusForEffectId(const std::string& effectId) const;

    // Message thread. Each replaces the stored callback (an empty function clears it); none is
    // called at once.
    // A key press in a plug-in editor window, offered to the application's shortcuts.
    void setShortcutPressedCallback(std::function<bool(const juce::KeyPress&)> callback);
    // Receives every finished undo step of the editor windows and of parameter undo.
    void setUndoableActionRecordedCallback(
        std::function<void(std::unique_ptr<juce::UndoableAction>, juce::String)> callback);
    // Kept for the engine's counters but never called: processing never waits for a lock, so it
    // never skips an insert for a busy one.
    void setInsertLockSkippedCallback(std::function<void()> callback);
    // Whether a dragged description can be rendered to audio, and starting that native drag.
    void setAudioDragCallbacks(std::function<bool(const juce::var&)> canRender,
                               std::function<bool(const juce::var&, juce::Component&)> start);
    // Every failure the host reports later, always on the message thread.
    void setPluginProblemCallback(std::function<void(std::string effectId, ExternalPluginLoadResult result)> callback);

    // ---- Editor windows (message thread) ----
    // Opens the insert's editor window, or shows its open one again with the new bypass setter,
    // state and transport override (the window's space key); loads and prepares the plug-in
    // first when needed. setBypassed changes the insert's bypass with an undo step and returns
    // whether it changed. "PLUGIN WINDOW READY" on success; every outcome is recorded.
    ExternalPluginLoadResult showEditorForEffectId(const std::string& effectId,
                                                   const domain::ExternalPluginInsertState& state, bool bypassed,
                                                   std::function<bool(bool)> setBypassed,
                                                   std::function<bool()> transportPlayOverride);
    // The same for an instrument, whose window has no BYPASS.
    ExternalPluginLoadResult showEditorForInstrument(const std::string& effectId,
                                                     const domain::ExternalPluginInsertState& state,
                                                     std::function<bool()> transportPlayOverride);
    // Shows the bypass state on the open window of the effect id, if any; calls no setter.
    void setOpenEditorBypassed(const std::string& effectId, bool bypassed);
    // Starts or renews the 8000 ms in which no open closes the unpinned windows, which stay on
    // top meanwhile.
    void preserveUnpinnedEditorsForAudioDrag();

    // The choosers' lists, rebuilt from the known plug-ins on every call (message thread).
    std::vector<ExternalPluginChoice> availableEffectPlugins() const;
    std::vector<ExternalPluginChoice> availableInstrumentPlugins() const;
    std::vector<ExternalPluginListItem> scannedPlugins() const;
    // Switches one plug-in on or off by its identifier; true when the stored list changed. It
    // does not unload a plug-in in use; callers rebuild the lists they show.
    bool setScannedPluginEnabled(juce::String identifier, bool enabled);

    // Scan settings (message thread). The stored mode's id ("vst", "au", "vst_au") and label.
    juce::String scanFormatModeId() const;
    juce::String scanFormatModeLabel() const;
    // True when the mode read from the id differs from the stored one, which it then replaces.
    bool setScanFormatModeId(juce::String id);
    // Extra folders every scanned format searches, in stored order.
    std::vector<juce::File> customScanPaths() const;
    bool addCustomScanPath(const juce::File& folder);
    bool removeCustomScanPath(const juce::File& folder);
    juce::File scanLogFile() const;
    // The quarantined scan candidates, "<format>\t<file or identifier>" each.
    juce::StringArray scanQuarantineKeys() const;
    // The same candidates with why and by whom each was quarantined.
    std::vector<PluginQuarantineEntry> quarantinedPlugins() const;

    // Rescans every plug-in of the stored mode on the calling thread and stores the list. Each
    // candidate is listed in a child process, never loaded here.
    void refreshKnownPlugins();
    // Starts the same scan on the host's one scan thread; its reports arrive on the message
    // thread in the order sent. A start while a scan runs only reports "SCAN ALREADY RUNNING".
    void scanKnownPluginsAsync(std::function<void(ExternalPluginScanStatus)> onStatus);

private:
    class Impl;
    friend class DesktopExternalPluginHostTestAccess;

    // An offline host over the live one's Impl.
    explicit DesktopExternalPluginHost(Impl& live);

    std::unique_ptr<Impl> impl;
};

} // namespace nolk::desktop
