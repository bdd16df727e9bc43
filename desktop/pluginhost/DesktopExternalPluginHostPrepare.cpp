// Preparation of hosted plug-ins: the probe in a child process and its cache, the claim of a
// slot, creation, preparation and publication to the audio path; retention, release, state
// capture and the load status of each effect id.
#include "desktop/pluginhost/DesktopExternalPluginHostImpl.h"

#include "desktop/pluginhost/ExternalPluginDescriptionRules.h"
#include "desktop/pluginhost/ExternalPluginEffectIdHash.h"
#include "desktop/pluginhost/ExternalPluginLog.h"
#include "desktop/pluginhost/ExternalPluginLogText.h"
#include "desktop/pluginhost/ExternalPluginProbeKey.h"
#include "desktop/pluginhost/OutOfProcessPluginProbe.h"
#include "desktop/pluginhost/PluginCallGuard.h"
#include "desktop/pluginhost/PluginChannelLayoutCheck.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
// After this many 1 ms polls the wait is logged once, and goes on.
constexpr int realtimeWaitsBeforeLog = 200;

// "effect=<id> plugin=<display name>", the subject of most lines here.
juce::String subject(const std::string& effectId, const domain::ExternalPluginInsertState& state)
{
    return "effect=" + detail::utf8(effectId) + " plugin=" + pluginDisplayName(state);
}

// The rate is compared with a tolerance for rounding, the other values exactly. An instrument is
// prepared with 0 inputs and an insert with at least 1, so the input count also tells those two
// layouts apart.
bool sameConfiguration(const ExternalPluginSlot& slot, const PluginProbeAudioContext& context)
{
    return juce::approximatelyEqual(slot.preparedSampleRate, context.sampleRate)
        && slot.preparedBlockSize == context.blockSize && slot.preparedInputChannels == context.inputChannels
        && slot.preparedOutputChannels == context.outputChannels;
}
} // namespace

