#pragma once

#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "desktop/pluginhost/DetachedExternalPluginQueue.h"
#include "desktop/pluginhost/ExternalPluginHousekeeping.h"
#include "desktop/pluginhost/ExternalPluginInstanceFactory.h"
#include "desktop/pluginhost/ExternalPluginParameterUndoQueue.h"
#include "desktop/pluginhost/ExternalPluginRealtimeSlotTable.h"
#include "desktop/pluginhost/ExternalPluginScanSettings.h"
#include "desktop/pluginhost/ExternalPluginScanStatus.h"
#include "desktop/pluginhost/ExternalPluginSlot.h"
#include "desktop/pluginhost/OutOfProcessPluginScanner.h"
#include "desktop/pluginhost/PluginEditorWindow.h"
#include "desktop/pluginhost/PluginInstancesForMessageThread.h"
#include "desktop/pluginhost/PluginProbeAudioContext.h"
#include "desktop/pluginhost/ReleasedPluginInstanceKeeper.h"
#include "desktop/pluginhost/ReleasedPluginStates.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace nolk::desktop
{

// The host's data and the operations on it. Lock order: the format lock before the known-list
// lock; instance creation never holds both at once. A scan holds both for its whole run. The
// slots lock, then a slot's lock, then the load-status lock; the probe-cache lock alone, and no
// lock at all while a probe's child runs.
class DesktopExternalPluginHost::Impl final : private juce::Timer
{
public:
    using Slot = ExternalPluginSlot;
    static constexpr int slotCount = 32;

    Impl(juce::ApplicationProperties& properties, ui::ThemeSettings& theme);
    // An offline host's: its own slots, statuses and realtime table, while plug-in descriptions,
    // probes and instance creation go through the live host, whose known list and probe cache
    // it shares. No formats, no scanner and no timer of its own. The live host must outlive it.
    struct OfflineOver
    {
        Impl& live;
    };
    explicit Impl(OfflineOver offline);
    ~Impl() override;

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // The three lists read the known list without waiting on a scan (see knownTypes()).
    std::vector<ExternalPluginChoice> availableEffectPlugins() const;
    std::vector<ExternalPluginChoice> availableInstrumentPlugins() const;
    std::vector<ExternalPluginListItem> scannedPlugins() const;
    using KnownTypes = std::shared_ptr<const juce::Array<juce::PluginDescription>>;
    // The known plug-ins for the pages and choosers, which must answer at once: the list itself
    // when its lock is free, else (a scan holds it for its whole run, 30 s per hanging
    // candidate) the list as it was last read or as the last scan left it.
    KnownTypes knownTypes() const;
    // With the known-list lock held: the list as it is now becomes what knownTypes() answers.
    void publishKnownTypesLocked() const;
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
        scanSettings.quarantineScanCandidate(formatName, fileOrIdentifier, reason, PluginQuarantineCause::scan);
    }
    juce::StringArray loadScanQuarantineKeys() const { return scanSettings.loadScanQuarantineKeys(); }
    // Before a rescan the user started: the probes' quarantine goes, and with it every failed
    // probe outcome kept, so those plug-ins are scanned and probed again. A scan's own
    // quarantine stays.
    void liftProbeQuarantine();

    // The known description whose identifier string is exactly the state's identifier, or
    // nothing. Never built from the state's own fields: those come from project files, received
    // packages and agents, and a plug-in loads only from the user's scanned list.
    std::optional<juce::PluginDescription> descriptionFor(const domain::ExternalPluginInsertState& state) const;
    // The description a slot's live instance of this effect id and plug-in was created from,
    // or nothing; the known list is not read.
    std::optional<juce::PluginDescription> loadedDescriptionFor(const std::string& effectId,
                                                                const domain::ExternalPluginInsertState& state);
    // Whether the effect id's live instance was last prepared with the context's channels.
    bool loadedWithLayout(const std::string& effectId, const PluginProbeAudioContext& context);
    std::unique_ptr<juce::AudioPluginInstance> createInstance(const domain::ExternalPluginInsertState& state,
                                                              double sampleRate, int blockSize,
                                                              juce::String& error) const;

    // Preparation, release, state capture and load status (DesktopExternalPluginHostPrepare.cpp).
    // Message thread or the thread that starts the audio device; never the audio thread.
    ExternalPluginLoadResult prepareExternalPluginInsert(int bank, int position, const std::string& effectId,
                                                         const domain::ExternalPluginInsertState& state,
                                                         double sampleRate, std::uint64_t revision, int blockSize,
                                                         int outputChannels, bool instrument);
    ExternalPluginLoadResult primeExternalPluginInsert(const std::string& effectId,
                                                       const domain::ExternalPluginInsertState& state);
    void retainExternalPluginInserts(const std::vector<std::string>& effectIds);
    // Any thread but the audio thread. Off the message thread (a sound server's death stops the
    // device on its notice thread) the live host only takes every plug-in off the audio path
    // and out of its slot; the message thread closes their editors and destroys them at its next
    // host call or tick (finishDetachedReleases). Nothing there waits for the message thread.
    void releaseExternalPluginInserts();
    // The whole release on the calling thread: editors closed, instances released and destroyed.
    void releaseExternalPluginInsertsHere();
    void detachExternalPluginInserts();
    // On the message thread (nothing elsewhere): destroyDetachedPlugins.
    void finishDetachedReleases();
    // Closes the windows of the plug-ins detached elsewhere, keeps their states, releases and
    // destroys them.
    void destroyDetachedPlugins();
    // A released instance: kept for the run loop (see ReleasedPluginInstanceKeeper), unless an
    // offline host lets go of it off the message thread, which leaves it to the live host.
    void letGoOfInstance(std::unique_ptr<juce::AudioPluginInstance> released);
    // An offline host going on its run's worker: its instances leave the audio path here and the
    // live host's message thread destroys them. The states it kept go with it.
    void leaveInstancesToLiveHost();
    // The live host on the message thread: what offline runs left it.
    void destroyInstancesLeftByOfflineRuns();
    // The live host on the message thread, before a device stop releases its plug-ins: the
    // state of each is kept for its next instance.
    void keepStatesOfLoadedPlugins();
    // Keeps the instance's state for the effect id's next instance, unless a slot holds a newer
    // instance of it already. Message thread; a plug-in that fails to give its state keeps none.
    void keepReleasedState(const std::string& effectId, const domain::ExternalPluginInsertState& given,
                           juce::AudioPluginInstance& instance);
    std::optional<domain::ExternalPluginInsertState> captureStateForEffectId(const std::string& effectId);
    ExternalPluginLoadResult loadStatusForEffectId(const std::string& effectId);
    void recordLoadStatus(const std::string& effectId, const ExternalPluginLoadResult& result);
    // Any thread, the audio thread included.
    void notifyPluginProblemAsync(const std::string& effectId, const ExternalPluginLoadResult& result) const;
    bool pluginIdentityChanged(const Slot& slot, const std::string& effectId,
                               const domain::ExternalPluginInsertState& state) const;
    // The three below with the slot's lock held.
    void clearRealtimeReferencesForSlot(Slot& slot);
    void updateSlotLatencySamplesLocked(Slot& slot, const std::string& effectId, bool log);
    void publishRealtimeSlotLocked(Slot& slot);
    // Returns once no realtime call is inside the slot, which must be off the audio path. No
    // limit: going on would free or re-prepare an instance a call may still be inside. Then
    // reports what the last calls wrote, before the caller changes the slot or records more.
    void waitForRealtimeCalls(Slot& slot);
    // Message thread: reports what the audio thread wrote into the slots' realtime reports.
    void collectRealtimeReports();
    // The same for one slot, with the slots lock held.
    void reportRealtimeFailures(Slot& slot);
    // The cached outcome of the probe key, or a new probe of the known plug-in, kept as well.
    ExternalPluginLoadResult probeKnownPlugin(const domain::ExternalPluginInsertState& state,
                                              const juce::PluginDescription& known,
                                              const PluginProbeAudioContext& context);

    // The audio thread (DesktopExternalPluginHostRealtime.cpp, DesktopExternalPluginHostInstruments.cpp).
    // A realtime call inside one published slot: counted in the slot for its whole duration, or
    // no slot at all when none was found, or when it was unpublished or given to another effect
    // id between the lookup and the count.
    struct RealtimeCall
    {
        RealtimeCall(Slot* found, std::uint64_t expectedHash) noexcept;
        ~RealtimeCall();
        RealtimeCall(const RealtimeCall&) = delete;
        RealtimeCall& operator=(const RealtimeCall&) = delete;

        Slot* slot { nullptr };
        juce::AudioProcessor* processor { nullptr };
    };
    Slot* realtimeSlotForEffectIdHash(std::uint64_t hash) noexcept;
    Slot* insertSlotFor(int bank, int position, std::uint64_t hash) noexcept;
    bool processExternalPluginInsert(int bank, int position, const std::string& effectId,
                                     juce::AudioBuffer<float>& buffer) noexcept;
    int externalPluginLatencySamples(int bank, int position, const std::string& effectId) noexcept;
    void queueInstrumentMidi(const std::string& effectId, const juce::MidiMessage& message) noexcept;
    bool processExternalInstrument(const std::string& effectId, juce::AudioBuffer<float>& buffer, int startSample,
                                   int numSamples) noexcept;
    void unpublishFromAudioThread(Slot& slot) noexcept;
    // While an editor is being built the slot is left alone; its first skip is reported.
    bool pausedForEditor(Slot& slot, bool instrument) noexcept;
    // Counts the non-finite samples replaced in the slot's output, and reports the first block.
    void noteNonFiniteOutput(Slot& slot, int replaced, bool instrument) noexcept;
    // Runs a call into the plug-in; when it throws, the slot leaves the audio path and the
    // failure goes into its report. Returns whether the call returned.
    template <typename Call>
    bool callPluginOnAudioThread(Slot& slot, ExternalPluginRealtimeReport::Kind failure, Call&& call) noexcept
    {
        try
        {
            call();
            return true;
        }
        catch (const std::exception& exception)
        {
            unpublishFromAudioThread(slot);
            slot.realtimeReport.failure(failure, exception.what());
        }
        catch (...)
        {
            unpublishFromAudioThread(slot);
            slot.realtimeReport.failure(failure, nullptr);
        }
        return false;
    }
    void updateLatencyFromAudioThread(Slot& slot, juce::AudioProcessor& processor) noexcept;
    void recordPluginProcessTime(Slot& slot, int blockSize, std::uint64_t micros) noexcept;
    static std::uint64_t processClockMicros() noexcept;
    // Any thread; atomic stores only.
    void resetExternalPluginProcessMetrics() noexcept;
    // Message thread and render threads.
    audio::ExternalPluginProcessMetrics externalPluginProcessMetrics() const;

    // Message thread, after an editor window was built for the effect id: prepares its plug-in
    // again with the slot's stored configuration (some plug-ins change their layout once an
    // editor exists) and puts it back on the audio path. Takes the slots lock and the slot's
    // lock itself. "PLUGIN READY AFTER EDITOR INIT" on success; every outcome is recorded.
    ExternalPluginLoadResult reprepareAfterEditorCreated(const std::string& effectId);

    // ---- Editor windows (DesktopExternalPluginHostEditorWindows.cpp). Message thread. ----
    // At most one window per effect id; an open first loads and prepares the plug-in when it
    // needs it, and closes the other unpinned windows unless an audio-drag hold is in force or
    // Shift and a mouse button are held. While a window is created, shown or destroyed, the
    // audio thread leaves its plug-in alone.
    ExternalPluginLoadResult showEditorForEffectId(const std::string& effectId,
                                                   const domain::ExternalPluginInsertState& state, bool bypassed,
                                                   std::function<bool(bool)> setBypassed,
                                                   std::function<bool()> transportPlayOverride, bool isInstrument);
    ExternalPluginLoadResult showEditorForInstrument(const std::string& effectId,
                                                     const domain::ExternalPluginInsertState& state,
                                                     std::function<bool()> transportPlayOverride);
    void setOpenEditorBypassed(const std::string& effectId, bool bypassed);
    void preserveUnpinnedEditorsForAudioDrag();
    // Destroys the windows whose close is pending (every open and every tick).
    void flushPendingEditorCloses();
    void closeUnpinnedEditorsExcept(const std::string& keepEffectId);
    void closeEditorForEffectId(const std::string& effectId);
    void destroyEditorWindow(std::unique_ptr<PluginEditorWindow>& window) noexcept;
    void destroyEditorWindows();
    bool setEditorProcessingPaused(const std::string& effectId, bool paused, const char* reason, bool onlyIfValid);
    bool keepProcessingPausedForEditorClose(const std::string& effectId);
    void handleEditorCloseRequested(const std::string& effectId);
    void scheduleEditorProcessLogging(const std::string& effectId);
    // The timer's end of an expired audio-drag hold: held windows go back to their pin state.
    void endAudioDragHold();

    // The plug-in of the effect id is left alone by the audio thread for the scope's life; the
    // construction returns once no realtime call is inside it any more.
    class ScopedEditorLifecycleProcessingPause
    {
    public:
        ScopedEditorLifecycleProcessingPause(Impl& host, std::string effectId, const char* reason);
        ~ScopedEditorLifecycleProcessingPause();
        ScopedEditorLifecycleProcessingPause(const ScopedEditorLifecycleProcessingPause&) = delete;
        ScopedEditorLifecycleProcessingPause& operator=(const ScopedEditorLifecycleProcessingPause&) = delete;

    private:
        Impl& host;
        std::string effectId;
        const char* reason;
        bool engaged { false };
    };

    // Oldest first; an entry is empty only in the middle of a destruction.
    std::vector<std::unique_ptr<PluginEditorWindow>> editorWindows;
    // Closed by the user, destroyed at the next tick or open; each id at most once.
    std::vector<std::string> pendingEditorCloses;
    // The clock of the audio-drag hold, in ms; tests step it by hand.
    std::function<double()> editorClockMs { [] { return juce::Time::getMillisecondCounterHiRes(); } };
    // Builds a new window with the given builder; tests wrap it (a constructor that throws, work
    // done while the window is built). Empty: the builder alone.
    std::function<std::unique_ptr<PluginEditorWindow>(const std::function<std::unique_ptr<PluginEditorWindow>()>&)>
        editorWindowConstruction;

    // ---- Parameter undo (DesktopExternalPluginHostParameterUndo.cpp). Message thread. ----
    class ParameterUndoAction;
    // With the slot's lock held, once the slot has an instance without a monitor.
    void attachParameterMonitorLocked(Slot& slot, const std::string& effectId);
    // The timer's poll of every monitor, and the quiet commit of the settled changes.
    void flushPendingParameterUndoChanges();
    // Undo and redo: writes one value into the live plug-in of the locator's effect id. False
    // when nothing was written (no such plug-in or parameter, or the plug-in threw, which takes
    // it out of processing).
    bool applyParameterUndoValue(const PluginParameterLocator& locator, float value);

    // Set only while undo or redo writes a value: the plug-in's own callbacks are then ignored.
    std::atomic<bool> applyingParameterUndo { false };
    ExternalPluginParameterUndoQueue parameterUndo;

    juce::ApplicationProperties& properties;
    ui::ThemeSettings& theme;
    juce::AudioPluginFormatManager formatManager;
    juce::CriticalSection formatLock;
    juce::KnownPluginList knownPlugins;
    juce::CriticalSection knownListLock;
    // The last list knownTypes() or a scan published; its lock is held only to swap the pointer,
    // taken after the known-list lock, never before it.
    mutable KnownTypes lastKnownTypes { std::make_shared<const juce::Array<juce::PluginDescription>>() };
    mutable std::mutex lastKnownTypesLock;
    // Declared before the slots, so that it outlives them.
    ReleasedPluginInstanceKeeper releasedInstances;
    DetachedExternalPluginQueue detachedPlugins;
    PluginInstancesForMessageThread instancesLeftByOfflineRuns;
    ReleasedPluginStates releasedStates;
    std::array<Slot, slotCount> slots;
    juce::CriticalSection slotsLock;
    ExternalPluginRealtimeSlotTable realtimeSlots;
    // Every probe outcome by probe key, failures included, for the life of the host.
    std::map<std::string, ExternalPluginLoadResult> probeCache;
    juce::CriticalSection probeCacheLock;
    // The last outcome that concerned each effect id.
    std::map<std::string, ExternalPluginLoadResult> loadStatus;
    juce::CriticalSection loadStatusLock;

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
    // How probes run their child: this application with the probe switch, at most 45000 ms.
    PluginScanWorkerOptions probeWorker;
    // Whether this process runs under a debugger, which refuses in-process loads.
    std::function<bool()> debuggerAttached;

    // The live host this offline host works over; null for the live host itself.
    Impl* const liveHost { nullptr };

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
