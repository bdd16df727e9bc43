/*
 * Brings a project model within the limits the other code expects, changing it in place. Groups
 * are topped up to a minimum, surplus active inserts are bypassed, and pads whose sample file
 * resolves outside the package are emptied. The three repairs share no state and can run
 * separately. Only the pad repair looks at the package folder and reports what it changed.
 */
#include "project/ProjectLoadRepairs.h"

#include "project/ProjectOperationFailures.h"
#include "project/library/PathContainment.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nolk::project
{
namespace
{
using domain::GroupId;
using domain::GroupModel;
using domain::InsertEffectChain;
using domain::PadTrackModel;

constexpr std::size_t minimumGroupCount = 4;
constexpr std::uint16_t padsPerGroup = 16;
constexpr std::uint16_t lettersInAlphabet = 26;

// Counts up from 1, so zero is not handed out while a number is free: with 1, 2 and 4 used the
// result is 3.
std::uint16_t smallestUnused(const std::set<std::uint16_t>& used)
{
    std::uint16_t candidate = 1;

    while (used.contains(candidate))
        ++candidate;

    return candidate;
}

GroupModel fillerGroup(std::uint16_t groupId, std::uint16_t groupIndex)
{
    std::vector<PadTrackModel> pads;
    pads.reserve(padsPerGroup);

    // Pad numbers start at 1 and serve as slot index too, which keeps them in the validator's
    // range of 1 through 16.
    for (std::uint16_t padNumber = 1; padNumber <= padsPerGroup; ++padNumber)
        pads.emplace_back(domain::PadTrackId(GroupId { groupId }, padNumber), padNumber, "EMPTY", domain::PadSourceKind::empty);

    return GroupModel(GroupId { groupId }, groupIndex, fillerGroupName(groupIndex), std::move(pads), domain::MixerChannelState {},
                      InsertEffectChain {}, domain::TrackColour {});
}

// Counts the chain's active inserts and bypasses those past the limit.
InsertEffectChain cappedChain(InsertEffectChain chain, int& activeCount)
{
    // The count comes in by reference and carries over from earlier chains. With 30 already
    // active, a chain of three active inserts keeps two and has the third bypassed. Inserts
    // already bypassed use up nothing.
    for (auto& insert : chain.effects)
    {
        if (insert.bypassed)
            continue;

        if (activeCount < maximumActiveInsertEffects)
            ++activeCount;
        else
            insert.bypassed = true;
    }

    return chain;
}
} // namespace

std::string fillerGroupName(std::uint16_t groupIndex)
{
    // Index 3 gives 'A' + 2, so "GROUP C"; 0 and 27 fall through to decimal.
    if (groupIndex >= 1 && groupIndex <= lettersInAlphabet)
        return std::string("GROUP ") + static_cast<char>('A' + groupIndex - 1);

    return "GROUP " + std::to_string(groupIndex);
}

void completeGroups(domain::ProjectModel& project)
{
    // Ids and indexes are tracked apart because a group's two numbers may differ. A lone group
    // with id 2 and index 1 gains fillers (1, 2), (3, 3) and (4, 4).
    std::set<std::uint16_t> usedIds;
    std::set<std::uint16_t> usedIndexes;

    for (const auto& group : project.groups())
    {
        usedIds.insert(group.id().value);
        usedIndexes.insert(group.groupIndex());
    }

    while (project.groups().size() < minimumGroupCount)
    {
        const auto groupId = smallestUnused(usedIds);
        const auto groupIndex = smallestUnused(usedIndexes);
        // Recorded at once, or the next filler would get the same numbers.
        usedIds.insert(groupId);
        usedIndexes.insert(groupIndex);
        project.addGroup(fillerGroup(groupId, groupIndex));
    }
}

void capActiveInsertEffects(domain::ProjectModel& project)
{
    // One count for the whole project, so chains visited earlier keep their inserts first.
    int activeCount = 0;

    project.setSendAInsertChain(cappedChain(project.sendAInsertChain(), activeCount));
    project.setSendBInsertChain(cappedChain(project.sendBInsertChain(), activeCount));
    project.setMasterInsertChain(cappedChain(project.masterInsertChain(), activeCount));

    for (auto& group : project.groups())
    {
        group.setInsertChain(cappedChain(group.insertChain(), activeCount));

        for (auto& pad : group.padTracks())
            pad.setInsertChain(cappedChain(pad.insertChain(), activeCount));
    }

    for (auto& track : project.audioTracks())
        track.setInsertChain(cappedChain(track.insertChain(), activeCount));
}

std::vector<std::string> emptyPadsWhoseSampleLinksOutside(domain::ProjectModel& project, const juce::File& package)
{
    std::vector<std::string> warnings;

    for (auto& group : project.groups())
        for (auto& pad : group.padTracks())
        {
            const auto* sample = pad.audioSampleSource();

            // Paths that break the asset rule are the validator's to refuse.
            if (sample == nullptr || pad.state() != domain::PadSourceKind::audioSample
                || ! domain::isPackageRelativeAssetPath(sample->asset.packageRelativeAssetPath))
                continue;

            // The stored path is decoded as UTF-8 so that names with non-ASCII letters find their
            // file.
            const auto file = package.getChildFile(juce::String::fromUTF8(sample->asset.packageRelativeAssetPath.c_str()));

            if (! staysInside(package, file))
            {
                pad.clearSource();
                warnings.emplace_back(projectWarnings::sampleLinkLeadsOutside);
            }
        }

    return warnings;
}

} // namespace nolk::project