// Takes one effect from its saved state to a plug-in the audio thread can call, in a fixed order:
// checks, probe, slot, instance, preparation, publication. The probe runs before slotsLock is held
// for the claim, since it can take seconds. For a plug-in already loaded and prepared with the
// same configuration, the slow steps fall away: the state is remembered, the latency read and the
// slot published again.
ExternalPluginLoadResult DesktopExternalPluginHost::Impl::prepareExternalPluginInsert(
    int bank, int position, const std::string& effectId, const domain::ExternalPluginInsertState& state,
    double sampleRate, std::uint64_t revision, int blockSize, int outputChannels, bool instrument)
{
    // A window left open over a plug-in detached elsewhere must not be found as this one's.
    finishDetachedReleases();
    const auto refuse = [&](const juce::String& event, ExternalPluginLoadResult result) {
        logPluginRuntime("prepare skipped " + event + " " + subject(effectId, state)
                         + (result.message.isEmpty() ? juce::String() : " message=" + result.message));
        recordLoadStatus(effectId, result);
        return result;
    };

    // A failure the audio thread met is reported before this preparation records its own.
    collectRealtimeReports();
    if (effectId.empty() || ! state.isValid())
    {
        logPluginRuntime("prepare skipped invalid " + subject(effectId, state));
        const ExternalPluginLoadResult invalid { false, "INVALID PLUGIN INSERT" };
        recordLoadStatus(effectId, invalid);
        return invalid;
    }

    // Only the user's scanned list names what runs, in a child or here; the state's own file is
    // never used. A plug-in that crashed or hung once stays out until the user rescans. One
    // loaded already under this identity keeps the description it was created from: the known
    // list is read only to create an instance, since a running scan holds it for minutes.
    auto known = loadedDescriptionFor(effectId, state);
    const bool loadedHere = known.has_value();
    if (! known)
        known = descriptionFor(state);
    if (! known)
        return refuse("description-not-found", { false, "PLUGIN DESCRIPTION NOT FOUND" });
    // Asked for a plug-in that is already loaded as well, by the known format and file. The
    // refusal comes before any slot is touched, so a running instance is left as it was.
    if (isScanCandidateQuarantined(known->pluginFormatName, known->fileOrIdentifier))
        return refuse("quarantined", { false, "PLUGIN QUARANTINED" });

    PluginProbeAudioContext context;
    // Arguments out of range are moved into it, not refused: a rate of 0 becomes 1.0, a block of 0
    // becomes 1 and 12 outputs become 8. An insert gets as many inputs as outputs.
    context.sampleRate = std::max(sampleRate, 1.0);
    context.blockSize = std::max(blockSize, 1);
    context.outputChannels = juce::jlimit(1, 8, outputChannels);
    context.inputChannels = instrument ? 0 : context.outputChannels;
    context.instrumentLayout = instrument;

    // An instance already loaded here under this identity passed its probe before it was
    // created: a new block size, rate or saved state needs no new child (seconds on the message
    // thread). A new channel layout is probed: the child checks it more strictly than here.
    if (! loadedHere || ! loadedWithLayout(effectId, context))
    {
        const auto probe = probeKnownPlugin(state, *known, context);
        if (! probe.ok)
        {
            // Leaving before a slot is claimed keeps an instance that is loaded in another layout
            // as it was.
            logPluginRuntime("prepare skipped probe-failed " + subject(effectId, state) + " message=" + probe.message);
            recordLoadStatus(effectId, probe);
            return probe;
        }
    }
    // Asked after the probe, so a plug-in that fails by itself is reported as such, and this
    // message appears only when the probe passed or was not needed. An empty callback counts as no
    // debugger.
    if (debuggerAttached && debuggerAttached())
        return refuse("debugger-attached", { false, "PLUGIN PROBE OK, BUT DEBUGGER IS ATTACHED. RUN NOLK STUDIO "
                                                    "WITHOUT A DEBUGGER TO LOAD THIS PLUGIN." });

    // Held until the method returns, like the slot's own lock below, so other callers that take
    // these locks never see a slot half claimed or half prepared. The audio thread takes neither;
    // it is kept out by clearing its references and waiting.
    const juce::ScopedLock slotsGuard(slotsLock);
    // The effect's own slot is looked for first, so preparing an id again does not take a second
    // one; a free slot is used only when it has none.
    auto slotOf = std::find_if(slots.begin(), slots.end(), [&](const Slot& slot) { return slot.effectId == effectId; });
    if (slotOf == slots.end())
        slotOf = std::find_if(slots.begin(), slots.end(), [](const Slot& slot) { return slot.isFree(); });
    if (slotOf == slots.end())
    {
        logPluginRuntime("prepare skipped no-slot " + subject(effectId, state));
        const ExternalPluginLoadResult noSlot { false, "NO FREE EXTERNAL PLUGIN SLOT" };
        recordLoadStatus(effectId, noSlot);
        return noSlot;
    }
    auto& slot = *slotOf;
    const juce::ScopedLock slotGuard(slot.lock);
    // Remembered for primeExternalPluginInsert, which is given no configuration and loads with the
    // last one stored here.
    lastOutputChannels = context.outputChannels;
    lastBlockSize = context.blockSize;
    lastSampleRate = context.sampleRate;

    juce::String creationError;
    if (pluginIdentityChanged(slot, effectId, state) || slot.instance == nullptr)
    {
        logPluginRuntime("create begin " + subject(effectId, state) + " thread=" + pluginHostThreadLabel());
        // The old instance goes in this order: its editor closes, the audio thread loses its way
        // in, calls already inside run out, and only then is the instance let go. Any earlier, and
        // the window or the audio thread could still be using it.
        closeEditorForEffectId(slot.effectId);
        clearRealtimeReferencesForSlot(slot);
        waitForRealtimeCalls(slot);
        letGoOfInstance(slot.release());
        slot.effectId = effectId;
        slot.state = state;
        slot.revision = revision;
        slot.valid = state.isValid();
        // The state a device stop released this effect's last instance in, unless the project
        // has given it another since.
        slot.instance = createInstance(releasedStates.takeFor(effectId, state), context.sampleRate, context.blockSize,
                                       creationError);
        // Stored together with the instance it created: loadedDescriptionFor hands it to later
        // preparations, which then need not read the known list.
        if (slot.instance != nullptr)
            slot.description = known;
        else if (creationError.isNotEmpty())
            recordLoadStatus(effectId, { false, creationError });
        // The new instance has not been through prepareToPlay, so the check further down must not
        // pass it even when rate, block size and channels equal the earlier ones.
        slot.prepared = false;
        logPluginRuntime("create done effect=" + detail::utf8(effectId)
                         + " ok=" + detail::onOrOff(slot.instance != nullptr));
    }
    else
    {
        // The live instance keeps its live state: a new saved state is only remembered.
        slot.state = state;
        slot.revision = revision;
        slot.valid = state.isValid();
    }

    // A live instance's own edits become undo steps; an offline host's instances have no editor.
    if (liveHost == nullptr && slot.instance != nullptr && slot.parameterMonitor == nullptr)
        attachParameterMonitorLocked(slot, effectId);

    // The slot keeps the effect's id and state without an instance. The next preparation therefore
    // finds the same slot and, as the pointer is null, tries the creation again.
    if (slot.instance == nullptr)
    {
        logPluginRuntime("prepare skipped no-instance " + subject(effectId, state));
        const ExternalPluginLoadResult noInstance { false, creationError.isNotEmpty()
                                                               ? creationError
                                                               : juce::String("PLUGIN INSTANCE COULD NOT BE CREATED") };
        recordLoadStatus(effectId, noInstance);
        return noInstance;
    }

    // A change in one of the four values, or a slot taken off the audio path since, brings a full
    // preparation. Going from blocks of 256 to 512 keeps the instance and its live state and only
    // prepares it again.
    if (! (slot.prepared && sameConfiguration(slot, context)))
    {
        logPluginRuntime("prepare begin effect=" + detail::utf8(effectId)
                         + " rate=" + juce::String(context.sampleRate, 1) + " block=" + juce::String(context.blockSize)
                         + " inputs=" + juce::String(context.inputChannels)
                         + " outputs=" + juce::String(context.outputChannels)
                         + " thread=" + pluginHostThreadLabel());
        // Clearing must come before waiting: while the slot can still be found, new calls could
        // keep entering and the wait might not end.
        clearRealtimeReferencesForSlot(slot);
        waitForRealtimeCalls(slot);

        juce::String error;
        // Two failures are told apart: returned is false when the guarded call did not come
        // through, layoutAccepted when it did but the channels were turned down. The text for the
        // user is in error either way.
        bool layoutAccepted = true;
        const bool returned = callGuarded(
            [&] {
                slot.instance->setPlayConfigDetails(context.inputChannels, context.outputChannels, context.sampleRate,
                                                    context.blockSize);
                layoutAccepted = validatePluginChannelConfiguration(*slot.instance, context.inputChannels,
                                                                    context.outputChannels, instrument, error,
                                                                    "prepare");
                if (! layoutAccepted)
                    return;
                slot.instance->prepareToPlay(context.sampleRate, context.blockSize);
                // Written only once prepareToPlay has returned, so a layout that was rejected or
                // made the plug-in throw is not recorded as prepared.
                slot.preparedSampleRate = context.sampleRate;
                slot.preparedBlockSize = context.blockSize;
                slot.preparedInputChannels = context.inputChannels;
                slot.preparedOutputChannels = context.outputChannels;
            },
            "PLUGIN PREPARE FAILED", "prepare exception effect=" + detail::utf8(effectId), error);
        if (! returned || ! layoutAccepted)
        {
            // The instance stays in the slot, off the audio path, so a later preparation of the
            // same plug-in can try again without creating it anew.
            slot.prepared = false;
            if (! layoutAccepted)
                logPluginRuntime("prepare layout rejected effect=" + detail::utf8(effectId) + " message=" + error);
            recordLoadStatus(effectId, { false, error });
            return { false, error };
        }

        // The buffers get their size while the audio thread is still kept out, because it does not
        // allocate and has to work with what it finds. processExternalInstrument, for one, returns
        // false when its buffer is shorter than the samples asked for.
        slot.prepareWorkBuffers(context.inputChannels, context.outputChannels, context.blockSize, instrument);
        slot.prepared = true;
        logPluginRuntime("prepare done effect=" + detail::utf8(effectId));
    }

    // Read after preparation because a plug-in may change its latency in prepareToPlay.
    updateSlotLatencySamplesLocked(slot, effectId, true);
    // Comes after everything the audio thread will use is in place. Inserts are also entered by
    // bank and position; an instrument has no such place and is looked up by the hash of its
    // effect id.
    publishRealtimeSlotLocked(slot);
    if (! instrument)
        realtimeSlots.publish(bank, position, slot);
    const ExternalPluginLoadResult ready { true, "PLUGIN READY" };
    recordLoadStatus(effectId, ready);
    return ready;
}

