/*
 * Runs the flows that replace, load, save or leave a project. Flows that would lose unsaved
 * changes pass through askBeforeReplacing, which either runs the action at once or leaves it with
 * the decision overlay. Each session operation reports to finishProjectResult first, and only then
 * does an ok result run the callback chained to it. Since overlays and the chooser answer later,
 * the callbacks carry their own copies of what they need, and this object must outlive them.
 */
#include "desktop/controller/DesktopProjectLifecycle.h"

#include "desktop/settings/DesktopProjectDecisionOverlay.h"
#include "desktop/settings/DesktopProjectNameOverlay.h"
#include "domain/ProjectModel.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
constexpr const char* unsavedChangesMessage = "The current project has unsaved changes.";

// Calling an empty std::function throws std::bad_function_call, so reactions and continuations
// that may be left unset go through here.
void callIfSet(const std::function<void()>& callback)
{
    if (callback)
        callback();
}
} // namespace

DesktopProjectLifecycle::DesktopProjectLifecycle(runtime::ProjectSession& sessionToUse,
                                                 runtime::SessionSequencerEngine& engineToUse,
                                                 DesktopProjectDecisionOverlay& decision,
                                                 DesktopProjectNameOverlay& name, Reactions reactionsToUse)
    : session(sessionToUse),
      engine(engineToUse),
      decisionOverlay(decision),
      nameOverlay(name),
      reactions(std::move(reactionsToUse))
{
}

DesktopProjectLifecycle::~DesktopProjectLifecycle() = default;

void DesktopProjectLifecycle::askBeforeReplacing(const juce::String& title, const juce::String& discardText,
                                                 const juce::String& saveText, std::function<void()> action)
{
    // With nothing to lose the action runs synchronously, before the caller gets control back.
    if (!session.isDirty())
    {
        action();
        return;
    }
    // The action is copied into both answers: discarding runs it directly, saving hands it to
    // beginSaveProject as the continuation. With SAVE & NEW, for example, a failed save never
    // reaches createNewProject, so the unsaved project stays.
    decisionOverlay.open(title, unsavedChangesMessage, discardText, saveText, action,
                         [this, action] { beginSaveProject(action); });
}

void DesktopProjectLifecycle::requestApplicationQuit()
{
    askBeforeReplacing("Leave Nolk Studio?", "LEAVE WITHOUT SAVING", "SAVE AND LEAVE",
                       [this] { callIfSet(reactions.quitApplication); });
}

void DesktopProjectLifecycle::beginNewProject()
{
    askBeforeReplacing("New project?", "DISCARD", "SAVE & NEW", [this] { createNewProject(); });
}

void DesktopProjectLifecycle::beginLoadProject()
{
    askBeforeReplacing("Load project?", "DISCARD", "SAVE & LOAD", [this] { launchProjectLoadChooser(); });
}

void DesktopProjectLifecycle::beginLoadProjectFromLocation(juce::File location, std::function<void()> onLoaded)
{
    // Checked before the question, so that nobody is asked to discard changes for a load that
    // cannot happen.
    if (location == juce::File())
        return;
    askBeforeReplacing("Load project?", "DISCARD", "SAVE & LOAD",
                       [this, location, onLoaded] { loadLocation(location, onLoaded); });
}

// Does not ask about unsaved changes itself; beginLoadProject does that before coming here.
void DesktopProjectLifecycle::launchProjectLoadChooser()
{
    // Shared by both choosers below. An empty file means the choice was cancelled, and the current
    // project stays as it is.
    auto onChosen = [this](juce::File chosen) {
        if (chosen != juce::File())
            loadLocation(chosen, {});
    };
    if (reactions.chooseProjectToLoad)
    {
        reactions.chooseProjectToLoad(std::move(onChosen));
        return;
    }
    const ProjectLoadChooserSettings settings;
    // Kept in a member because launchAsync returns at once and the chooser has to live until the
    // user answers; a local one would be destroyed at the end of this method.
    fileChooser = std::make_unique<juce::FileChooser>(settings.title, juce::File(), settings.patterns,
                                                      settings.useNativeDialog, false, nullptr);
    fileChooser->launchAsync(settings.flags,
                             [onChosen](const juce::FileChooser& chooser) { onChosen(chooser.getResult()); });
}

