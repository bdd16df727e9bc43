#pragma once

#include "SessionPadFixtures.h"
#include "project/ProjectAssetStore.h"
#include "runtime/ProjectSession.h"
#include "tests/support/TemporaryFolder.h"

#include <memory>

namespace nolk::runtime::test
{

// A session whose library and work folders lie in the given temporary folder.
inline std::unique_ptr<ProjectSession> makeSessionInFolder(const nolk::test::TemporaryFolder& folder,
                                                           domain::ProjectModel model = domain::createDefaultDesktopProject())
{
    project::ProjectLibraryOptions options;
    options.libraryDirectory = folder.file("library");
    options.operationsDirectory = folder.file("operations");
    return std::make_unique<ProjectSession>(std::move(model), project::ProjectLibraryService { std::move(options) });
}

// Where the session keeps its assets now: the saved package, or staging before the first save.
inline project::ProjectAssetStore assetStoreOf(const ProjectSession& session)
{
    return project::ProjectAssetStore(session.getStagingRoot(), session.getCurrentProjectLocation());
}

// A session whose library and work folders lie in a temporary folder of its own.
struct SessionInTemporaryLibrary
{
    explicit SessionInTemporaryLibrary(domain::ProjectModel model = domain::createDefaultDesktopProject())
        : session(makeSessionInFolder(folder, std::move(model)))
    {
    }

    nolk::test::TemporaryFolder folder;
    std::unique_ptr<ProjectSession> session;
};

inline MixerInsertTarget groupTarget(std::uint16_t group)
{
    MixerInsertTarget target;
    target.kind = MixerInsertTarget::Kind::Group;
    target.groupId = domain::GroupId { group };
    return target;
}

inline MixerInsertTarget trackTarget(std::uint64_t trackId)
{
    MixerInsertTarget target;
    target.kind = MixerInsertTarget::Kind::AudioTrack;
    target.audioTrackId = trackId;
    return target;
}

inline MixerInsertTarget kindTarget(MixerInsertTarget::Kind kind)
{
    MixerInsertTarget target;
    target.kind = kind;
    return target;
}

// A valid built-in insert with its type's default parameters.
inline domain::InsertEffectState defaultInternalInsert(std::string id, bool bypassed = false,
                                                domain::InsertEffectType type = domain::InsertEffectType::delay)
{
    domain::InsertEffectState state;
    state.id = std::move(id);
    state.type = type;
    state.bypassed = bypassed;
    state.params = domain::defaultInsertEffectParams(type);
    return state;
}

inline domain::ExternalPluginInsertState somePlugin(std::string name = "Verb")
{
    domain::ExternalPluginInsertState plugin;
    plugin.name = std::move(name);
    plugin.formatName = "VST3";
    plugin.identifier = "/plugins/" + plugin.name + ".vst3";
    plugin.fileOrIdentifier = plugin.identifier;
    plugin.sharedInstanceId = "shared-1";
    return plugin;
}

} // namespace nolk::runtime::test