// Gives a description only when this id holds a live instance of the same plug-in. Without an
// instance, or when the state now names another plug-in, the result is empty and the caller turns
// to the known list.
std::optional<juce::PluginDescription>
DesktopExternalPluginHost::Impl::loadedDescriptionFor(const std::string& effectId,
                                                      const domain::ExternalPluginInsertState& state)
{
    const juce::ScopedLock slotsGuard(slotsLock);
    for (auto& slot : slots)
    {
        if (slot.effectId != effectId)
            continue;
        const juce::ScopedLock slotGuard(slot.lock);
        if (slot.instance != nullptr && ! pluginIdentityChanged(slot, effectId, state))
            return slot.description;
        return std::nullopt;
    }
    return std::nullopt;
}

// Compares channels only, so a new rate or block size does not count as a change. An insert
// prepared with 2 inputs and 2 outputs matches a request for 2 and 2 at any block size; a request
// for 1 and 1 does not, and leads to a probe. Whether the slot is on the audio path plays no part.
bool DesktopExternalPluginHost::Impl::loadedWithLayout(const std::string& effectId,
                                                       const PluginProbeAudioContext& context)
{
    const juce::ScopedLock slotsGuard(slotsLock);
    for (auto& slot : slots)
    {
        if (slot.effectId != effectId)
            continue;
        const juce::ScopedLock slotGuard(slot.lock);
        return slot.instance != nullptr && slot.preparedInputChannels == context.inputChannels
            && slot.preparedOutputChannels == context.outputChannels;
    }
    return false;
}

