/*
 * Maps a playback target to a small tagged JSON object and back. The "kind" word picks the branch
 * on both sides, so a new kind has to be added to both functions.
 */
#include "project/json/PlaybackTargetJson.h"

#include "project/json/JsonValueReaders.h"
#include "project/json/JsonValueWriters.h"

namespace nolk::project
{

juce::var serializePlaybackTarget(const domain::PlaybackTarget& target)
{
    auto object = makeJsonObject();

    if (target.isSong())
    {
        setJsonProperty(object, "kind", jsonText("song"));
    }
    else if (target.isSequence() && target.sequenceNumber().has_value())
    {
        // The number goes into a key of its own, which only this kind carries.
        setJsonProperty(object, "kind", jsonText("sequence"));
        setJsonProperty(object, "sequenceNumber", jsonInteger(target.sequenceNumber()->value()));
    }
    else
    {
        setJsonProperty(object, "kind", jsonText("pattern"));
    }

    return object;
}

domain::PlaybackTarget deserializePlaybackTarget(const juce::var& value)
{
    if (! isJsonObject(value))
        return domain::PlaybackTarget::defaultTarget();

    const auto kind = readJsonWord(jsonProperty(value, "kind"));

    if (kind == "pattern")
        return domain::PlaybackTarget::pattern();

    if (kind == "song")
        return domain::PlaybackTarget::song();

    // The fallback turns a missing number into sequence 1, while a number that from() turns down,
    // such as 100, drops through to the default below.
    if (kind == "sequence")
        if (const auto number = domain::SequenceNumber::from(readJsonInteger(jsonProperty(value, "sequenceNumber"), 1)))
            return domain::PlaybackTarget::sequence(*number);

    return domain::PlaybackTarget::defaultTarget();
}

} // namespace nolk::project
