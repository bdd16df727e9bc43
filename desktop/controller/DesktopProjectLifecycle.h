#pragma once

#include "project/ProjectOperationResult.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace nolk::runtime
{
class ProjectSession;
class SessionSequencerEngine;
} // namespace nolk::runtime

namespace nolk::desktop
{

class DesktopProjectDecisionOverlay;
class DesktopProjectNameOverlay;

// How the project chooser of Load... opens. Linux's native dialogs pick files or folders,
// never both, so it is JUCE's own, on which a package folder can be chosen as well as an
// importable project file.
struct ProjectLoadChooserSettings
{
    juce::String title = "Choose Nolk Studio project";
    juce::String patterns = "*.nolkstudio;*.pallo;*.koala;*.ostra";
    bool useNativeDialog = false;
    int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                | juce::FileBrowserComponent::canSelectDirectories;
};

// New, load, save, save as and quit: each asks about unsaved changes before the current
// project goes, prompts for a name when a save needs one, runs the session's operation on the
// message thread and hands its result to finishProjectResult. A chained action (new, load,
// quit after "save first") runs only after the save's result was ok. The flows keep no state
// between events: what comes next lives in the callbacks the overlays or the chooser hold.
class DesktopProjectLifecycle
{
public:
    struct Reactions
    {
        // Writes the hosted plug-ins' live states into the project.
        std::function<void()> capturePluginStates;
        // Rebuilt after every operation, ok or not.
        std::function<void()> configureAssetStore;
        // After an ok operation: no gesture open, an empty history, fresh undo baselines.
        std::function<void()> resetUndoState;
        // After every operation: title, workspaces, the settings dialog's actions and project
        // list, the menu.
        std::function<void()> refreshAfterOperation;
        std::function<void()> closeSettings;
        std::function<void(const juce::String& heading, const juce::String& message)> showProblem;
        std::function<void()> quitApplication;
        // Shows a chooser and calls back with the chosen location (empty when cancelled);
        // empty: JUCE's chooser with ProjectLoadChooserSettings.
        std::function<void(std::function<void(juce::File)>)> chooseProjectToLoad;
    };

    DesktopProjectLifecycle(runtime::ProjectSession& session, runtime::SessionSequencerEngine& engine,
                            DesktopProjectDecisionOverlay& decisionOverlay, DesktopProjectNameOverlay& nameOverlay,
                            Reactions reactions);
    ~DesktopProjectLifecycle();

    void requestApplicationQuit();
    void beginNewProject();
    void beginLoadProject();
    void launchProjectLoadChooser();
    // An empty location does nothing; `onLoaded` runs only after an ok load.
    void beginLoadProjectFromLocation(juce::File location, std::function<void()> onLoaded);
    // `onSaved` runs only after an ok save; a cancelled name prompt ends the flow.
    void beginSaveProject(std::function<void()> onSaved);
    void beginSaveProjectAs(std::function<void()> onSaved);
    void promptForProjectName(const juce::String& title, const juce::String& acceptText,
                              std::function<void(juce::String)> onName);
    void finishProjectResult(const project::ProjectOperationResult& result);

    // The heading the problem overlay shows above a failed operation's message.
    static juce::String failureHeading(const std::string& operation);
    // The warnings of a load for the user: each text once, with how often it came.
    static juce::String loadWarningsText(const std::vector<std::string>& warnings);

private:
    void askBeforeReplacing(const juce::String& title, const juce::String& discardText, const juce::String& saveText,
                            std::function<void()> action);
    void createNewProject();
    void loadLocation(const juce::File& location, const std::function<void()>& onLoaded);
    void saveAs(const juce::String& name, const std::function<void()>& onSaved);

    runtime::ProjectSession& session;
    runtime::SessionSequencerEngine& engine;
    DesktopProjectDecisionOverlay& decisionOverlay;
    DesktopProjectNameOverlay& nameOverlay;
    Reactions reactions;
    // The last chooser; a new one replaces it.
    std::unique_ptr<juce::FileChooser> fileChooser;
};

} // namespace nolk::desktop