ExternalPluginLoadResult DesktopExternalPluginHost::Impl::probeKnownPlugin(const domain::ExternalPluginInsertState& state,
                                                                           const juce::PluginDescription& known,
                                                                           const PluginProbeAudioContext& context)
{
    // An offline host asks the live one, so both share one cache, and a plug-in already probed
    // with the same key starts no second child.
    if (liveHost != nullptr)
        return liveHost->probeKnownPlugin(state, known, context);
    // The child is told the known plug-in, whatever file the saved state names.
    auto probed = state;
    probed.formatName = known.pluginFormatName.toStdString();
    probed.fileOrIdentifier = known.fileOrIdentifier.toStdString();
    // Built after the known name and file were put in, so the cached answer belongs to the plug-in
    // the child really loads.
    const auto key = externalPluginProbeKey(probed, context);
    {
        // Let go before the child starts, so a probe that takes seconds holds up no other lookup.
        const juce::ScopedLock lock(probeCacheLock);
        if (const auto cached = probeCache.find(key); cached != probeCache.end())
            return cached->second;
    }

    // Each failure is kept too: a child that hung would otherwise block every publication for
    // the whole time-out again.
    const auto outcome = runPluginProbe(probed, context, probeWorker);
    // Only an outcome that carries a reason goes into quarantine; other failures just stay in the
    // cache. The next preparation of a quarantined plug-in is turned away before it gets as far as
    // a probe.
    if (outcome.quarantineReason.isNotEmpty())
        scanSettings.quarantineScanCandidate(known.pluginFormatName, known.fileOrIdentifier, outcome.quarantineReason,
                                             PluginQuarantineCause::probe);
    const juce::ScopedLock lock(probeCacheLock);
    probeCache[key] = outcome.result;
    return outcome.result;
}

