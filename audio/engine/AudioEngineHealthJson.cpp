/*
 * Turns a health snapshot into a tree of juce::var values and, on request, into JSON text.
 * Unsigned 64-bit totals pass through one clamping helper, while doubles, 32-bit integers and
 * strings go in directly. Each measured plug-in becomes an object of its own, collected in an
 * array under the main object. Nothing is shared between calls, and the snapshot is only read.
 */
#include "audio/engine/AudioEngineHealthJson.h"

#include <limits>

namespace nolk::audio
{

namespace
{
// JSON numbers are 64-bit signed in the writer: a counter cannot wrap that far in practice,
// but one that did is written at the largest value rather than as a negative number.
juce::var counter(std::uint64_t value)
{
    // Compared while still unsigned, because the cast would turn 2^63 into a negative number. With
    // the limit at 9223372036854775807, a value of 9223372036854775808 is written as
    // 9223372036854775807, and 42 stays 42.
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<juce::int64>::max());
    return juce::var(static_cast<juce::int64>(value > largest ? largest : value));
}

juce::var pluginEntry(const ExternalPluginProcessMetricEntry& entry)
{
    // DynamicObject is reference-counted: the var returned at the end takes ownership, so nothing
    // here deletes it.
    auto* object = new juce::DynamicObject();
    object->setProperty("processCalls", counter(entry.processCalls));
    object->setProperty("averageProcessMs", entry.averageProcessMs);
    object->setProperty("maximumProcessMs", entry.maximumProcessMs);
    object->setProperty("maximumProcessBlockSize", entry.maximumProcessBlockSize);
    object->setProperty("effectId", juce::String(entry.effectId));
    object->setProperty("pluginName", juce::String(entry.pluginName));
    object->setProperty("nonFiniteSamples", counter(entry.nonFiniteSamples));
    return juce::var(object);
}
} // namespace

juce::var audioEngineHealthToJson(const AudioEngineHealthSnapshot& health)
{
    auto* object = new juce::DynamicObject();
    // Holds a reference from the start, so the object is freed even if a later step throws. The
    // raw pointer stays valid for as long as this var lives.
    const juce::var result(object);
    object->setProperty("callbackBlocks", counter(health.callbackBlocks));
    object->setProperty("callbackMisses", counter(health.callbackMisses));
    object->setProperty("callbackDeadlineMisses", counter(health.callbackDeadlineMisses));
    object->setProperty("commandQueueOverflows", counter(health.commandQueueOverflows));
    object->setProperty("voiceExhaustions", counter(health.voiceExhaustions));
    object->setProperty("schedulerOverflows", counter(health.schedulerOverflows));
    object->setProperty("insertLockSkips", counter(health.insertLockSkips));
    // A signed 32-bit value fits a var as it is, so it needs no clamping.
    object->setProperty("actualCallbackBlockSize", health.actualCallbackBlockSize);
    object->setProperty("callbackDeadlineMs", health.callbackDeadlineMs);
    object->setProperty("callbackLastMs", health.callbackLastMs);
    object->setProperty("callbackAverageMs", health.callbackAverageMs);
    object->setProperty("callbackMaximumMs", health.callbackMaximumMs);
    object->setProperty("renderAheadUnderruns", counter(health.renderAheadUnderruns));
    object->setProperty("renderAheadBlocksRendered", counter(health.renderAheadBlocksRendered));
    object->setProperty("renderAheadBlocksConsumed", counter(health.renderAheadBlocksConsumed));
    object->setProperty("renderAheadFifoSamples", health.renderAheadFifoSamples);
    object->setProperty("renderAheadFifoCapacitySamples", health.renderAheadFifoCapacitySamples);
    object->setProperty("renderAheadFifoFillPercent", health.renderAheadFifoFillPercent);
    object->setProperty("renderAheadProcessBlockSize", health.renderAheadProcessBlockSize);
    object->setProperty("externalPluginProcessCalls", counter(health.externalPluginProcessCalls));
    object->setProperty("externalPluginProcessAverageMs", health.externalPluginProcessAverageMs);
    object->setProperty("externalPluginProcessMaximumMs", health.externalPluginProcessMaximumMs);
    object->setProperty("externalPluginProcessMaximumBlockSize", health.externalPluginProcessMaximumBlockSize);
    object->setProperty("externalPluginProcessMaximumEffectId", juce::String(health.externalPluginProcessMaximumEffectId));
    object->setProperty("externalPluginProcessMaximumPluginName",
                        juce::String(health.externalPluginProcessMaximumPluginName));
    // Keeps the snapshot's order. Without measured plug-ins the array stays empty, but its key is
    // still written, so a reader always finds a list.
    juce::Array<juce::var> plugins;
    for (const auto& entry : health.externalPlugins)
        plugins.add(pluginEntry(entry));
    // The var takes a copy of the array, so this has to come after the loop: entries added later
    // would not show up.
    object->setProperty("externalPlugins", plugins);
    object->setProperty("maxEventsSeen", health.maxEventsSeen);
    object->setProperty("nonFiniteSamplesReplaced", counter(health.nonFiniteSamplesReplaced));
    object->setProperty("nonFiniteEffectResets", counter(health.nonFiniteEffectResets));
    object->setProperty("externalPluginNonFiniteSamples", counter(health.externalPluginNonFiniteSamples));
    return result;
}

juce::String audioEngineHealthJsonText(const AudioEngineHealthSnapshot& health)
{
    // Properties are written in the order they were set above, so moving a setProperty call moves
    // its line in the text.
    return juce::JSON::toString(audioEngineHealthToJson(health));
}

} // namespace nolk::audio
