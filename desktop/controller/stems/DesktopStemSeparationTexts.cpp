/*
 * Turns separation results and names into user texts, and decides which returned track counts as
 * the requested stem. That decision has two steps: a type or label that denotes the rest of the
 * audio is ruled out first, and only then are both compared with the target. The timeline track
 * names build on it, so a track that does not match is named as the rest. None of these functions
 * keeps state.
 */
#include "desktop/controller/stems/DesktopStemSeparationTexts.h"

#include "desktop/controller/undo/DesktopUndoTargetLabels.h"
#include "domain/PadTrackModel.h"
#include "platform/UnicodeText.h"


namespace nolk::desktop
{

juce::String timelineStemSeparationFailureMessage(const audio::LalalAiStemSeparationService::Result& result,
                                                  const juce::String& label)
{
    // The first flag that is set wins, so a cancelled run reads as cancelled even when the result
    // also carries a message.
    if (result.cancelled)
        return "LALAL.AI separation cancelled.";
    if (result.rateLimited)
        return "LALAL.AI rate limit reached. Try again in a moment.";
    if (result.noMinutes)
        return "Not enough LALAL.AI minutes for this selection.";
    if (result.instrumentNotDetected)
        return "LALAL.AI did not detect " + label + " in this audio.";
    if (result.message.isNotEmpty())
        return result.message;
    return "LALAL.AI stem separation failed.";
}

bool isNegativeLalalStemLabel(const juce::String& text)
{
    const auto value = text.trim().toLowerCase();
    if (value == "back" || value == "instrumental" || value == "no_stem")
        return true;
    if (value.startsWith("no_") || value.startsWith("no-") || value.startsWith("no "))
        return true;
    // The separators on both sides matter: "vocals_no_drums" matches, while "piano_solo" does not.
    return value.contains("_no_") || value.contains("-no-") || value.contains("without") || value.contains("minus");
}

bool isLalalStemResultTrack(ui::StemSeparationTarget target, const audio::LalalAiStemSeparationService::Track& track)
{
    const auto type = track.type.trim().toLowerCase();
    const auto label = track.label.trim().toLowerCase();
    // Has to precede the matching: with a stem id of "vocals", the text "no_vocals" would pass the
    // last test below.
    if (isNegativeLalalStemLabel(type) || isNegativeLalalStemLabel(label))
        return false;
    const auto stemId = ui::stemSeparationLalalStemId(target).toLowerCase();
    const auto targetLabel = ui::stemSeparationLabel(target).toLowerCase();
    for (const auto& text : { type, label })
        if (text == "stem" || (stemId.isNotEmpty() && text == stemId) || (targetLabel.isNotEmpty() && text == targetLabel))
            return true;
    // Accepts texts that wrap the id, such as "vocals_main" for "vocals". An empty id is kept out
    // because each string contains it.
    return stemId.isNotEmpty() && (type.contains(stemId) || label.contains(stemId));
}

juce::String padStemSeparationSourceName(const domain::PadTrackModel& pad)
{
    if (const auto* sample = pad.audioSampleSource())
    {
        // A name of blanks only trims to nothing and falls through to the pad's own name.
        const auto name = juce::String::fromUTF8(sample->asset.displayName.c_str()).trim();
        if (name.isNotEmpty())
            return name;
    }
    const auto padName = juce::String::fromUTF8(pad.name().c_str()).trim();
    if (padName.isNotEmpty())
        return padName;
    return "PAD " + twoDigitNumber(pad.padIndex());
}

juce::String padStemSeparationUndoTransactionName(const juce::String& sourceName, ui::StemSeparationTarget target)
{
    auto source = platform::upperCaseText(sourceName.trim());
    if (source.isEmpty())
        source = "PAD";
    return "Separate " + platform::upperCaseText(ui::stemSeparationLabel(target)) + " for " + source;
}

juce::String timelineStemSeparationTrackDisplayName(const juce::String& sourceName, ui::StemSeparationTarget target,
                                                    const audio::LalalAiStemSeparationService::Track& track)
{
    auto source = sourceName.trim();
    if (source.isEmpty())
        source = "AUDIO";
    const auto label = platform::upperCaseText(ui::stemSeparationLabel(target));
    return isLalalStemResultTrack(target, track) ? source + " " + label : source + " NO " + label;
}

} // namespace nolk::desktop