// Loads a plug-in before it has a place in a bank, hence -1 for both bank and position. It goes
// through the full preparation with the last configuration used, as an insert and not as an
// instrument.
ExternalPluginLoadResult
DesktopExternalPluginHost::Impl::primeExternalPluginInsert(const std::string& effectId,
                                                           const domain::ExternalPluginInsertState& state)
{
    logPluginRuntime("prime begin " + subject(effectId, state) + " thread=" + pluginHostThreadLabel());
    const auto result = prepareExternalPluginInsert(-1, -1, effectId, state, lastSampleRate, 0, lastBlockSize,
                                                    lastOutputChannels, false);
    logPluginRuntime("prime done effect=" + detail::utf8(effectId) + " loaded=" + detail::onOrOff(result.ok)
                     + " message=" + result.message);
    return result;
}

// Releases the slots whose effect id is not in the list; an empty list releases all of them. Slots
// that stay are not touched, so their plug-ins play on.
void DesktopExternalPluginHost::Impl::retainExternalPluginInserts(const std::vector<std::string>& effectIds)
{
    finishDetachedReleases();
    collectRealtimeReports();
    releasedStates.retainOnly(effectIds);
    const juce::ScopedLock slotsGuard(slotsLock);
    for (auto& slot : slots)
    {
        if (slot.isFree() || std::find(effectIds.begin(), effectIds.end(), slot.effectId) != effectIds.end())
            continue;
        closeEditorForEffectId(slot.effectId);
        const juce::ScopedLock slotGuard(slot.lock);
        clearRealtimeReferencesForSlot(slot);
        waitForRealtimeCalls(slot);
        letGoOfInstance(slot.release());
    }
}

// Takes one of three ways. A live host called off the message thread only detaches its plug-ins.
// On the message thread it keeps their states first and then releases them here. An offline host
// releases on the thread it is called from and keeps no states.
void DesktopExternalPluginHost::Impl::releaseExternalPluginInserts()
{
    // An offline host's run prepares and releases on its own thread, as it always did.
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    if (liveHost == nullptr && ! onMessageThread)
    {
        detachExternalPluginInserts();
        return;
    }
    // Has to come before the release, while the instances can still be asked. The next
    // prepareExternalPluginInsert of the same effect can then create its instance from the kept
    // state.
    if (liveHost == nullptr)
        keepStatesOfLoadedPlugins();
    releaseExternalPluginInsertsHere();
}

void DesktopExternalPluginHost::Impl::keepStatesOfLoadedPlugins()
{
    const juce::ScopedLock slotsGuard(slotsLock);
    for (auto& slot : slots)
    {
        const juce::ScopedLock slotGuard(slot.lock);
        if (slot.instance != nullptr)
            keepReleasedState(slot.effectId, slot.state, *slot.instance);
    }
}

// The saved state the effect was last prepared with is stored beside the captured data, so that a
// later takeFor can tell whether the project has given the effect another one since.
void DesktopExternalPluginHost::Impl::keepReleasedState(const std::string& effectId,
                                                        const domain::ExternalPluginInsertState& given,
                                                        juce::AudioPluginInstance& instance)
{
    {
        // If a slot holds a different live instance under this id, the one passed in has been
        // replaced, and its state is not kept.
        const juce::ScopedLock slotsGuard(slotsLock);
        for (auto& slot : slots)
            if (slot.effectId == effectId && slot.instance != nullptr && slot.instance.get() != &instance)
                return;
    }
    juce::MemoryBlock data;
    juce::String error;
    // A failed capture stores nothing. Unlike captureStateForEffectId, it leaves the effect's load
    // status alone and sends no notice.
    if (! callGuarded([&] { instance.getStateInformation(data); }, "PLUGIN STATE CAPTURE FAILED",
                      "getStateInformation exception at release " + subject(effectId, given), error))
        return;
    releasedStates.keep(effectId, given, data.toBase64Encoding().toStdString());
}

