#pragma once

#include "desktop/pluginhost/ExternalPluginLoadResult.h"
#include "domain/InsertEffectState.h"
#include "runtime/MixerInsertTarget.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{

class DesktopPluginEditorWindows;
class DesktopProjectUndoGesture;

// Opens the insert choosers and editors the mixers ask for: the chooser to add or change an
// insert, the built-in effect editor, or a hosted plug-in's own window with an undoable bypass
// and the space bar for the transport. A plug-in that cannot be shown is reported in the
// problem overlay. Message thread only.
class DesktopInsertEditorOpening
{
public:
    struct Ports
    {
        runtime::ProjectSession& session;
        DesktopProjectUndoGesture& projectGesture;
        // The chooser: adding (empty id) or replacing the insert with that id.
        std::function<void(const runtime::MixerInsertTarget&, const juce::String& title, const std::string& replaceId)>
            openChooser;
        // The built-in effect editor modal.
        std::function<void(const runtime::MixerInsertTarget&, const juce::String& title, const std::string& effectId)>
            openInternalEditor;
        // Null: no plug-in window can be opened.
        std::function<DesktopPluginEditorWindows*()> editorWindows;
        std::function<bool()> togglePlayback;
        // The plug-in problem overlay (its blanks read as the overlay's defaults).
        std::function<void(const juce::String& heading, const juce::String& message)> showPluginProblem;
        std::function<void(const juce::String&)> log;
    };

    explicit DesktopInsertEditorOpening(Ports ports);

    void openInsertChooser(const runtime::MixerInsertTarget& target, const juce::String& title);
    void openInsertChanger(const runtime::MixerInsertTarget& target, const juce::String& title,
                           const std::string& effectId);
    void openInsertEditor(const runtime::MixerInsertTarget& target, const juce::String& title,
                          const std::string& effectId);
    const domain::InsertEffectState* findInsertEffect(const runtime::MixerInsertTarget& target,
                                                      const std::string& effectId) const;
    ExternalPluginLoadResult openExternalPluginWindow(const runtime::MixerInsertTarget& target,
                                                      const domain::InsertEffectState& effect);
    void showExternalPluginProblem(const domain::InsertEffectState& effect, const ExternalPluginLoadResult& result);
    // The plug-in window's bypass button: one undo step "Bypass NAME insert" / "Enable NAME insert".
    bool setBypassedFromWindow(const runtime::MixerInsertTarget& target, const std::string& effectId,
                               const juce::String& displayName, bool bypassed);


private:
    Ports ports;
};

} // namespace nolk::desktop
