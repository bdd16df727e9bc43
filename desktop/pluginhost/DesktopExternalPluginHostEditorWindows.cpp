// Hosted plug-ins' editor windows: at most one per effect id, opened and shown again, closed
// by hiding and destroyed at the next tick, and the pause that keeps the audio thread away from
// a plug-in while its window is created, shown or destroyed.
#include "desktop/pluginhost/DesktopExternalPluginHostImpl.h"

#include "desktop/pluginhost/ExternalPluginDescriptionRules.h"
#include "desktop/pluginhost/ExternalPluginLog.h"
#include "desktop/pluginhost/ExternalPluginLogText.h"
#include "desktop/pluginhost/PluginEditorWindowContent.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace nolk::desktop
{

namespace
{
constexpr double audioDragHoldMs = 8000.0;

// The slot of the effect id, with the slots lock held; none for an empty id.
template <std::size_t count>
ExternalPluginSlot* slotCarrying(std::array<ExternalPluginSlot, count>& slots, const std::string& effectId)
{
    // An empty id would otherwise match the first slot whose own effectId is empty, so it has to
    // be turned away before the search.
    if (effectId.empty())
        return nullptr;
    for (auto& slot : slots)
        if (slot.effectId == effectId)
            return &slot;
    return nullptr;
}

// Reads the modifiers as they are at this moment, not as the last delivered event left them.
// closeUnpinnedEditorsExcept leaves all windows alone while this holds.
bool shiftWithMouseButtonHeld()
{
    const auto modifiers = juce::ModifierKeys::getCurrentModifiersRealtime();
    return modifiers.isShiftDown() && modifiers.isAnyMouseButtonDown();
}

// The text of what a window operation threw, with the failure's words: "<failure>: <message>"
// and " message=<message>" for a standard exception, the failure alone otherwise.
struct Thrown
{
    // Becomes the message of the failed load result. A standard exception with the text "bad view"
    // during showing gives "PLUGIN EDITOR SHOW FAILED: bad view".
    juce::String result;
    // Appended straight after the effect id in a log line, hence its leading space; empty when the
    // exception carried no text.
    juce::String logSuffix;
};

// Turns an exception from a window operation into a value, so that the caller can log it and
// record it as a load failure. An empty optional means the call returned normally.
template <typename Call>
std::optional<Thrown> callWindowStep(Call&& call, const juce::String& failure)
{
    try
    {
        call();
        return std::nullopt;
    }
    catch (const std::exception& exception)
    {
        const juce::String message(exception.what());
        return Thrown { failure + ": " + message, " message=" + message };
    }
    catch (...)
    {
        return Thrown { failure, {} };
    }
}
} // namespace

// Sets the pause flag first and waits second. In the other order, a realtime call could enter the
// plug-in between the end of the wait and the flag. Without a slot for the id nothing is engaged,
// and the destructor then leaves the flags alone.
DesktopExternalPluginHost::Impl::ScopedEditorLifecycleProcessingPause::ScopedEditorLifecycleProcessingPause(
    Impl& owner, std::string pausedEffectId, const char* pauseReason)
    : host(owner), effectId(std::move(pausedEffectId)), reason(pauseReason)
{
    engaged = host.setEditorProcessingPaused(effectId, true, reason, false);
    if (! engaged)
        return;
    // A call that came in before the flag may still be inside the plug-in; one that comes in
    // now sees the flag. No limit, as for every change of a slot under the audio thread.
    const juce::ScopedLock slotsGuard(host.slotsLock);
    // The slot is searched again by id because setEditorProcessingPaused has already given up its
    // locks; if it has gone meanwhile, there is nothing to wait for.
    if (auto* slot = slotCarrying(host.slots, effectId))
        host.waitForRealtimeCalls(*slot);
}

DesktopExternalPluginHost::Impl::ScopedEditorLifecycleProcessingPause::~ScopedEditorLifecycleProcessingPause()
{
    // The flag is a plain on/off value and not a count, so two overlapping pauses of one effect id
    // do not add up: the first to end lifts it for both.
    if (engaged)
        host.setEditorProcessingPaused(effectId, false, reason, false);
}

// Shares the insert's path with bypass off and an empty setter. The instrument flag matters only
// when the plug-in has to be prepared; showing an open window again does not look at it.
ExternalPluginLoadResult DesktopExternalPluginHost::Impl::showEditorForInstrument(
    const std::string& effectId, const domain::ExternalPluginInsertState& state,
    std::function<bool()> transportPlayOverride)
{
    return showEditorForEffectId(effectId, state, false, {}, std::move(transportPlayOverride), true);
}

// Takes one of two ways. With a window in the list it swaps the callbacks and shows it again;
// otherwise it prepares the plug-in, builds the window under the slot's locks, shows it without
// them and prepares the plug-in once more. The outcomes found here go through finish, while those
// of the two preparations are returned as they come.
ExternalPluginLoadResult DesktopExternalPluginHost::Impl::showEditorForEffectId(
    const std::string& effectId, const domain::ExternalPluginInsertState& state, bool bypassed,
    std::function<bool(bool)> setBypassed, std::function<bool()> transportPlayOverride, bool isInstrument)
{
    // A window still open over a plug-in detached elsewhere is not this effect id's any more.
    finishDetachedReleases();
    // A window waiting to be destroyed is still in the list, only hidden. Destroying it now keeps
    // the search below from reusing it, so the plug-in gets a new window.
    flushPendingEditorCloses();
    const auto id = detail::utf8(effectId);
    const auto named = "effect=" + id + " plugin=" + pluginDisplayName(state);
    const auto finish = [&](ExternalPluginLoadResult result) {
        recordLoadStatus(effectId, result);
        return result;
    };

    if (effectId.empty() || ! state.isValid())
    {
        logPluginRuntime("editor skipped invalid " + named);
        return finish({ false, "INVALID PLUGIN INSERT" });
    }

    // Visibility plays no part: a window that was hidden without being queued for destruction is
    // found too, and shown again.
    const auto openWindowOf = [this](const std::string& id) -> PluginEditorWindow* {
        for (auto& window : editorWindows)
            if (window != nullptr && window->getEffectId() == id)
                return window.get();
        return nullptr;
    };
    if (openWindowOf(effectId) != nullptr)
    {
        closeUnpinnedEditorsExcept(effectId);
        // Kept by the closing above, though perhaps moved in the list.
        auto* window = openWindowOf(effectId);
        logPluginRuntime("editor reuse " + named);
        // The setters may be moved here although the build further down moves them as well,
        // because this branch returns in every case.
        if (auto* content = window->getContent())
            content->replaceHostCallbacks(bypassed, std::move(setBypassed), std::move(transportPlayOverride));
        scheduleEditorProcessLogging(effectId);
        // Covers only the showing and ends with the return. If showing throws, the window stays in
        // the list.
        const ScopedEditorLifecycleProcessingPause pause(*this, effectId, "show-existing");
        logPluginRuntime("editor window show begin effect=" + id);
        if (const auto thrown = callWindowStep([&] { window->showFromHost(); }, "PLUGIN EDITOR SHOW FAILED"))
        {
            logPluginRuntime("editor window show exception effect=" + id + thrown->logSuffix);
            return finish({ false, thrown->result });
        }
        logPluginRuntime("editor window show done effect=" + id);
        return finish({ true, "PLUGIN WINDOW READY" });
    }

    logPluginRuntime("editor begin " + named + " thread=" + pluginHostThreadLabel());
    // The two -1 stand in for bank and position, since an editor opens without a place on the
    // audio path. Sample rate, block size and output count are the last ones used.
    if (const auto prepared = prepareExternalPluginInsert(-1, -1, effectId, state, lastSampleRate, 0, lastBlockSize,
                                                          lastOutputChannels, isInstrument);
        ! prepared.ok)
        return prepared;
    // Comes after the preparation, so a plug-in that fails to load does not cost the user the
    // other open windows.
    closeUnpinnedEditorsExcept(effectId);
    scheduleEditorProcessLogging(effectId);
    // Lives until the function returns and so spans creation, showing and re-preparation. The
    // re-preparation publishes the slot to the audio thread again while this flag is still set, so
    // processing resumes only when everything is done.
    const ScopedEditorLifecycleProcessingPause pause(*this, effectId, "create");

    std::unique_ptr<PluginEditorWindow> built;
    {
        // The slots lock is taken before the slot's own lock, the order used throughout. Both are
        // re-entrant, so window code that calls back into the host on this thread while the editor
        // is built does not block itself.
        const juce::ScopedLock slotsGuard(slotsLock);
        auto* found = slotCarrying(slots, effectId);
        if (found == nullptr)
        {
            logPluginRuntime("editor skipped no-slot " + named);
            return finish({ false, "NO EXTERNAL PLUGIN SLOT" });
        }
        auto& slot = *found;
        // Held while the editor is built, so that no other host operation changes the slot.
        const juce::ScopedLock slotGuard(slot.lock);
        if (slot.instance == nullptr)
        {
            logPluginRuntime("editor skipped no-instance " + named);
            return finish({ false, "PLUGIN INSTANCE COULD NOT BE CREATED" });
        }

        logPluginRuntime("editor window create begin effect=" + id);
        // Good for one call at most, because it moves the two setters into the window. It also
        // refers to locals and the locked slot, so it must not be kept beyond this block.
        const std::function<std::unique_ptr<PluginEditorWindow>()> build = [&] {
            return std::make_unique<PluginEditorWindow>(
                theme, effectId, *slot.instance, bypassed, std::move(setBypassed), std::move(transportPlayOverride),
                shortcutPressedCallback, undoableActionRecordedCallback, canRenderAudioDragCallback,
                startAudioDragCallback, [this] { preserveUnpinnedEditorsForAudioDrag(); },
                [this, effectId](bool visible) {
                    // Only hiding is acted on. The pause taken for showing is ended by its scoped
                    // object, not by the window reporting itself visible.
                    if (! visible)
                        setEditorProcessingPaused(effectId, false, "visible", true);
                },
                [this](const std::string& closed) { handleEditorCloseRequested(closed); });
        };
        // editorWindowConstruction, when set, is handed the build step and decides whether and how
        // to run it; its exceptions are caught like those of the window itself.
        if (const auto thrown = callWindowStep(
                [&] { built = editorWindowConstruction ? editorWindowConstruction(build) : build(); },
                "PLUGIN EDITOR CREATE FAILED"))
        {
            logPluginRuntime("editor window create exception effect=" + id + thrown->logSuffix);
            return finish({ false, thrown->result });
        }
        // make_unique does not return null, so this is reached only when editorWindowConstruction
        // returned no window without throwing.
        if (built == nullptr)
            return finish({ false, "PLUGIN EDITOR CREATE FAILED" });
    }
    logPluginRuntime("editor window create done effect=" + id);
    // Stays valid after the push: the list holds pointers, so growing it moves those and not the
    // window. Both slot locks are released by now, and showing runs without them.
    auto& window = *built;
    editorWindows.push_back(std::move(built));

    logPluginRuntime("editor window show begin effect=" + id);
    if (const auto thrown = callWindowStep([&] { window.showFromHost(); }, "PLUGIN EDITOR SHOW FAILED"))
    {
        logPluginRuntime("editor window show exception effect=" + id + thrown->logSuffix);
        return finish({ false, thrown->result });
    }
    logPluginRuntime("editor window show done effect=" + id);

    // Re-preparation records its own outcome; the window stays open either way.
    if (const auto reprepared = reprepareAfterEditorCreated(effectId); ! reprepared.ok)
        return reprepared;
    postEditorWindowLivenessCheck(window);
    return finish({ true, "PLUGIN WINDOW READY" });
}

void DesktopExternalPluginHost::Impl::setOpenEditorBypassed(const std::string& effectId, bool bypassed)
{
    // A window already hidden and waiting for its destruction is updated as well, which does no
    // harm.
    for (auto& window : editorWindows)
        if (window != nullptr && window->getEffectId() == effectId)
            if (auto* content = window->getContent())
                content->showBypassed(bypassed);
}

void DesktopExternalPluginHost::Impl::preserveUnpinnedEditorsForAudioDrag()
{
    // A renewal replaces the deadline and does not add to it: calls at 1000 ms and 5000 ms give
    // 9000 ms and then 13000 ms, not 17000 ms.
    preserveUnpinnedEditorsUntilMs = editorClockMs() + audioDragHoldMs;
    // Windows already kept on top are passed over, so a renewal during the same drag does not
    // raise them again and reshuffle their order. Pinned and hidden ones are left as they are.
    for (auto& window : editorWindows)
        if (window != nullptr && window->isVisible() && ! window->isPinned() && ! window->isKeptOnTopForAudioDrag())
        {
            window->setKeptOnTopForAudioDrag(true);
            // False means that the window does not take the keyboard focus when it is raised.
            window->toFront(false);
        }
}

// Undoes only the staying on top. Whether windows may be closed again depends on the deadline
// alone, which is not touched here.
void DesktopExternalPluginHost::Impl::endAudioDragHold()
{
    for (auto& window : editorWindows)
        if (window != nullptr)
            window->setKeptOnTopForAudioDrag(false);
}

void DesktopExternalPluginHost::Impl::flushPendingEditorCloses()
{
    if (pendingEditorCloses.empty())
        return;
    // Ids added while this runs wait for the next flush.
    const auto closing = std::exchange(pendingEditorCloses, {});
    // The slot was paused when the close was requested and stays so until its window is destroyed;
    // lifting the pause first would let the audio thread into the plug-in during the destruction.
    for (const auto& effectId : closing)
    {
        logPluginRuntime("editor window close destroy begin effect=" + detail::utf8(effectId));
        closeEditorForEffectId(effectId);
        setEditorProcessingPaused(effectId, false, "visible", true);
        logPluginRuntime("editor window close destroy done effect=" + detail::utf8(effectId));
    }
}

void DesktopExternalPluginHost::Impl::closeUnpinnedEditorsExcept(const std::string& keepEffectId)
{
    // The deadline itself still counts as held: with 9000 ms stored, nothing closes at 9000 ms,
    // and closing is possible again just after it.
    if (preserveUnpinnedEditorsUntilMs >= editorClockMs())
        return;
    if (shiftWithMouseButtonHeld())
        return;

    // Ids whose pause is lifted at the end, once the new list is in place.
    std::vector<std::string> closed;
    std::vector<std::unique_ptr<PluginEditorWindow>> kept;
    kept.reserve(editorWindows.size());
    // Taken out first: destroying a window may run framework code that looks at the list.
    auto windows = std::exchange(editorWindows, {});
    for (auto& window : windows)
    {
        if (window == nullptr)
            continue;
        if (window->getEffectId() == keepEffectId || window->isPinned())
        {
            kept.push_back(std::move(window));
            continue;
        }
        // Copied before the window is destroyed, since the id is needed afterwards to lift the
        // pause.
        const auto effectId = window->getEffectId();
        keepProcessingPausedForEditorClose(effectId);
        closed.push_back(effectId);
        destroyEditorWindow(window);
    }
    // Windows added meanwhile (none are expected) stay after the kept ones.
    for (auto& added : editorWindows)
        if (added != nullptr)
            kept.push_back(std::move(added));
    editorWindows = std::move(kept);
    // Lifted only after the last window is gone. A slot that is missing or no longer valid is
    // skipped.
    for (const auto& effectId : closed)
        setEditorProcessingPaused(effectId, false, "visible", true);
}

void DesktopExternalPluginHost::Impl::closeEditorForEffectId(const std::string& effectId)
{
    if (effectId.empty())
        return;
    // Destroying leaves a null entry instead of shortening the list, so the loop's iterators stay
    // good; the entries are removed afterwards. This is why walks over the list check for null.
    for (auto& window : editorWindows)
        if (window != nullptr && window->getEffectId() == effectId)
            destroyEditorWindow(window);
    editorWindows.erase(std::remove(editorWindows.begin(), editorWindows.end(), nullptr), editorWindows.end());
}

// The list entry is emptied before the destructor runs, so code called from there that walks the
// list meets a null and not a half-destroyed window. The caller removes the null entry.
void DesktopExternalPluginHost::Impl::destroyEditorWindow(std::unique_ptr<PluginEditorWindow>& window) noexcept
{
    auto taken = std::move(window);
    window = nullptr;
    try
    {
        taken.reset();
    }
    catch (...)
    {
        logPluginRuntime("editor window destroy exception");
    }
}

void DesktopExternalPluginHost::Impl::destroyEditorWindows()
{
    for (auto& window : editorWindows)
        destroyEditorWindow(window);
    editorWindows.clear();
    // The windows these ids refer to have just been destroyed, so a later flush has nothing left
    // to do for them.
    pendingEditorCloses.clear();
}

// Returns whether a slot was found, and a valid one if onlyIfValid asks for that, not whether the
// flag changed. The scoped pause relies on this to know that it has something to lift.
bool DesktopExternalPluginHost::Impl::setEditorProcessingPaused(const std::string& effectId, bool paused,
                                                                const char* reason, bool onlyIfValid)
{
    const juce::ScopedLock slotsGuard(slotsLock);
    auto* found = slotCarrying(slots, effectId);
    if (found == nullptr)
        return false;
    auto& slot = *found;
    const juce::ScopedLock slotGuard(slot.lock);
    if (onlyIfValid && ! slot.valid)
        return false;
    // Repeating the current value changes and logs nothing, so callers may lift a pause that is no
    // longer set.
    if (slot.editorProcessingPaused.load() != paused)
    {
        slot.editorProcessingPaused = paused;
        slot.editorSkipLogged = false;
        logPluginRuntime("process editor-lifecycle pause effect=" + detail::utf8(effectId)
                         + " paused=" + (paused ? "1" : "0") + " reason=" + juce::String(reason != nullptr ? reason : "")
                         + " plugin=" + pluginDisplayName(slot.state));
    }
    return true;
}

// Unlike setEditorProcessingPaused, writes the flag and the log line even when the slot is already
// paused. The result tells handleEditorCloseRequested whether the window should be destroyed or
// merely stay hidden.
bool DesktopExternalPluginHost::Impl::keepProcessingPausedForEditorClose(const std::string& effectId)
{
    const juce::ScopedLock slotsGuard(slotsLock);
    auto* found = slotCarrying(slots, effectId);
    if (found == nullptr)
        return false;
    auto& slot = *found;
    const juce::ScopedLock slotGuard(slot.lock);
    if (slot.valid)
    {
        slot.editorProcessingPaused = true;
        slot.editorSkipLogged = false;
        logPluginRuntime("process editor-close pause effect=" + detail::utf8(effectId)
                         + " plugin=" + pluginDisplayName(slot.state));
    }
    return slot.valid;
}

// Runs from a callback that the closing window itself owns, so the window cannot be destroyed
// here. Its id is queued, and flushPendingEditorCloses does the rest outside that call.
void DesktopExternalPluginHost::Impl::handleEditorCloseRequested(const std::string& effectId)
{
    if (effectId.empty())
        return;
    if (! keepProcessingPausedForEditorClose(effectId))
    {
        // Only hidden: the next open of the same id shows it again.
        setEditorProcessingPaused(effectId, false, "visible", true);
        return;
    }
    // Several close requests before the next flush leave one entry, so the window is destroyed and
    // the pause lifted once.
    if (std::find(pendingEditorCloses.begin(), pendingEditorCloses.end(), effectId) == pendingEditorCloses.end())
        pendingEditorCloses.push_back(effectId);
    logPluginRuntime("editor window close pending-destroy effect=" + detail::utf8(effectId));
}

void DesktopExternalPluginHost::Impl::scheduleEditorProcessLogging(const std::string& effectId)
{
    const juce::ScopedLock slotsGuard(slotsLock);
    if (auto* slot = slotCarrying(slots, effectId))
    {
        const juce::ScopedLock slotGuard(slot->lock);
        // What an earlier countdown logged is written before its entries start over.
        slot->processLogCountdown = 0;
        for (const auto& line : slot->processLog.takeLines(detail::utf8(effectId)))
            logPluginRuntime(line);
        slot->processLog.clear();
        // Set last, so that the new countdown starts on an empty log and its lines do not mix with
        // those just written.
        slot->processLogCountdown = ExternalPluginProcessLog::turns;
        logPluginRuntime("process logging scheduled effect=" + detail::utf8(effectId));
    }
}

} // namespace nolk::desktop