void DesktopExternalPluginHost::Impl::releaseExternalPluginInsertsHere()
{
    destroyDetachedPlugins();
    // Collected while the slots still have their effect ids; after the release below a report
    // could no longer be matched to its effect.
    collectRealtimeReports();
    const juce::ScopedLock slotsGuard(slotsLock);
    // An editor must not outlive the processor it belongs to, so the windows go before the first
    // instance does.
    destroyEditorWindows();
    for (auto& slot : slots)
    {
        const juce::ScopedLock slotGuard(slot.lock);
        clearRealtimeReferencesForSlot(slot);
        waitForRealtimeCalls(slot);
        letGoOfInstance(slot.release());
    }
}

// Returns a copy of the slot's saved state in which only stateBase64 is replaced by what the
// plug-in holds now; the slot itself keeps the old one. Empty when the id is empty or has no slot,
// when there is no instance, or when the plug-in fails to give its state.
std::optional<domain::ExternalPluginInsertState>
DesktopExternalPluginHost::Impl::captureStateForEffectId(const std::string& effectId)
{
    if (effectId.empty())
        return std::nullopt;
    const juce::ScopedLock slotsGuard(slotsLock);
    const auto slotOf =
        std::find_if(slots.begin(), slots.end(), [&](const Slot& slot) { return slot.effectId == effectId; });
    if (slotOf == slots.end())
        return std::nullopt;
    auto& slot = *slotOf;
    const juce::ScopedLock slotGuard(slot.lock);
    if (slot.instance == nullptr)
        return std::nullopt;

    juce::MemoryBlock data;
    juce::String error;
    if (! callGuarded([&] { slot.instance->getStateInformation(data); }, "PLUGIN STATE CAPTURE FAILED",
                      "getStateInformation exception " + subject(effectId, slot.state), error))
    {
        // Replaces the recorded status, even a "PLUGIN READY", so loadStatusForEffectId reports
        // this failure until another result is recorded.
        const ExternalPluginLoadResult failure { false, error };
        recordLoadStatus(effectId, failure);
        notifyPluginProblemAsync(effectId, failure);
        return std::nullopt;
    }
    auto captured = slot.state;
    captured.stateBase64 = data.toBase64Encoding().toStdString();
    return captured;
}

// The recorded result wins over what the slots show, so a failed preparation is reported even
// while an instance is loaded. The slots are asked only when nothing was recorded for the id.
// Collecting the audio thread's reports first lets a failure there appear in this answer.
ExternalPluginLoadResult DesktopExternalPluginHost::Impl::loadStatusForEffectId(const std::string& effectId)
{
    collectRealtimeReports();
    {
        // Let go before slotsLock is taken. prepareExternalPluginInsert records its status with
        // slotsLock held, so holding the two in the opposite order here could leave both threads
        // waiting for each other.
        const juce::ScopedLock lock(loadStatusLock);
        if (const auto found = loadStatus.find(effectId); found != loadStatus.end())
            return found->second;
    }
    const juce::ScopedLock slotsGuard(slotsLock);
    for (const auto& slot : slots)
    {
        if (slot.isFree() || slot.effectId != effectId)
            continue;
        if (slot.instance != nullptr)
            return slot.prepared ? ExternalPluginLoadResult { true, "PLUGIN READY" }
                                 : ExternalPluginLoadResult { false, "PLUGIN NOT PREPARED" };
        break;
    }
    return { false, "PLUGIN NOT LOADED" };
}

