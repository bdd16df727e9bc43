// The audio thread's side of hosted inserts: finding a published slot, processing a block in
// place, the latency queries and the process timing of each slot. Nothing here locks,
// allocates, logs or waits; a failure is written into the slot's realtime report, which the
// message thread turns into a load status, a problem report and a log line.
#include "desktop/pluginhost/DesktopExternalPluginHostImpl.h"

#include "desktop/pluginhost/ExternalPluginDescriptionRules.h"
#include "desktop/pluginhost/ExternalPluginEffectIdHash.h"
#include "desktop/pluginhost/ExternalPluginLog.h"

#include "audio/effects/NonFiniteSamples.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
// Does no bounds check of its own: both channels must exist and both buffers must hold the given
// number of samples. Taking the write pointer also drops the target buffer's cleared flag.
void copyChannel(juce::AudioBuffer<float>& to, int toChannel, const juce::AudioBuffer<float>& from, int fromChannel,
                 int samples) noexcept
{
    juce::FloatVectorOperations::copy(to.getWritePointer(toChannel), from.getReadPointer(fromChannel), samples);
}
} // namespace

// Turns the high-resolution millisecond counter into whole microseconds, so 1.25 ms gives 1250. A
// value that is not positive becomes 0, because converting a negative double to an unsigned
// integer is undefined.
std::uint64_t DesktopExternalPluginHost::Impl::processClockMicros() noexcept
{
    const double micros = juce::Time::getMillisecondCounterHiRes() * 1000.0;
    return micros > 0.0 ? static_cast<std::uint64_t>(micros) : 0;
}

// Holds a slot in use for as long as the object lives. The caller must test slot for null before
// using processor; null means that nothing was found or that the slot failed the checks below.
DesktopExternalPluginHost::Impl::RealtimeCall::RealtimeCall(Slot* found, std::uint64_t expectedHash) noexcept
{
    if (found == nullptr)
        return;
    // Counted in first, then checked: the message thread unpublishes first, then waits for 0.
    // The slot may have been emptied and published again for another effect id since the
    // lookup; its plug-in is not this call's then.
    found->realtimeCallsInside.fetch_add(1);
    // All three conditions are read after the count went up. Read before it, they could pass just
    // as the message thread unpublishes, sees a count of 0 and goes on while this call enters the
    // plug-in.
    auto* published = found->realtimeProcessor.load();
    if (published == nullptr || ! found->prepared.load()
        || found->effectIdHash.load(std::memory_order_acquire) != expectedHash)
    {
        // The count is given back here because slot stays unset, and the destructor then leaves
        // the count alone.
        found->realtimeCallsInside.fetch_sub(1);
        return;
    }
    slot = found;
    processor = published;
}

// Counts out only a slot the constructor kept, so every count in is matched by exactly one count
// out.
DesktopExternalPluginHost::Impl::RealtimeCall::~RealtimeCall()
{
    if (slot != nullptr)
        slot->realtimeCallsInside.fetch_sub(1);
}

// Slots are matched by an atomic hash, since the effect id itself is a string that cannot be read
// while another thread may be changing it. The result is only a candidate: the slot can change
// right after the return, so callers pass it through RealtimeCall, which checks the hash again.
ExternalPluginSlot* DesktopExternalPluginHost::Impl::realtimeSlotForEffectIdHash(std::uint64_t hash) noexcept
{
    for (auto& slot : slots)
        if (slot.effectIdHash.load(std::memory_order_acquire) == hash && slot.realtimeProcessor.load() != nullptr)
            return &slot;
    return nullptr;
}

// The table names the slot last prepared for the bank and position; it counts only when that
// slot still belongs to the effect id asked for (a bank prepared for another routing may name
// another plug-in there).
ExternalPluginSlot* DesktopExternalPluginHost::Impl::insertSlotFor(int bank, int position, std::uint64_t hash) noexcept
{
    if (auto* listed = realtimeSlots.find(bank, position);
        listed != nullptr && listed->realtimeProcessor.load() != nullptr
        && listed->effectIdHash.load(std::memory_order_acquire) == hash)
        return listed;
    // A miss in the table, or an entry that no longer fits, costs a walk over the slots and gives
    // null when none is published under this hash.
    return realtimeSlotForEffectIdHash(hash);
}