void DesktopProjectLifecycle::beginSaveProject(std::function<void()> onSaved)
{
    // Comes before the branch so that both ways of saving write the captured states; saveAs does
    // not capture them itself.
    callIfSet(reactions.capturePluginStates);
    if (!session.hasCurrentProjectLocation())
    {
        // A project without a location has nowhere to be written yet, so the first save takes the
        // same path as Save As. The continuation travels with the name callback and is dropped if
        // no name is given.
        promptForProjectName("Save Project", "Save", [this, onSaved](juce::String name) { saveAs(name, onSaved); });
        return;
    }
    const auto result = session.saveCurrentProject(&engine);
    // The save is finished completely before the continuation starts, because that may run another
    // operation with a result of its own. In SAVE & LOAD, the save's undo reset and refresh come
    // before the load touches the session.
    finishProjectResult(result);
    if (result.ok)
        callIfSet(onSaved);
}

void DesktopProjectLifecycle::beginSaveProjectAs(std::function<void()> onSaved)
{
    callIfSet(reactions.capturePluginStates);
    promptForProjectName("Save Project As", "Save", [this, onSaved](juce::String name) { saveAs(name, onSaved); });
}

void DesktopProjectLifecycle::promptForProjectName(const juce::String& title, const juce::String& acceptText,
                                                   std::function<void(juce::String)> onName)
{
    // The prompt is given the current display name along with the texts.
    nameOverlay.open(title, acceptText, juce::String(session.getCurrentProjectDisplayName()), std::move(onName));
}

void DesktopProjectLifecycle::createNewProject()
{
    finishProjectResult(session.createNewProject(domain::createDefaultDesktopProject(), &engine));
}

void DesktopProjectLifecycle::loadLocation(const juce::File& location, const std::function<void()>& onLoaded)
{
    const auto result = session.loadProjectFromLocation(location, &engine);
    finishProjectResult(result);
    if (result.ok)
        callIfSet(onLoaded);
}

void DesktopProjectLifecycle::saveAs(const juce::String& name, const std::function<void()>& onSaved)
{
    const auto result = session.saveCurrentProjectAs(name, &engine);
    finishProjectResult(result);
    if (result.ok)
        callIfSet(onSaved);
}

// Common end of every operation here. The order matters: the asset store and the undo state are
// brought up to date before the refresh, so the views are redrawn from the new state, and messages
// come last, over the refreshed views.
void DesktopProjectLifecycle::finishProjectResult(const project::ProjectOperationResult& result)
{
    callIfSet(reactions.configureAssetStore);
    // Applies to an ok save as well, so undo does not reach back past a save. After a failure the
    // history is kept.
    if (result.ok)
        callIfSet(reactions.resetUndoState);
    callIfSet(reactions.refreshAfterOperation);
    // Only a load closes the settings; a new or saved project leaves them open.
    if (result.ok && result.operation == "load")
        callIfSet(reactions.closeSettings);
    // Every failure is reported, also one without a message of its own.
    if (!result.ok && reactions.showProblem)
        reactions.showProblem(failureHeading(result.operation), juce::String(result.message));
    // A project that loads with problems (audio missing from its package) plays silence where
    // they are: the user hears of them once per load.
    if (result.ok && result.operation == "load" && !result.warnings.empty() && reactions.showProblem)
        reactions.showProblem("Project loaded with problems", loadWarningsText(result.warnings));
}

// Builds one line per distinct text. The warnings "A", "B", "A" are counted as A 2 and B 1, which
// gives "A (2 times)" and then "B" on the next line; an empty list gives an empty string.
juce::String DesktopProjectLifecycle::loadWarningsText(const std::vector<std::string>& warnings)
{
    // Each text once, in order of first appearance, with how often it came.
    std::vector<std::pair<std::string, int>> counted;
    for (const auto& warning : warnings)
    {
        // A linear search over a vector keeps the order of first appearance, which a std::map
        // would replace with sorted order. Texts must match exactly to be counted together.
        auto found = std::find_if(counted.begin(), counted.end(), [&](const auto& each) { return each.first == warning; });
        if (found == counted.end())
            counted.emplace_back(warning, 1);
        else
            ++found->second;
    }
    juce::StringArray lines;
    // Decoded explicitly as UTF-8, since warnings may contain non-ASCII text such as file names. A
    // count of 1 adds no suffix.
    for (const auto& [text, count] : counted)
        lines.add(juce::String::fromUTF8(text.c_str()) + (count > 1 ? " (" + juce::String(count) + " times)" : ""));
    return lines.joinIntoString("\n");
}

// Matches the operation's exact, case-sensitive name; any other name, an empty one included, falls
// through to the general heading, so a failure is never shown without one.
juce::String DesktopProjectLifecycle::failureHeading(const std::string& operation)
{
    if (operation == "save")
        return "Could not save the project";
    if (operation == "load")
        return "Could not load the project";
    if (operation == "new")
        return "Could not create a new project";
    return "Project operation failed";
}

} // namespace nolk::desktop