void DesktopExternalPluginHost::Impl::recordLoadStatus(const std::string& effectId,
                                                       const ExternalPluginLoadResult& result)
{
    if (effectId.empty())
        return;
    const juce::ScopedLock lock(loadStatusLock);
    loadStatus[effectId] = result;
}

// The callback is posted to the message thread and not called here, so callers may hold slot
// locks, as applyParameterUndoValue does, without the callback running under them.
void DesktopExternalPluginHost::Impl::notifyPluginProblemAsync(const std::string& effectId,
                                                               const ExternalPluginLoadResult& result) const
{
    if (effectId.empty() || result.ok || ! pluginProblemCallback)
        return;
    // Everything travels by copy: the report does not need the host to be alive.
    juce::MessageManager::callAsync(
        [callback = pluginProblemCallback, effectId, result] { callback(effectId, result); });
}

// The saved state data is left out of the comparison, so a new preset in the project does not cost
// a new instance; another file, format or identifier does.
bool DesktopExternalPluginHost::Impl::pluginIdentityChanged(const Slot& slot, const std::string& effectId,
                                                            const domain::ExternalPluginInsertState& state) const
{
    return slot.effectId != effectId || slot.state.identifier != state.identifier
        || slot.state.formatName != state.formatName || slot.state.fileOrIdentifier != state.fileOrIdentifier;
}

// Closes the audio thread's ways into the slot but leaves the instance alive. Calls already inside
// are not waited for, so waitForRealtimeCalls must follow before the instance is prepared again or
// let go. As prepared is cleared too, the next preparation runs in full.
void DesktopExternalPluginHost::Impl::clearRealtimeReferencesForSlot(Slot& slot)
{
    realtimeSlots.clearEntriesFor(slot);
    slot.prepared = false;
    slot.realtimeProcessor = nullptr;
    slot.effectIdHash = 0;
}

// Call it only after clearRealtimeReferencesForSlot, and not from the audio thread, as it sleeps.
// There is no time limit.
void DesktopExternalPluginHost::Impl::waitForRealtimeCalls(Slot& slot)
{
    // A realtime call never blocks, so it ends; changing the slot under it would free or
    // re-prepare an instance the audio thread is still inside.
    for (int wait = 0; slot.realtimeCallsInside.load() > 0; ++wait)
    {
        // An equality test, so the line appears on one pass only: the one after 200 sleeps.
        if (wait == realtimeWaitsBeforeLog)
            logPluginRuntime("realtime calls still active effect=" + detail::utf8(slot.effectId) + " waiting");
        juce::Thread::sleep(1);
    }
    // A call that failed just before the slot went off the path has written its report by now.
    reportRealtimeFailures(slot);
}

// A missing instance or a negative value counts as 0. The revision moves only on a real change:
// going from 0 to 256 raises it by one, and a second report of 256 leaves it alone.
void DesktopExternalPluginHost::Impl::updateSlotLatencySamplesLocked(Slot& slot, const std::string& effectId, bool log)
{
    const int latency = slot.instance != nullptr ? std::max(0, slot.instance->getLatencySamples()) : 0;
    if (latency == slot.latencySamples)
        return;
    slot.latencySamples = latency;
    latencyRevision.fetch_add(1, std::memory_order_acq_rel);
    if (log)
        logPluginRuntime("latency effect=" + detail::utf8(effectId) + " samples=" + juce::String(latency));
}

// Sets again what clearRealtimeReferencesForSlot took away, except prepared, which the caller must
// have set itself after a successful preparation. Without an instance the pointer stays null and
// prepared is cleared.
void DesktopExternalPluginHost::Impl::publishRealtimeSlotLocked(Slot& slot)
{
    slot.effectIdHash = effectIdHash(slot.effectId);
    slot.realtimeProcessor = slot.instance.get();
    if (slot.instance == nullptr)
        slot.prepared = false;
}

} // namespace nolk::desktop