// Tells the caller to leave the plug-in out of this block. The exchange lets only the first
// skipped block write a report, until the flag is reset elsewhere.
bool DesktopExternalPluginHost::Impl::pausedForEditor(Slot& slot, bool instrument) noexcept
{
    if (! slot.editorProcessingPaused.load())
        return false;
    if (! slot.editorSkipLogged.exchange(true))
        slot.realtimeReport.editorSkip(instrument);
    return true;
}

// Only closes the way in for later calls; it neither waits nor destroys anything. It must not wait
// for the slot's call count to reach 0, because the block that calls it is itself still counted
// in.
void DesktopExternalPluginHost::Impl::unpublishFromAudioThread(Slot& slot) noexcept
{
    slot.prepared.store(false);
    slot.realtimeProcessor.store(nullptr);
}

// Relaxed order is enough for the total, since no other data is read on the strength of it.
void DesktopExternalPluginHost::Impl::noteNonFiniteOutput(Slot& slot, int replaced, bool instrument) noexcept
{
    if (replaced <= 0)
        return;
    slot.nonFiniteSamples.fetch_add(static_cast<std::uint64_t>(replaced), std::memory_order_relaxed);
    slot.realtimeReport.nonFiniteOutput(instrument, replaced);
}

// Stores the plug-in's current latency and raises the revision only on a change. With 0 stored and
// 512 reported, the exchange returns 0 and the revision goes up by one; the next block gets 512
// back and leaves it alone. A negative latency counts as 0, and a slot unpublished meanwhile keeps
// its last value.
void DesktopExternalPluginHost::Impl::updateLatencyFromAudioThread(Slot& slot, juce::AudioProcessor& processor) noexcept
{
    if (! slot.prepared.load())
        return;
    const int latency = std::max(0, processor.getLatencySamples());
    if (slot.latencySamples.exchange(latency) != latency)
        latencyRevision.fetch_add(1, std::memory_order_acq_rel);
}

