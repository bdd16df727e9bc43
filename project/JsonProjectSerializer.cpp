/*
 * Maps a project document to one JSON object and back. Writing builds the root property by
 * property and returns it as a single line. Reading parses the text, checks the version and builds
 * the project-level values, then adds MIDI mappings, tracks and groups to that model before it is
 * completed and capped. Text that yields no object, a newer format or a document without a usable
 * group throws `std::runtime_error`. Mapping presets go through free functions of the same names.
 */
#include "project/JsonProjectSerializer.h"

#include "project/ProjectLoadRepairs.h"
#include "project/json/AudioTrackJson.h"
#include "project/json/ChannelJson.h"
#include "project/json/GroupJson.h"
#include "project/json/InsertChainJson.h"
#include "project/json/JsonDocumentText.h"
#include "project/json/JsonValueReaders.h"
#include "project/json/JsonValueWriters.h"
#include "project/json/MidiMappingJson.h"
#include "project/json/MidiMappingPresetJson.h"
#include "project/json/PlaybackTargetJson.h"

#include <stdexcept>

namespace nolk::project
{
namespace
{
constexpr const char* invalidJsonMessage = "Invalid Nolk Studio project JSON.";
constexpr const char* unsupportedVersionMessage = "Unsupported Nolk Studio project format version.";
constexpr const char* noGroupsMessage = "Nolk Studio project JSON has no groups.";
// Used for both writing and reading. Unlike the other keys it starts with a capital, and a changed
// spelling would leave the sequencer state of existing documents unread.
constexpr const char* sequencerStateKey = "SequencerState";

std::string stringProperty(const juce::var& object, const char* key, const std::string& fallback)
{
    return readJsonText(jsonProperty(object, key), fallback);
}

// Older documents are read by the keys they carry, never by their version: only a newer
// format is refused. A negative major or a missing version is accepted.
bool isSupportedVersion(const juce::var& root)
{
    const auto major = readJsonInteger(jsonProperty(root, "formatMajor"), 0);

    if (major > JsonProjectSerializer::formatMajor)
        return false;

    // The minor version counts only when the majors are equal, and a missing one passes. If 2.3
    // were the supported format, 2.4 and 3.0 would be refused, while 2.3, 1.9 and a bare major of
    // 2 would be accepted.
    const auto minor = jsonIntegerValue(jsonProperty(root, "formatMinor"));
    return ! (major == JsonProjectSerializer::formatMajor && minor && *minor > JsonProjectSerializer::formatMinor);
}

// Elements keep the order of the vector, and an empty vector still gives an empty array.
juce::var serializeAudioTracks(const std::vector<domain::AudioTrackModel>& tracks)
{
    juce::Array<juce::var> elements;

    for (const auto& track : tracks)
        elements.add(serializeAudioTrack(track));

    return juce::var(elements);
}

juce::var serializeGroups(const std::vector<domain::GroupModel>& groups)
{
    juce::Array<juce::var> elements;

    for (const auto& group : groups)
        elements.add(serializeGroup(group));

    return juce::var(elements);
}

// The model gets the current format version, not the one in the text, so an older document counts
// as current once read. Absent values fall back one by one, such as 120.0 for the tempo. Tracks
// and groups are added later by `readAudioTracks` and `readGroups`.
domain::ProjectModel readProjectLevel(const juce::var& root)
{
    return domain::ProjectModel(
        domain::ProjectId(stringProperty(root, "projectId", "new-project")),
        stringProperty(root, "projectName", "NEW PROJECT"),
        readJsonNumber(jsonProperty(root, "tempo"), 120.0),
        domain::ProjectFormatVersion { JsonProjectSerializer::formatMajor, JsonProjectSerializer::formatMinor },
        deserializePlaybackTarget(jsonProperty(root, "activePlaybackTarget")),
        deserializeMixerChannelState(jsonProperty(root, "masterMix")),
        deserializeInsertChain(jsonProperty(root, "sendAInsertChain")),
        deserializeInsertChain(jsonProperty(root, "sendBInsertChain")),
        deserializeInsertChain(jsonProperty(root, "masterInsertChain")),
        {},
        {});
}

// Tracks are optional: a value that is not an array adds none, and an element that is no object or
// that yields no track is skipped without losing the others.
void readAudioTracks(const juce::var& root, domain::ProjectModel& project)
{
    if (const auto* elements = jsonProperty(root, "audioTracks").getArray())
        for (const auto& element : *elements)
            if (isJsonObject(element))
                if (auto track = deserializeAudioTrack(element))
                    project.addAudioTrack(std::move(*track));
}

// A document without a readable group is refused rather than replaced by a default project,
// which the next save would write over the user's file.
void readGroups(const juce::var& root, domain::ProjectModel& project)
{
    // Each object element becomes a group, whereas a track's reader may decline one. An array such
    // as [1, 2] adds nothing and so ends in the exception below.
    if (const auto* elements = jsonProperty(root, "groups").getArray())
        for (const auto& element : *elements)
            if (isJsonObject(element))
                project.addGroup(deserializeGroup(element));

    if (project.groups().empty())
        throw std::runtime_error(noGroupsMessage);
}
} // namespace

std::string JsonProjectSerializer::serialize(const ProjectDocument& document) const
{
    const auto& project = document.model();

    auto root = makeJsonObject();
    setJsonProperty(root, "formatMajor", jsonInteger(formatMajor));
    setJsonProperty(root, "formatMinor", jsonInteger(formatMinor));
    setJsonProperty(root, "projectId", jsonText(project.id().value()));
    setJsonProperty(root, "projectName", jsonText(project.name()));
    setJsonProperty(root, "tempo", jsonDouble(project.tempo()));
    setJsonProperty(root, "activePlaybackTarget", serializePlaybackTarget(project.activePlaybackTarget()));
    setJsonProperty(root, "masterMix", serializeMixerChannelState(project.masterMixState()));
    setJsonProperty(root, "sendAInsertChain", serializeInsertChain(project.sendAInsertChain()));
    setJsonProperty(root, "sendBInsertChain", serializeInsertChain(project.sendBInsertChain()));
    setJsonProperty(root, "masterInsertChain", serializeInsertChain(project.masterInsertChain()));

    // The key is left out when there are no mappings, while tracks and groups are written even
    // when empty.
    if (! project.midiMappings().empty())
        setJsonProperty(root, "midiMappings", serializeMidiMappings(project.midiMappings()));

    // The sequencer's text is stored as a nested object; anything else is left out.
    if (! project.sequencerStateJson().empty())
        if (auto sequencerState = parseJsonObjectText(project.sequencerStateJson()))
            setJsonProperty(root, sequencerStateKey, std::move(*sequencerState));

    setJsonProperty(root, "audioTracks", serializeAudioTracks(project.audioTracks()));
    setJsonProperty(root, "groups", serializeGroups(project.groups()));
    return writeSingleLineJson(root);
}

ProjectDocument JsonProjectSerializer::deserialize(const std::string& text) const
{
    const auto root = parseJsonObjectText(text);

    if (! root)
        throw std::runtime_error(invalidJsonMessage);

    // Checked before any other field is read, so a newer format is never partly interpreted.
    if (! isSupportedVersion(*root))
        throw std::runtime_error(unsupportedVersionMessage);

    auto project = readProjectLevel(*root);
    project.setMidiMappings(deserializeMidiMappings(jsonProperty(*root, "midiMappings")));
    readAudioTracks(*root, project);
    readGroups(*root, project);
    // Runs after `readGroups`, which has already refused a document with no groups, so completion
    // only ever sees a project that has at least one.
    completeGroups(project);

    // The nested object becomes text again in the writer's own layout, so its spacing can differ
    // from the text that was saved. Any other kind of value leaves the model's sequencer state
    // untouched.
    if (const auto& sequencerState = jsonProperty(*root, sequencerStateKey); isJsonObject(sequencerState))
        project.setSequencerStateJson(writeMultiLineJson(sequencerState));

    // Comes last, when everything the text supplies is in the model.
    capActiveInsertEffects(project);
    return ProjectDocument(std::move(project));
}

std::string JsonProjectSerializer::serializeMidiMappingPreset(const std::vector<domain::MidiMapping>& mappings) const
{
    // The `project::` qualifier is needed: without it the name would find this member function and
    // call itself without end.
    return project::serializeMidiMappingPreset(mappings);
}

std::vector<domain::MidiMapping> JsonProjectSerializer::deserializeMidiMappingPreset(const std::string& presetText) const
{
    // Qualified for the same reason as the call above.
    return project::deserializeMidiMappingPreset(presetText);
}

} // namespace nolk::project
