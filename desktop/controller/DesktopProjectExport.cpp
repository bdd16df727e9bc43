/*
 * Exports the current project to a file the user picks, and lets the user pick a folder for
 * rendering. Both go through the same chooser slot and finish in its callback, after the calling
 * method has returned. Export first makes sure the project is saved, then passes the chosen file
 * to the session and the result to the port.
 */
#include "desktop/controller/DesktopProjectExport.h"

#include "project/ProjectLibraryService.h"
#include "runtime/ProjectSession.h"

namespace nolk::desktop
{

DesktopProjectExport::DesktopProjectExport(runtime::ProjectSession& sessionToUse, DesktopFileChooserSlot& slot,
                                           Ports portsToUse)
    : session(sessionToUse), chooser(slot), ports(std::move(portsToUse))
{
}

void DesktopProjectExport::beginExportProject()
{
    // Both cases need a save first. The chooser then opens from the save's continuation, so a
    // failed save ends the export here.
    if (! session.hasCurrentProjectLocation() || session.isDirty())
    {
        if (ports.beginSaveProject)
            ports.beginSaveProject([this] { chooseExportFile(); });
        return;
    }
    chooseExportFile();
}

void DesktopProjectExport::chooseExportFile()
{
    // Created before the request, which starts the chooser inside this folder.
    ports.exportFolder.createDirectory();
    DesktopFileChooserRequest request;
    request.title = "Export Nolk Studio project";
    request.initialLocation = project::ProjectLibraryService::uniqueExportLocation(
        ports.exportFolder, juce::String(session.getCurrentProjectDisplayName()));
    request.patterns = "*.nolkstudio";
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::warnAboutOverwriting;
    // The callback uses this object later, so it must still exist when the user answers. An empty
    // file means no choice and exports nothing.
    chooser.launch(request, [this](juce::File file) {
        if (file == juce::File())
            return;
        const auto result = session.exportCurrentProject(file);
        if (ports.finishProjectResult)
            ports.finishProjectResult(result);
    });
}

void DesktopProjectExport::chooseRenderDestination(std::function<void(juce::File, juce::String, juce::String)> chosen)
{
    DesktopFileChooserRequest request;
    request.title = "Choose render destination";
    request.initialLocation = ports.libraryFolder;
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    // An empty choice is no directory, so it ends without a call.
    chooser.launch(request, [chosen = std::move(chosen)](juce::File folder) {
        if (folder.isDirectory() && chosen)
            chosen(folder, folder.getFullPathName(), {});
    });
}

} // namespace nolk::desktop
