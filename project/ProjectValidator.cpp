/*
 * Checks a project document against the project rules and returns the breaches as errors and
 * warnings, changing nothing. Both public overloads run the same rules, passing one collector
 * through the project level, the audio tracks and then the groups with their pads, so issues come
 * out in that order. A breach does not stop the rules after it, except inside an invalid insert
 * chain. Sample files are looked up only when a package folder is given.
 */
#include "project/ProjectValidator.h"

#include "project/ProjectLoadRepairs.h"

#include <cstdint>
#include <set>
#include <string>

namespace nolk::project
{
namespace
{
using domain::InsertEffectChain;

// Gathers issues in the order they are found; the method called sets the severity.
class Findings
{
public:
    void error(std::string message) { issues.push_back({ std::move(message), ValidationSeverity::error }); }
    void warning(std::string message) { issues.push_back({ std::move(message), ValidationSeverity::warning }); }

    std::vector<ValidationIssue> issues;
};

// An invalid insert hides the chain's id findings: its id may be what is wrong with it.
void validateInsertChain(const InsertEffectChain& chain, const char* label, Findings& findings)
{
    if (! chain.isValid())
    {
        findings.error(std::string(label) + " insert chain contains an invalid effect.");
        return;
    }

    // A fresh set for each chain, so two chains may use the same insert id. Each repeat is
    // reported: three inserts sharing one id give two errors.
    std::set<std::string> seenIds;

    for (const auto& insert : chain.effects)
        if (! seenIds.insert(insert.id).second)
            findings.error(std::string(label) + " insert ids must be unique.");
}

void validateAudioSample(const domain::AudioSampleSource& sample, const juce::File* packageFolder, Findings& findings)
{
    const auto& path = sample.asset.packageRelativeAssetPath;

    if (sample.asset.assetId.empty())
        findings.error("Audio sample source asset id must not be empty.");

    // The path rule comes first, so only an accepted path is looked up on disk. A missing file is
    // just a warning, which lets validatePackage still succeed; an empty folder path skips the
    // lookup as a null pointer does.
    if (! domain::isPackageRelativeAssetPath(path))
        findings.error("Audio sample source asset path must be package-relative under assets/.");
    else if (packageFolder != nullptr && packageFolder->getFullPathName().isNotEmpty()
             && ! packageFolder->getChildFile(juce::String::fromUTF8(path.data(), static_cast<int>(path.size()))).existsAsFile())
        findings.warning("Referenced audio sample asset is missing from the project package.");

    // Zero is accepted for both values.
    if (sample.metadata.sampleRate < 0.0 || sample.metadata.lengthInSamples < 0)
        findings.error("Audio sample metadata must not contain negative values.");

    if (! sample.playback.isValid())
        findings.error("Audio sample playback settings are invalid.");
}

void validateProjectLevel(const domain::ProjectModel& project, Findings& findings)
{
    if (! project.id().isValid())
        findings.error("Project id must not be empty.");

    if (project.name().empty())
        findings.error("Project name must not be empty.");

    // Written so that a tempo that is not a number fails too.
    if (! (project.tempo() >= domain::ProjectModel::lowestTempo && project.tempo() <= domain::ProjectModel::highestTempo))
        findings.error("Project tempo must be between 20 and 320 BPM.");

    if (! project.masterMixState().isValid())
        findings.error("Master mix state is outside safe bounds.");

    validateInsertChain(project.sendAInsertChain(), "Send A", findings);
    validateInsertChain(project.sendBInsertChain(), "Send B", findings);
    validateInsertChain(project.masterInsertChain(), "Master", findings);

    // The same limit capActiveInsertEffects brings a project within: 32 active inserts pass, 33
    // fail. The sentence spells the number out, so it has to change along with the constant.
    if (domain::activeInsertEffectCount(project) > maximumActiveInsertEffects)
        findings.error("Project must not use more than 32 active insert effects.");
}

void validateAudioTracks(const domain::ProjectModel& project, Findings& findings)
{
    std::set<std::uint64_t> seenIds;

    for (const auto& track : project.audioTracks())
    {
        if (track.id() == 0)
            findings.error("Audio Track id must not be zero.");

        // Runs for zero ids too, so two tracks with id 0 give two zero errors and one duplicate
        // error.
        if (! seenIds.insert(track.id()).second)
            findings.error("Audio Track id must be unique.");

        if (track.name().empty())
            findings.error("Audio Track name must not be empty.");

        if (! track.mixState().isValid())
            findings.error("Audio Track mix state is outside safe bounds.");

        validateInsertChain(track.insertChain(), "Audio Track", findings);
    }
}

void validateGroups(const domain::ProjectModel& project, const juce::File* packageFolder, Findings& findings)
{
    // Declared outside the group loop because pad ids must differ across the whole project.
    std::set<std::string> seenPadIds;

    for (const auto& group : project.groups())
    {
        if (! group.mixState().isValid())
            findings.error("Group mix state is outside safe bounds.");

        validateInsertChain(group.insertChain(), "Group", findings);

        // Renewed for each group: slot 3 may occur in two groups, but not twice in one.
        std::set<std::uint16_t> seenSlots;

        for (const auto& pad : group.padTracks())
        {
            if (! pad.id().isValid())
                findings.error("Pad Track id must not be empty.");

            if (! seenPadIds.insert(pad.id().value()).second)
                findings.error("Pad Track id must be globally unique.");

            if (pad.slotIndex() < 1 || pad.slotIndex() > 16)
                findings.error("Pad Track slot index must be 1 through 16.");

            // Slots out of range are still recorded, so two pads at slot 17 give two range errors
            // and one duplicate error.
            if (! seenSlots.insert(pad.slotIndex()).second)
                findings.error("Pad Track slot index must be unique inside its Group.");

            if (! pad.mixState().isValid())
                findings.error("Pad Track mix state is outside safe bounds.");

            validateInsertChain(pad.insertChain(), "Pad Track", findings);

            // The pad's state decides as well: a sample held by a pad in another state is not
            // checked.
            if (const auto* sample = pad.audioSampleSource(); sample != nullptr && pad.state() == domain::PadSourceKind::audioSample)
                validateAudioSample(*sample, packageFolder, findings);
        }
    }
}

std::vector<ValidationIssue> runRules(const ProjectDocument& document, const juce::File* packageFolder)
{
    Findings findings;
    validateProjectLevel(document.model(), findings);
    validateAudioTracks(document.model(), findings);
    validateGroups(document.model(), packageFolder, findings);
    // A member of a local object would be copied on return without the explicit move.
    return std::move(findings.issues);
}
} // namespace

std::vector<ValidationIssue> ProjectValidator::validate(const ProjectDocument& document) const
{
    // The null folder keeps these rules off the disk, so missing sample files go unreported here.
    return runRules(document, nullptr);
}

std::vector<ValidationIssue> ProjectValidator::validate(const ProjectDocument& document, const juce::File& packageFolder) const
{
    return runRules(document, &packageFolder);
}

} // namespace nolk::project