// Runs the plug-in on the slot's own work buffer and copies the result back only when the call
// succeeded. On false the caller's buffer still holds its dry input, whichever step ended the
// call.
bool DesktopExternalPluginHost::Impl::processExternalPluginInsert(int bank, int position, const std::string& effectId,
                                                                  juce::AudioBuffer<float>& buffer) noexcept
{
    const auto hash = effectIdHash(effectId);
    const RealtimeCall call(insertSlotFor(bank, position, hash), hash);
    if (call.slot == nullptr)
        return false;
    auto& slot = *call.slot;

    if (pausedForEditor(slot, false))
        return false;

    // The first calls after an editor opened are logged in detail, from the message thread.
    int logBudget = -1;
    // Claims one turn of the countdown without letting it fall below 0; a failed exchange reloads
    // turns and the loop tests it again. A countdown of 3 gives this block a budget of 2, and the
    // last logged block gets 0, so -1 is what marks a block without logging.
    for (auto turns = slot.processLogCountdown.load(); turns > 0;)
        if (slot.processLogCountdown.compare_exchange_weak(turns, turns - 1))
        {
            logBudget = turns - 1;
            slot.processLog.began(logBudget, buffer.getNumSamples(), buffer.getNumChannels());
            break;
        }

    // The plug-in reads and writes the same channels, so the work buffer needs the larger of both
    // counts: 1 input and 2 outputs need 2 channels.
    const int required = std::max({ 1, slot.preparedInputChannels, slot.preparedOutputChannels });
    const int samples = buffer.getNumSamples();
    // A work buffer that is too small cannot be enlarged here, as that would allocate on the audio
    // thread.
    if (samples <= 0 || slot.processBuffer.getNumChannels() < required || slot.processBuffer.getNumSamples() < samples)
    {
        // Once unpublished, the slot fails the lookup, so the following blocks do not run into the
        // same mismatch and report it again.
        unpublishFromAudioThread(slot);
        slot.realtimeReport.layoutMismatch(required, slot.preparedBlockSize, buffer.getNumChannels(), samples);
        return false;
    }

    // Channels that get no input below would otherwise hand the plug-in what the previous block
    // left in them.
    for (int channel = 0; channel < slot.processBuffer.getNumChannels(); ++channel)
        slot.processBuffer.clear(channel, 0, samples);
    // The work buffer's own memory, no copy and no allocation.
    juce::AudioBuffer<float> view(slot.processBuffer.getArrayOfWritePointers(), slot.processBuffer.getNumChannels(),
                                  samples);

    const bool inputClear = buffer.hasBeenCleared();
    // Only channels that exist on both sides and that the plug-in was prepared to read are fed. A
    // stereo buffer before a plug-in with one input gives 1, and the second channel is not passed
    // in.
    const int inputs = std::min({ view.getNumChannels(), buffer.getNumChannels(), slot.preparedInputChannels });
    for (int channel = 0; channel < inputs; ++channel)
    {
        if (inputClear)
            view.clear(channel, 0, samples);
        else
            copyChannel(view, channel, buffer, channel, samples);
    }

    juce::MidiBuffer noMidi;
    // The clock is read right around the plug-in call, so copying the audio in and out does not
    // count as plug-in time.
    const auto started = processClockMicros();
    const bool processed = callPluginOnAudioThread(slot, ExternalPluginRealtimeReport::Kind::processFailed,
                                                   [&] { call.processor->processBlock(view, noMidi); });
    const auto finished = processClockMicros();

    if (processed)
    {
        // A failed block keeps its dry input. What is not a number or infinite never reaches
        // the strip: it would stay in every filter and line after the plug-in.
        const int outputs = std::min({ view.getNumChannels(), buffer.getNumChannels(), slot.preparedOutputChannels });
        int replaced = 0;
        for (int channel = 0; channel < outputs; ++channel)
            replaced += audio::copyReplacingNonFiniteSamples(buffer.getWritePointer(channel),
                                                             view.getReadPointer(channel), samples);
        noteNonFiniteOutput(slot, replaced, false);
        // Channels the plug-in does not produce are silenced, so that no dry signal plays beside
        // the processed one: with 4 buffer channels and 2 outputs, channels 2 and 3 are cleared. A
        // buffer still flagged as cleared is silent already.
        if (! buffer.hasBeenCleared())
            for (int channel = outputs; channel < buffer.getNumChannels(); ++channel)
                buffer.clear(channel, 0, samples);
    }
    // A failed call is timed as well. The comparison keeps a clock that stepped back from wrapping
    // the unsigned difference into a huge time.
    recordPluginProcessTime(slot, samples, finished >= started ? finished - started : 0);
    updateLatencyFromAudioThread(slot, *call.processor);
    if (logBudget >= 0)
        slot.processLog.finished(logBudget);
    return processed;
}

// Returns the value last stored for the slot and does not ask the plug-in. Without a published
// slot for this effect id the latency is 0.
int DesktopExternalPluginHost::Impl::externalPluginLatencySamples(int bank, int position,
                                                                  const std::string& effectId) noexcept
{
    const auto hash = effectIdHash(effectId);
    const RealtimeCall call(insertSlotFor(bank, position, hash), hash);
    return call.slot != nullptr ? call.slot->latencySamples.load() : 0;
}

void DesktopExternalPluginHost::Impl::recordPluginProcessTime(Slot& slot, int blockSize, std::uint64_t micros) noexcept
{
    slot.processCalls.fetch_add(1, std::memory_order_relaxed);
    slot.totalProcessMicros.fetch_add(micros, std::memory_order_relaxed);
    // A failed exchange reloads maximum, so the loop ends as soon as another thread has stored a
    // time at least as long. Only the call that sets a new maximum writes its block size: 650 over
    // a stored 400 replaces both, 300 changes neither.
    auto maximum = slot.maximumProcessMicros.load(std::memory_order_relaxed);
    while (micros > maximum)
    {
        if (slot.maximumProcessMicros.compare_exchange_weak(maximum, micros, std::memory_order_relaxed))
        {
            slot.maximumProcessBlockSize.store(std::max(blockSize, 0), std::memory_order_relaxed);
            break;
        }
    }
}

