/*
 * Owns the editor windows and decides which of them exist. Opening an effect first destroys the
 * other unpinned windows, then reuses the effect's window or creates one with copies of the
 * callbacks. The playback tick is stored here and passed to each window, so a window opened during
 * playback starts at the current position. After undo and redo, each window is told to read its
 * effect again.
 */
#include "desktop/mixer/DesktopInsertEffectEditorModal.h"

#include "desktop/mixer/DesktopInsertEffectEditorContent.h"
#include "desktop/mixer/DesktopInsertEffectEditorWindow.h"
#include "domain/InsertEffectType.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

namespace nolk::desktop
{

// The holder draws nothing and lets clicks through, for itself and its children.
DesktopInsertEffectEditorModal::DesktopInsertEffectEditorModal(ui::ThemeSettings& themeSettings,
                                                               runtime::ProjectSession& projectSession)
    : theme(themeSettings), session(projectSession)
{
    setVisible(false);
    setInterceptsMouseClicks(false, false);
}

// Removed one by one because a vector does not specify the order in which it destroys its
// elements.
DesktopInsertEffectEditorModal::~DesktopInsertEffectEditorModal()
{
    // Last to first, before the callbacks the windows copied go.
    while (! windows.empty())
        windows.pop_back();
}

// Each window gets copies made at its creation, so a callback assigned to the holder later does
// not reach windows that already exist. Designated initialisers must follow the order of
// declaration in Callbacks.
DesktopInsertEffectEditorModal::Callbacks DesktopInsertEffectEditorModal::callbacks() const
{
    return { .onTogglePlayback = onTogglePlayback,
             .onBeginUndoGesture = onBeginUndoGesture,
             .onFinishUndoGesture = onFinishUndoGesture,
             .onCancelUndoGesture = onCancelUndoGesture,
             .onRecordUndoAction = onRecordUndoAction,
             .onFocusAutomation = onFocusAutomation,
             .onMidiLearn = onMidiLearn,
             .onShortcutKey = onShortcutKey };
}

void DesktopInsertEffectEditorModal::open(const runtime::MixerInsertTarget& target, const juce::String& title,
                                          const std::string& effectId)
{
    const auto* effect = findInsertEffect(target, effectId);
    if (effect == nullptr || effect->isExternalPlugin())
        return;

    // Runs before the search, as it rebuilds the vector and would invalidate an iterator found
    // earlier. The window of effectId is spared even when unpinned.
    closeUnpinnedInternalWindowsExcept(effectId);

    const auto existing = std::find_if(windows.begin(), windows.end(),
                                       [&](const auto& window) { return window->getEffectId() == effectId; });
    if (existing != windows.end())
    {
        auto& window = **existing;
        applyTick(window);
        // A window can be in the list and hidden, so it is shown again before it comes to the
        // front.
        window.setVisible(true);
        window.toFront(true);
        if (auto* content = window.getContent())
            content->grabKeyboardFocus();
        return;
    }

    auto window = std::make_unique<InternalEffectEditorWindow>(theme, session, target, title, effectId, callbacks());
    // A new Content starts without a tick and would show no automation values until the next
    // change of position.
    applyTick(*window);
    window->toFront(true);
    if (auto* content = window->getContent())
        content->grabKeyboardFocus();
    windows.push_back(std::move(window));
}

// The result points into the session's chain and is good only until that chain changes; null means
// no chain or no such effect.
const domain::InsertEffectState* DesktopInsertEffectEditorModal::findInsertEffect(
    const runtime::MixerInsertTarget& target, const std::string& effectId) const
{
    const auto* chain = session.insertChainFor(target);
    if (chain == nullptr)
        return nullptr;
    for (const auto& effect : chain->effects)
        if (effect.id == effectId)
            return &effect;
    return nullptr;
}

void DesktopInsertEffectEditorModal::closeUnpinnedInternalWindowsExcept(const std::string& effectId)
{
    // Moved out first: a window's teardown may call back into the holder.
    std::vector<std::unique_ptr<InternalEffectEditorWindow>> doomed;
    std::vector<std::unique_ptr<InternalEffectEditorWindow>> kept;
    for (auto& window : windows)
    {
        // With A pinned and B and C unpinned, opening C keeps A and C in that order and dooms B.
        if (! window->isPinned() && window->getEffectId() != effectId)
            doomed.push_back(std::move(window));
        else
            kept.push_back(std::move(window));
    }
    // The list is replaced before any window is destroyed. Until then it holds null pointers left
    // by the moves, which a call back into the holder must not meet.
    windows = std::move(kept);
    doomed.clear();
}

void DesktopInsertEffectEditorModal::setAutomationPlaybackTick(std::optional<std::int64_t> tick)
{
    if (tick == automationPlaybackTick)
        return;
    // Stored before the loop because applyTick reads the member, not the argument.
    automationPlaybackTick = tick;
    for (auto& window : windows)
        applyTick(*window);
}

void DesktopInsertEffectEditorModal::applyTick(InternalEffectEditorWindow& window)
{
    if (auto* content = window.getContent())
        content->takeAutomationPlaybackTick(automationPlaybackTick);
}

juce::String DesktopInsertEffectEditorModal::effectDisplayName(const domain::InsertEffectState& effect)
{
    // A hosted plug-in is named by its descriptive name, or by its plain name when that is empty;
    // both are read as UTF-8.
    if (effect.isExternalPlugin())
    {
        const auto& descriptive = effect.plugin.descriptiveName;
        return juce::String::fromUTF8((descriptive.empty() ? effect.plugin.name : descriptive).c_str());
    }
    return juce::String(std::string(domain::insertEffectDisplayName(effect.type)));
}

// Hidden windows are refreshed too, so they are up to date when open shows them again.
void DesktopInsertEffectEditorModal::refreshWindowsFromSession()
{
    for (auto& window : windows)
    {
        if (auto* content = window->getContent())
            content->refreshFromSession();
        window->repaint();
    }
}

} // namespace nolk::desktop
