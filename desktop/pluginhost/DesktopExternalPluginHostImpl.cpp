/*
 * Sets up and tears down the plug-in host and answers what plug-ins are known. A live host owns
 * the formats, the known list, the out-of-process scanner and a timer; an offline host borrows the
 * live one's formats and descriptions. List requests go through a published snapshot, so they need
 * not wait for a scan, while a lookup for loading takes the list's own lock. Enabling or disabling
 * a plug-in only rewrites the stored set of disabled identifiers, which is read again for each
 * list.
 */
#include "desktop/pluginhost/DesktopExternalPluginHostImpl.h"

#include "desktop/pluginhost/DisabledPluginIdentifiers.h"
#include "desktop/pluginhost/ExternalPluginChoiceLists.h"
#include "desktop/pluginhost/ExternalPluginLog.h"
#include "desktop/pluginhost/OutOfProcessPluginProbe.h"
#include "desktop/pluginhost/OutOfProcessPluginScanner.h"

namespace nolk::desktop
{

DesktopExternalPluginHost::Impl::Impl(juce::ApplicationProperties& settings, ui::ThemeSettings& themeSettings)
    : properties(settings),
      theme(themeSettings),
      instanceFactory(formatManager, formatLock,
                      [this](const domain::ExternalPluginInsertState& state) { return descriptionFor(state); }),
      housekeeping({ .nowMs = [this] { return editorClockMs(); },
                     .endAudioDragHold = [this] { endAudioDragHold(); },
                     .flushPendingEditorCloses = [this] { flushPendingEditorCloses(); },
                     .flushPendingParameterUndoChanges = [this] { flushPendingParameterUndoChanges(); } }),
      scanSettings(settings),
      scanWorkerExecutable(juce::File::getSpecialLocation(juce::File::currentExecutableFile)),
      probeWorker(defaultPluginProbeWorkerOptions()),
      debuggerAttached([] { return juce::Process::isRunningUnderDebugger(); })
{
    // VST3 only here: Audio Unit hosting exists on macOS alone.
    formatManager.addDefaultFormats();

    auto workerOptions = defaultPluginScanWorkerOptions();
    // Looks the member up when called, so a path assigned after construction is the one returned.
    workerOptions.executable = [this] { return scanWorkerExecutable; };
    // The known list owns the scanner, whose callbacks capture this host; both go together as the
    // list is a member.
    knownPlugins.setCustomScanner(std::make_unique<OutOfProcessPluginScanner>(
        [this](const juce::String& formatName, const juce::String& candidate) {
            return isScanCandidateQuarantined(formatName, candidate);
        },
        [this](const juce::String& formatName, const juce::String& candidate, const juce::String& reason) {
            quarantineScanCandidate(formatName, candidate, reason);
        },
        std::move(workerOptions)));
    loadKnownPluginList();
    // One tick about every 33 ms, which is also how long work left for the timer may sit.
    startTimerHz(30);
}

// The format manager and its lock are used by reference, so both hosts contend for the same lock.
// The problem callback, probe options and debugger check are copies: replacing them on the live
// host later does not reach this one.
DesktopExternalPluginHost::Impl::Impl(OfflineOver offline)
    : properties(offline.live.properties),
      theme(offline.live.theme),
      pluginProblemCallback(offline.live.pluginProblemCallback),
      instanceFactory(offline.live.formatManager, offline.live.formatLock,
                      [&live = offline.live](const domain::ExternalPluginInsertState& state) { return live.descriptionFor(state); }),
      housekeeping({ .nowMs = [] { return juce::Time::getMillisecondCounterHiRes(); },
                     .endAudioDragHold = [] {},
                     .flushPendingEditorCloses = [] {},
                     .flushPendingParameterUndoChanges = [] {} }),
      scanSettings(offline.live.properties),
      probeWorker(offline.live.probeWorker),
      debuggerAttached(offline.live.debuggerAttached),
      liveHost(&offline.live)
{
}

DesktopExternalPluginHost::Impl::~Impl()
{
    // No tick may start work on slots that are being taken down.
    stopTimer();
    // Before any slot goes: a running scan holds the format manager and the known list.
    stopPluginScan();
    // Only an offline host destroyed off the message thread hands its instances over; a live host
    // releases them here whatever the thread.
    if (liveHost != nullptr && ! juce::MessageManager::existsAndIsCurrentThread())
        leaveInstancesToLiveHost();
    else
        releaseExternalPluginInsertsHere();
    destroyInstancesLeftByOfflineRuns();
}

void DesktopExternalPluginHost::Impl::timerCallback()
{
    finishDetachedReleases();
    collectRealtimeReports();
    housekeeping.tick(preserveUnpinnedEditorsUntilMs);
}

// If 40 plug-ins were published and a scan then takes the list's lock, callers get those 40 until
// the scan publishes again or ends. The result is never null, since the snapshot starts as an
// empty array.
DesktopExternalPluginHost::Impl::KnownTypes DesktopExternalPluginHost::Impl::knownTypes() const
{
    const juce::ScopedTryLock known(knownListLock);
    if (known.isLocked())
        publishKnownTypesLocked();
    // Taken only after publishing, which locks the same non-recursive mutex and would deadlock if
    // it were already held here.
    const std::lock_guard<std::mutex> lock(lastKnownTypesLock);
    return lastKnownTypes;
}

void DesktopExternalPluginHost::Impl::publishKnownTypesLocked() const
{
    // Copied before the snapshot's mutex is taken; otherwise readers turned away by the try-lock
    // would wait out the whole copy.
    auto types = std::make_shared<const juce::Array<juce::PluginDescription>>(knownPlugins.getTypes());
    const std::lock_guard<std::mutex> lock(lastKnownTypesLock);
    lastKnownTypes = std::move(types);
}

std::vector<ExternalPluginChoice> DesktopExternalPluginHost::Impl::availableEffectPlugins() const
{
    // The temporary pointer keeps this snapshot alive through the call, even if a newer one is
    // published meanwhile.
    return effectPluginChoices(*knownTypes(), loadDisabledPluginIdentifiers());
}

std::vector<ExternalPluginChoice> DesktopExternalPluginHost::Impl::availableInstrumentPlugins() const
{
    return instrumentPluginChoices(*knownTypes(), loadDisabledPluginIdentifiers());
}

std::vector<ExternalPluginListItem> DesktopExternalPluginHost::Impl::scannedPlugins() const
{
    return scannedPluginList(*knownTypes(), loadDisabledPluginIdentifiers());
}

// False means nothing was stored: the identifier was blank after trimming, or the switch produced
// no new list. The known list is not consulted.
bool DesktopExternalPluginHost::Impl::setScannedPluginEnabled(juce::String identifier, bool enabled)
{
    identifier = identifier.trim();
    if (identifier.isEmpty())
        return false;
    const auto changed = disabledPluginIdentifiersAfterSwitch(loadDisabledPluginIdentifiers(), identifier, enabled);
    if (!changed)
        return false;
    storeDisabledPluginIdentifiers(*changed);
    logPluginScan("plugin " + juce::String(enabled ? "enabled" : "disabled") + " identifier=" + identifier);
    return true;
}

juce::StringArray DesktopExternalPluginHost::Impl::loadDisabledPluginIdentifiers() const
{
    // The qualifier is needed because the member of the same name hides the free function.
    return desktop::loadDisabledPluginIdentifiers(properties.getUserSettings());
}

void DesktopExternalPluginHost::Impl::storeDisabledPluginIdentifiers(const juce::StringArray& identifiers)
{
    desktop::storeDisabledPluginIdentifiers(properties.getUserSettings(), identifiers);
}

std::optional<juce::PluginDescription>
DesktopExternalPluginHost::Impl::descriptionFor(const domain::ExternalPluginInsertState& state) const
{
    // An offline host never fills its own known list, so a lookup there would find nothing.
    if (liveHost != nullptr)
        return liveHost->descriptionFor(state);
    // Unlike knownTypes(), this waits for the lock, so during a scan it blocks until the scan lets
    // go.
    const juce::ScopedLock lock(knownListLock);
    if (auto known = knownPlugins.getTypeForIdentifierString(juce::String::fromUTF8(state.identifier.c_str())))
        return *known;
    return std::nullopt;
}

std::unique_ptr<juce::AudioPluginInstance>
DesktopExternalPluginHost::Impl::createInstance(const domain::ExternalPluginInsertState& state, double sampleRate,
                                                int blockSize, juce::String& error) const
{
    return instanceFactory.createInstance(state, sampleRate, blockSize, error);
}

} // namespace nolk::desktop