void DesktopExternalPluginHost::Impl::resetExternalPluginProcessMetrics() noexcept
{
    for (auto& slot : slots)
        slot.resetProcessMetrics();
}

// Builds one entry per slot that has processed at least one block, and a summary over them. The
// lock covers the effect id and the plug-in state, which are not atomic; the counters may keep
// moving while they are read.
audio::ExternalPluginProcessMetrics DesktopExternalPluginHost::Impl::externalPluginProcessMetrics() const
{
    audio::ExternalPluginProcessMetrics summary;
    std::uint64_t totalMicros = 0;
    std::uint64_t runningMaximum = 0;
    const juce::ScopedLock slotsGuard(slotsLock);
    for (const auto& slot : slots)
    {
        const auto calls = slot.processCalls.load(std::memory_order_relaxed);
        if (calls == 0)
            continue;
        const auto micros = slot.totalProcessMicros.load(std::memory_order_relaxed);
        const auto maximum = slot.maximumProcessMicros.load(std::memory_order_relaxed);
        audio::ExternalPluginProcessMetricEntry entry;
        entry.processCalls = calls;
        entry.averageProcessMs = static_cast<double>(micros) / static_cast<double>(calls) / 1000.0;
        entry.maximumProcessMs = static_cast<double>(maximum) / 1000.0;
        entry.maximumProcessBlockSize = slot.maximumProcessBlockSize.load(std::memory_order_relaxed);
        entry.effectId = slot.effectId;
        entry.pluginName = pluginDisplayName(slot.state).toStdString();
        entry.nonFiniteSamples = slot.nonFiniteSamples.load(std::memory_order_relaxed);
        summary.nonFiniteSamples += entry.nonFiniteSamples;

        summary.processCalls += calls;
        totalMicros += micros;
        // The summary takes its block size and names from the slot with the longest single call.
        // The comparison is strict, so on a tie the earlier slot stays.
        if (maximum > runningMaximum)
        {
            runningMaximum = maximum;
            summary.maximumProcessBlockSize = entry.maximumProcessBlockSize;
            summary.maximumEffectId = entry.effectId;
            summary.maximumPluginName = entry.pluginName;
        }
        summary.entries.push_back(std::move(entry));
    }
    // The average is weighted by calls. 100 calls taking 20000 microseconds and 300 taking 180000
    // give 200000 / 400 / 1000 = 0.5 ms, not the 0.4 ms halfway between the two slots' own
    // averages.
    if (summary.processCalls > 0)
        summary.averageProcessMs =
            static_cast<double>(totalMicros) / static_cast<double>(summary.processCalls) / 1000.0;
    summary.maximumProcessMs = static_cast<double>(runningMaximum) / 1000.0;
    return summary;
}

void DesktopExternalPluginHost::Impl::collectRealtimeReports()
{
    const juce::ScopedLock slotsGuard(slotsLock);
    for (auto& slot : slots)
        reportRealtimeFailures(slot);
}

// Moves what the audio thread left in the slot into the log, and a failure also into the load
// status and the problem notice. collectRealtimeReports holds slotsLock around this, as the effect
// id is read throughout.
void DesktopExternalPluginHost::Impl::reportRealtimeFailures(Slot& slot)
{
    if (slot.isFree())
        return;
    const auto effectId = juce::String::fromUTF8(slot.effectId.c_str());
    if (const auto skip = slot.realtimeReport.takeEditorSkip(effectId); skip.isNotEmpty())
        logPluginRuntime(skip);
    if (const auto nonFinite = slot.realtimeReport.takeNonFiniteOutput(effectId); nonFinite.isNotEmpty())
        logPluginRuntime(nonFinite);
    for (const auto& line : slot.processLog.takeLines(effectId))
        logPluginRuntime(line);
    if (const auto failure = slot.realtimeReport.takeFailure(effectId))
    {
        logPluginRuntime(failure->logEvent);
        recordLoadStatus(slot.effectId, failure->result);
        notifyPluginProblemAsync(slot.effectId, failure->result);
    }
}

} // namespace nolk::desktop
