/*
 * Creates, saves, loads, exports and restores whole projects, keeping the model, the package
 * location, the dirty flag and the sequencer text in step. The new, save, load and export paths
 * are bracketed by beginProjectOperation and finishProjectOperation, and their outcome is read
 * back as the last operation result. New and loaded projects enter through replaceProject, undo
 * snapshots through replaceProjectForUndo; both reset the selection and job bookkeeping before
 * listeners hear of the change. Saves work on a copy of the model and adopt it only on success.
 * The sequencer engine is optional except for undo, and its state travels as text inside the
 * model.
 */
#include "runtime/ProjectSession.h"

#include "project/ProjectLibraryPaths.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <utility>

namespace nolk::runtime
{

namespace
{
project::ProjectOperationResult newProjectCreatedResult()
{
    project::ProjectOperationResult result;
    result.ok = true;
    result.operation = "new";
    result.message = "New project created.";
    return result;
}
} // namespace

// A true result must be followed by finishProjectOperation on every path. After a false one
// nothing was started, so callers return the last result without finishing.
bool ProjectSession::beginProjectOperation(const char* operation)
{
    if (! projectOperations.begin(operation))
        return false;

    callListeners([this](Listener& l) { l.projectOperationChanged(*this); });
    return true;
}

void ProjectSession::finishProjectOperation(project::ProjectOperationResult result)
{
    projectOperations.finish(std::move(result));
    callListeners([this](Listener& l) { l.projectOperationChanged(*this); });
}

// Must run after the new model is in place: the default selection's group is looked up in the
// current project, and its first pad, if it has one, becomes the selected pad.
void ProjectSession::resetSelectionAndJobBookkeeping()
{
    selection = ProjectSelection {};
    padSampleEdits.forgetPads();
    timelineAudioStretchJobs.forgetClipsInProgress();
    heldLiveRecordings.clear();

    if (const auto* group = findGroup(selection.groupId); group != nullptr && ! group->padTracks().empty())
        selection.padTrackId = group->padTracks().front().id();
}

// Listeners are told last, when model, location, dirty flag and selection already agree. Refused
// sequencer text from the previous project is forgotten here, so a caller that wants to keep text
// for the new project has to do that afterwards.
void ProjectSession::replaceProject(domain::ProjectModel model, juce::File location, bool dirtyAfterwards)
{
    revision.advanceGeneration();
    padSampleEdits.advanceRegionSnapGeneration();
    project = std::move(model);
    sendReturnMixes.reset();
    // Marks name files of the project being replaced.
    assetRemoval.forgetMarks();
    packageLocations.replaceProject(std::move(location));
    revision.setDirty(dirtyAfterwards);
    sequencerTextSource.forget();
    resetSelectionAndJobBookkeeping();

    notifyWholeProjectReplaced();
}

// Moves the package without touching the model or the dirty flag; only the generation advances
// with it.
void ProjectSession::replaceAssetPackageLocation(juce::File location)
{
    packageLocations.movePackage(std::move(location));
    revision.advanceGeneration();
}

std::string ProjectSession::sequencerTextForSaving(SessionSequencerEngine* engine) const
{
    // Text the engine refused on load is written back as it was read, not the engine's empty
    // state, so saving never silently drops patterns, sequences and the song.
    return sequencerTextSource.textForSaving(project, engine);
}

project::ProjectOperationResult ProjectSession::createNewProject(domain::ProjectModel model,
                                                                 SessionSequencerEngine* engine)
{
    if (! beginProjectOperation("new"))
        return getLastProjectOperationResult();

    model.setActivePlaybackTarget(domain::PlaybackTarget::defaultTarget());
    if (engine != nullptr)
    {
        // The engine is emptied first and its own empty state is then written into the model, so
        // both start out equal. This has to happen before the model is moved into replaceProject.
        engine->clearSequencerState();
        model.setSequencerStateJson(engine->saveSequencerStateJson());
    }
    else
    {
        model.setSequencerStateJson({});
    }

    replaceProject(std::move(model), juce::File {}, false);
    finishProjectOperation(newProjectCreatedResult());
    return getLastProjectOperationResult();
}

project::ProjectOperationResult ProjectSession::createNewProject(SessionSequencerEngine* engine)
{
    return createNewProject(domain::createDefaultMobileProject(), engine);
}

project::ProjectOperationResult ProjectSession::createNewProject()
{
    return createNewProject(nullptr);
}

project::ProjectOperationResult ProjectSession::saveCurrentProject(SessionSequencerEngine* engine)
{
    // A project that has never been given a location is saved under its own name as a new package.
    if (! hasCurrentProjectLocation())
        return saveCurrentProjectAs(juce::String::fromUTF8(project.name().c_str()), engine);

    // The import check comes first and short-circuits. In the other order an operation could be
    // begun and then left without its finish.
    if (projectOperations.refuseSaveWhileImporting() || ! beginProjectOperation("save"))
        return getLastProjectOperationResult();

    // The sequencer text goes into a copy, so a failed save leaves the project in memory and its
    // dirty flag as they were.
    project::ProjectDocument document { project };
    document.model().setSequencerStateJson(sequencerTextForSaving(engine));

    // Collected before the save, because the list is passed to it; the same list is used
    // afterwards to forget those assets, but only if the save succeeded.
    const auto droppedAssets = unreferencedAssetPathsFor(document);
    auto result = library.savePackage(document, packageLocations.package(), packageLocations.stagingRoot(),
                                      packageLocations.package(), droppedAssets);
    if (result.ok)
    {
        project = document.model();
        packageLocations.movePackage(result.packageLocation);
        revision.setDirty(false);
        forgetAssetsRemovedBySave(droppedAssets);
    }

    finishProjectOperation(std::move(result));
    return getLastProjectOperationResult();
}

project::ProjectOperationResult ProjectSession::saveCurrentProject()
{
    return saveCurrentProject(nullptr);
}

project::ProjectOperationResult ProjectSession::saveCurrentProjectAs(const juce::String& name,
                                                                     SessionSequencerEngine* engine)
{
    if (projectOperations.refuseSaveWhileImporting() || ! beginProjectOperation("save"))
        return getLastProjectOperationResult();

    project::ProjectDocument document { project };
    document.model().setName(project::ProjectLibraryService::sanitisePackageName(name).toStdString());
    document.model().setSequencerStateJson(sequencerTextForSaving(engine));

    const auto target = project::ProjectLibraryService::uniquePackageLocation(library.libraryDirectory(), name);
    const auto droppedAssets = unreferencedAssetPathsFor(document);
    // Unlike a plain save, the target differs from the current package, which is passed separately
    // after the staging folder.
    auto result = library.savePackage(document, target, packageLocations.stagingRoot(), packageLocations.package(),
                                      droppedAssets);
    if (result.ok)
    {
        project = document.model();
        packageLocations.movePackage(result.packageLocation);
        revision.setDirty(false);
        forgetAssetsRemovedBySave(droppedAssets);
        // The model's name may have changed with the save, so listeners get a model notice that a
        // plain save does not send.
        callListeners([this](Listener& l) { l.projectModelChanged(*this); });
    }

    finishProjectOperation(std::move(result));
    return getLastProjectOperationResult();
}

project::ProjectOperationResult ProjectSession::saveCurrentProjectAs(const juce::String& name)
{
    return saveCurrentProjectAs(name, nullptr);
}

project::ProjectOperationResult ProjectSession::loadProjectFromLocation(const juce::File& location,
                                                                        SessionSequencerEngine* engine)
{
    if (! beginProjectOperation("load"))
        return getLastProjectOperationResult();

    auto result = project::ProjectLibraryService::identifyContainer(location) == project::ProjectContainerKind::packageFolder
                      ? library.loadPackage(location)
                      : library.importProject(location);

    if (result.ok)
    {
        // Copied out first, since the project's own text may be replaced below by what the engine
        // writes back.
        const auto keptText = result.document.model().sequencerStateJson();
        replaceProject(result.document.model(), result.packageLocation, false);

        if (engine != nullptr)
        {
            if (engine->loadSequencerStateJson(keptText))
            {
                // The project takes the engine's version of the text, so that it matches what was
                // really loaded, repairs included.
                project.setSequencerStateJson(engine->saveSequencerStateJson());
                // What the reader had to leave out, so that the user learns why it is gone.
                for (const auto& repair : engine->sequencerArrangement().getLoadRepairs())
                    result.warnings.push_back(repair);
            }
            else
            {
                // The engine starts empty, but the project keeps the text it could not read.
                engine->clearSequencerState();
                // Has to come after replaceProject, which forgets any kept text. From here on
                // sequencerTextForSaving can write the refused text back.
                sequencerTextSource.keepRefusedText();
                result.warnings.emplace_back(sequencerStateKeptWarning);
            }

            // Sent in addition to the notices from replaceProject, which went out before the
            // engine had its new state.
            callListeners([this](Listener& l) { l.projectSequencerChanged(*this); });
            callListeners([this](Listener& l) { l.projectPlaybackTargetChanged(*this); });
        }

        // A load ends clean even when repairs made the sequencer text differ from what was read.
        revision.setDirty(false);
    }

    finishProjectOperation(std::move(result));
    return getLastProjectOperationResult();
}

project::ProjectOperationResult ProjectSession::loadProjectFromLocation(const juce::File& location)
{
    return loadProjectFromLocation(location, nullptr);
}

project::ProjectOperationResult ProjectSession::exportCurrentProject(const juce::File& destination)
{
    if (! beginProjectOperation("export"))
        return getLastProjectOperationResult();

    // The archive is made from the package location, not from the model in memory, and the project
    // and its dirty flag stay as they are.
    finishProjectOperation(library.exportPortableArchive(packageLocations.package(), destination));
    return getLastProjectOperationResult();
}

// Empty text stands for an empty sequencer and clears the engine. If the engine refuses the text,
// the method returns false before the project is replaced.
bool ProjectSession::restoreProjectUndoSnapshot(domain::ProjectModel model, const std::string& sequencerStateJson,
                                                SessionSequencerEngine& engine)
{
    if (! sequencerStateJson.empty())
    {
        if (! engine.loadSequencerStateJson(sequencerStateJson))
            return false;
        model.setSequencerStateText(engine.saveSequencerStateText());
    }
    else
    {
        engine.clearSequencerState();
        model.setSequencerStateJson({});
    }
    replaceProjectForUndo(std::move(model));
    return true;
}

bool ProjectSession::restoreProjectUndoSnapshot(domain::ProjectModel model,
                                                const audio::SequencerStateValue& sequencerState,
                                                SessionSequencerEngine& engine)
{
    engine.loadSequencerStateValue(sequencerState);
    model.setSequencerStateText(engine.saveSequencerStateText());
    replaceProjectForUndo(std::move(model));
    return true;
}

// Differs from replaceProject in that the package location and the asset removal marks stay, as
// the project is still the same one, and in that the result is marked dirty.
void ProjectSession::replaceProjectForUndo(domain::ProjectModel model)
{
    revision.advanceGeneration();
    padSampleEdits.advanceRegionSnapGeneration();
    project = std::move(model);
    revision.markDirty();
    sequencerTextSource.forget();
    resetSelectionAndJobBookkeeping();

    notifyWholeProjectReplaced();
}

} // namespace nolk::runtime
