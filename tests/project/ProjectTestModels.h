#pragma once

#include "domain/ProjectModel.h"
#include "project/JsonProjectSerializer.h"

#include <string>
#include <vector>

namespace nolk::project::test
{

// A built-in insert that is valid and active.
inline domain::InsertEffectState activeInsert(std::string id)
{
    domain::InsertEffectState insert;
    insert.id = std::move(id);
    insert.type = domain::InsertEffectType::delay;
    insert.params = domain::defaultInsertEffectParams(domain::InsertEffectType::delay);
    return insert;
}

inline domain::InsertEffectChain chainOf(const std::vector<std::string>& ids)
{
    domain::InsertEffectChain chain;

    for (const auto& id : ids)
        chain.effects.push_back(activeInsert(id));

    return chain;
}

// A project with no groups, tracks, mappings or inserts.
inline domain::ProjectModel bareProject()
{
    return domain::ProjectModel(domain::ProjectId("project-1"), "SONG", 120.0, domain::ProjectFormatVersion { 0, 14 },
                                domain::PlaybackTarget::defaultTarget(), domain::MixerChannelState {}, {}, {}, {}, {}, {});
}

// A group of `padCount` empty pads, named after the group id.
inline domain::GroupModel emptyGroup(std::uint16_t id, std::uint16_t padCount = 16)
{
    std::vector<domain::PadTrackModel> pads;

    for (std::uint16_t n = 1; n <= padCount; ++n)
        pads.emplace_back(domain::PadTrackId(domain::GroupId { id }, n), n, "EMPTY", domain::PadSourceKind::empty);

    return domain::GroupModel(domain::GroupId { id }, id, "GROUP " + std::to_string(id), std::move(pads),
                              domain::MixerChannelState {}, {}, {});
}

inline domain::AudioTrackModel audioTrack(std::uint64_t id, domain::InsertEffectChain chain = {})
{
    return domain::AudioTrackModel(id, "AUDIO " + std::to_string(id), {}, std::move(chain), {},
                                   domain::AudioTrackChannelMode::stereo, domain::AudioTrackKind::audio, std::nullopt, {});
}

// The text of a whole document: one group (so it loads) plus the given top-level keys.
inline std::string documentWith(const std::string& keys)
{
    return R"({"groups": [{"id": 1}])" + (keys.empty() ? std::string() : ", " + keys) + "}";
}

inline domain::ProjectModel readDocument(const std::string& text)
{
    return JsonProjectSerializer().deserialize(text).model();
}

inline std::string writeDocument(const domain::ProjectModel& project)
{
    return JsonProjectSerializer().serialize(ProjectDocument(project));
}

} // namespace nolk::project::test
