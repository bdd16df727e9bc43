/*
 * Routes a mixer's request for an insert to the chooser, the built-in editor or a hosted plug-in's
 * window. The insert is looked up by target and id in the session's chain, and its kind decides
 * the route. A plug-in window gets a callback that leads back here, so its bypass button changes
 * the session inside an undo gesture. Opening returns a load result, and openInsertEditor turns a
 * failed one into a problem message.
 */
#include "desktop/controller/DesktopInsertEditorOpening.h"

#include "desktop/controller/DesktopPluginEditorWindows.h"
#include "desktop/controller/undo/DesktopProjectUndoGesture.h"
#include "desktop/controller/undo/DesktopUndoTargetLabels.h"
#include "platform/UnicodeText.h"
#include "runtime/ProjectSession.h"

namespace nolk::desktop
{

DesktopInsertEditorOpening::DesktopInsertEditorOpening(Ports portsToUse) : ports(std::move(portsToUse))
{
    // With a fallback in place, log can be called without a check. The chooser, internal editor
    // and problem ports get no fallback and are called unchecked, so they must be set.
    if (!ports.log)
        ports.log = [](const juce::String& line) { juce::Logger::writeToLog(line); };
}

void DesktopInsertEditorOpening::openInsertChooser(const runtime::MixerInsertTarget& target, const juce::String& title)
{
    ports.openChooser(target, title, {});
}

void DesktopInsertEditorOpening::openInsertChanger(const runtime::MixerInsertTarget& target, const juce::String& title,
                                                   const std::string& effectId)
{
    // An id that is no longer in the chain opens nothing.
    if (findInsertEffect(target, effectId) != nullptr)
        ports.openChooser(target, title, effectId);
}

// The result points into the session's chain, so use it before anything changes that chain; null
// means no chain or no such id.
const domain::InsertEffectState* DesktopInsertEditorOpening::findInsertEffect(const runtime::MixerInsertTarget& target,
                                                                              const std::string& effectId) const
{
    const auto* chain = ports.session.insertChainFor(target);
    if (chain == nullptr)
        return nullptr;
    for (const auto& effect : chain->effects)
        if (effect.id == effectId)
            return &effect;
    return nullptr;
}

void DesktopInsertEditorOpening::openInsertEditor(const runtime::MixerInsertTarget& target, const juce::String& title,
                                                  const std::string& effectId)
{
    const auto* found = findInsertEffect(target, effectId);
    if (found != nullptr && found->isExternalPlugin())
    {
        const auto effect = *found; // the chain may change while the window opens
        const auto result = openExternalPluginWindow(target, effect);
        if (!result.ok)
            showExternalPluginProblem(effect, result);
        return;
    }
    // Built-in effects come here, and so does an id that was not found.
    ports.openInternalEditor(target, title, effectId);
}

ExternalPluginLoadResult DesktopInsertEditorOpening::openExternalPluginWindow(const runtime::MixerInsertTarget& target,
                                                                              const domain::InsertEffectState& effect)
{
    const auto name = externalPluginDisplayName(effect.plugin);
    const auto effectId = effect.id;
    // The window can call this long after the function has returned, so target, id and name are
    // captured by value. Only this object is held by pointer and must still exist then.
    auto onBypass = [this, target, effectId, name](bool bypassed) {
        return setBypassedFromWindow(target, effectId, name, bypassed);
    };
    auto* windows = ports.editorWindows ? ports.editorWindows() : nullptr;
    const auto result = windows != nullptr ? windows->showEditorForEffectId(effect.id, effect.plugin, effect.bypassed,
                                                                            std::move(onBypass), ports.togglePlayback)
                                           : ExternalPluginLoadResult {};
    ports.log("Nolk Studio insert load: external editor result effect=" + juce::String(effect.id)
              + " loaded=" + (result.ok ? "1" : "0") + " message=" + result.message);
    return result;
}

bool DesktopInsertEditorOpening::setBypassedFromWindow(const runtime::MixerInsertTarget& target,
                                                       const std::string& effectId, const juce::String& displayName,
                                                       bool bypassed)
{
    // A plug-in shown as "Echo" gives "Bypass ECHO insert" when bypassed is true and "Enable ECHO
    // insert" when it is false.
    const auto name = juce::String(bypassed ? "Bypass " : "Enable ") + platform::upperCaseText(displayName) + " insert";
    ports.projectGesture.beginProjectSnapshotUndoGesture(name);
    const bool applied = ports.session.setInsertEffectBypassed(target, effectId, bypassed);
    // The gesture is closed on both paths, and the window learns from the return value whether the
    // change took effect.
    if (applied)
        ports.projectGesture.finishProjectSnapshotUndoGesture({});
    else
        ports.projectGesture.cancelProjectSnapshotUndoGesture();
    return applied;
}

void DesktopInsertEditorOpening::showExternalPluginProblem(const domain::InsertEffectState& effect,
                                                           const ExternalPluginLoadResult& result)
{
    ports.showPluginProblem(externalPluginDisplayName(effect.plugin), result.message);
}

} // namespace nolk::desktop
