/*
 * Builds the target part of undo step names from a pad id, a group index or a global pad index.
 * The pad version looks up the group and pad in the session; the sequencer versions work from
 * 0-based indexes alone and show the group's letter, not its name.
 */
#include "desktop/controller/undo/DesktopUndoTargetLabels.h"

#include "platform/UnicodeText.h"
#include "runtime/ProjectSession.h"

namespace nolk::desktop
{

juce::String groupLetter(int number)
{
    if (number >= 1 && number <= 26)
        return juce::String::charToString(static_cast<juce::juce_wchar>('A' + number - 1));
    return juce::String(number);
}

juce::String twoDigitNumber(long long number)
{
    const auto text = juce::String(number);
    return number >= 0 && number < 10 ? "0" + text : text;
}

juce::String normalisedGroupName(const juce::String& name, int number)
{
    auto text = name.trim();
    if (text.startsWithIgnoreCase("GROUP "))
        text = text.substring(6).trim();
    text = platform::upperCaseText(text);
    return text.isEmpty() ? groupLetter(number) : text;
}

juce::String padUndoTargetLabel(const runtime::ProjectSession& session, const domain::PadTrackId& padTrackId)
{
    const auto* group = session.findGroupForPad(padTrackId);
    const auto groupName = group != nullptr ? juce::String(group->name()) : juce::String();
    const auto* pad = session.findPadTrack(padTrackId);
    // A pad that is gone takes its number from the id, and a missing group gives an empty name,
    // which turns into the letter of the id's group number.
    const int padNumber = pad != nullptr ? pad->padIndex() : padTrackId.padNumber();
    return "GROUP " + normalisedGroupName(groupName, padTrackId.groupNumber()) + " PAD " + twoDigitNumber(padNumber);
}

juce::String externalPluginDisplayName(const domain::ExternalPluginInsertState& state)
{
    if (!state.descriptiveName.empty())
        return juce::String(state.descriptiveName);
    if (!state.name.empty())
        return juce::String(state.name);
    return juce::String(state.identifier);
}

juce::String sequencerGroupTargetLabel(int groupIndex)
{
    return "GROUP " + groupLetter(groupIndex + 1);
}

// Groups hold 16 pads: index 17 gives 17 / 16 = 1 and 17 % 16 + 1 = 2, so "GROUP B PAD 02".
juce::String sequencerPadTargetLabel(int globalPadIndex)
{
    return sequencerGroupTargetLabel(globalPadIndex / 16) + " PAD " + twoDigitNumber(globalPadIndex % 16 + 1);
}

} // namespace nolk::desktop
