/*
 * Carries out a choice from the insert chooser: change the chain, record the undo step, then open
 * the new insert's editor. The add and replace commands build their names first, open a snapshot
 * gesture, ask the session for the change, and cancel or finish the gesture by its answer. They
 * then read the new insert back from the chain, at the end after an add and at the old position
 * after a replace. Built-in effects go straight to their editor, while hosted plug-ins are primed
 * first and get a window only if that succeeds.
 */
#include "desktop/controller/DesktopInsertPluginCommands.h"

#include "desktop/controller/undo/DesktopProjectUndoGesture.h"
#include "desktop/controller/undo/DesktopUndoTargetLabels.h"
#include "platform/UnicodeText.h"
#include "runtime/ProjectSession.h"

namespace nolk::desktop
{

namespace
{
using Kind = runtime::MixerInsertTarget::Kind;

// Reads the bytes as UTF-8, so names with non-ASCII letters survive; the text ends at the first
// null character.
juce::String text(const std::string& value)
{
    return juce::String::fromUTF8(value.c_str());
}

juce::String effectName(domain::InsertEffectType type)
{
    return text(std::string(domain::insertEffectDisplayName(type)));
}

// What the insert was, for the replace step's name.
juce::String existingInsertName(const domain::InsertEffectState& insert)
{
    return platform::upperCaseText(insert.isExternalPlugin() ? externalPluginDisplayName(insert.plugin)
                                                             : effectName(insert.type));
}

} // namespace

// The session, gesture and deferral flag are held by reference and must outlive this object.
DesktopInsertPluginCommands::DesktopInsertPluginCommands(Ports portsToUse) : ports(std::move(portsToUse))
{
}

// Adds the prefix here, so callers pass only the rest of the line; without a log port the line is
// dropped.
void DesktopInsertPluginCommands::write(const juce::String& line) const
{
    if (ports.log)
        ports.log(juce::String(logPrefix) + line);
}

juce::String DesktopInsertPluginCommands::insertTargetTitle(const runtime::MixerInsertTarget& target) const
{
    switch (target.kind)
    {
        case Kind::Pad: return "PAD";
        case Kind::Group: return "GROUP";
        case Kind::AudioTrack:
        {
            const auto* track = ports.session.findAudioTrack(target.audioTrackId);
            // A track named " Keys " becomes "KEYS"; a missing track or a blank name falls through
            // to "AUDIO".
            const auto name = track != nullptr ? platform::upperCaseText(text(track->name()).trim()) : juce::String();
            return name.isNotEmpty() ? name : juce::String("AUDIO");
        }
        case Kind::SendA: return "SEND A";
        case Kind::SendB: return "SEND B";
        case Kind::Master: return "MASTER";
    }
    // Reached only when kind holds none of the listed values, as each case above returns.
    return "INSERT";
}

juce::String DesktopInsertPluginCommands::insertTargetLogLabel(const runtime::MixerInsertTarget& target) const
{
    const auto title = insertTargetTitle(target);
    switch (target.kind)
    {
        // A group with id 2 is logged as "GROUP:2", which tells apart targets that share a title.
        case Kind::Pad: return title + ":" + text(target.padTrackId.value());
        case Kind::Group: return title + ":" + juce::String(static_cast<int>(target.groupId.value));
        case Kind::AudioTrack: return title + ":" + juce::String(static_cast<int>(target.audioTrackId));
        default: return title;
    }
}

juce::String DesktopInsertPluginCommands::insertTargetUndoLabel(const runtime::MixerInsertTarget& target) const
{
    switch (target.kind)
    {
        case Kind::Pad: return padUndoTargetLabel(ports.session, target.padTrackId);
        case Kind::Group:
        {
            const auto* group = ports.session.findGroup(target.groupId);
            // A missing group passes an empty name along with its id, leaving the fallback wording
            // to normalisedGroupName.
            return "GROUP "
                   + normalisedGroupName(group != nullptr ? text(group->name()) : juce::String(),
                                         static_cast<int>(target.groupId.value));
        }
        case Kind::AudioTrack:
        {
            const auto* track = ports.session.findAudioTrack(target.audioTrackId);
            const auto name = track != nullptr ? platform::upperCaseText(text(track->name()).trim()) : juce::String();
            // A nameless or missing track is told apart by its id here: id 12 gives "AUDIO TRACK
            // 12", where the title would only say "AUDIO".
            return "AUDIO TRACK "
                   + (name.isNotEmpty() ? name : juce::String(static_cast<juce::uint64>(target.audioTrackId)));
        }
        case Kind::SendA: return "SEND A";
        case Kind::SendB: return "SEND B";
        case Kind::Master: return "MASTER";
    }
    return "INSERT TARGET";
}

juce::String DesktopInsertPluginCommands::externalPluginLogLabel(const domain::ExternalPluginInsertState& state)
{
    auto name = externalPluginDisplayName(state);
    if (name.isEmpty())
        name = "<unnamed>";
    return name + " format=" + text(state.formatName) + " manufacturer=" + text(state.manufacturerName)
           + " file=" + text(state.fileOrIdentifier) + " id=" + text(state.identifier);
}

// Gives the first match. The replace commands keep this position so that they can find the new
// insert after the old one is gone.
int DesktopInsertPluginCommands::insertEffectIndexFor(const runtime::MixerInsertTarget& target,
                                                      const std::string& effectId) const
{
    const auto* chain = ports.session.insertChainFor(target);
    if (chain == nullptr)
        return -1;
    for (std::size_t index = 0; index < chain->effects.size(); ++index)
        if (chain->effects[index].id == effectId)
            return static_cast<int>(index);
    return -1;
}

const domain::InsertEffectState* DesktopInsertPluginCommands::findInsertEffect(const runtime::MixerInsertTarget& target,
                                                                               const std::string& effectId) const
{
    // A failed search yields -1, which insertAt turns into null.
    return insertAt(target, insertEffectIndexFor(target, effectId));
}

const domain::InsertEffectState* DesktopInsertPluginCommands::insertAt(const runtime::MixerInsertTarget& target,
                                                                       int index) const
{
    const auto* chain = ports.session.insertChainFor(target);
    // The sign is tested before the cast to size_t below, where -1 would become a huge index.
    if (chain == nullptr || index < 0 || index >= static_cast<int>(chain->effects.size()))
        return nullptr;
    return &chain->effects[static_cast<std::size_t>(index)];
}

// Used straight after an add, so it relies on the session putting a new insert at the end of the
// chain. The pointer is good only until the chain changes.
const domain::InsertEffectState* DesktopInsertPluginCommands::lastInsert(const runtime::MixerInsertTarget& target) const
{
    const auto* chain = ports.session.insertChainFor(target);
    return chain != nullptr && !chain->effects.empty() ? &chain->effects.back() : nullptr;
}

void DesktopInsertPluginCommands::addInsertEffectAndOpenEditor(const runtime::MixerInsertTarget& target,
                                                               domain::InsertEffectType type)
{
    const auto label = insertTargetLogLabel(target);
    write("internal choose target=" + label + " type=" + effectName(type));
    // Adding an effect shown as "Delay" to send A gives "Add DELAY insert to SEND A".
    const auto undoName = "Add " + effectName(type).toUpperCase() + " insert to " + insertTargetUndoLabel(target);
    ports.projectGesture.beginProjectSnapshotUndoGesture(undoName);
    if (!ports.session.addInsertEffect(target, type))
    {
        // The gesture is already open, so a refused change has to cancel it before leaving.
        ports.projectGesture.cancelProjectSnapshotUndoGesture();
        return write("internal add failed target=" + label + " type=" + effectName(type));
    }
    ports.projectGesture.finishProjectSnapshotUndoGesture(undoName);
    // Opening the editor is no part of the step, but must not reset the history either.
    DesktopProjectUndoGesture::ScopedBusy editing(ports.projectGesture);
    // The busy guard above lives until the function returns, so it also covers the editor call at
    // the end.
    const auto* added = lastInsert(target);
    if (added == nullptr)
        return write("internal add missing-chain target=" + label);
    // The id is copied because the pointer leads into the chain, which the editor call could
    // change.
    const auto id = added->id;
    write("internal add done target=" + label + " effect=" + text(id));
    if (ports.openInsertEditor)
        ports.openInsertEditor(target, insertTargetTitle(target), id);
}

void DesktopInsertPluginCommands::replaceInsertEffectAndOpenEditor(const runtime::MixerInsertTarget& target,
                                                                   const std::string& effectId,
                                                                   domain::InsertEffectType type)
{
    // The position is taken before the change, because the lookup afterwards must not depend on
    // the new insert keeping the old id.
    const auto index = insertEffectIndexFor(target, effectId);
    const auto* existing = findInsertEffect(target, effectId);
    // Stale ids and types that cannot be assigned leave here, before a gesture opens or anything
    // is logged.
    if (index < 0 || existing == nullptr || !domain::isAssignableInsertEffectType(type))
        return;
    const auto label = insertTargetLogLabel(target);
    // The old insert's name must be read now: once the session has replaced it, the existing
    // pointer can no longer be relied on.
    const auto undoName = "Change " + existingInsertName(*existing) + " insert to " + platform::upperCaseText(effectName(type))
                          + " on " + insertTargetUndoLabel(target);
    write("internal replace target=" + label + " effect=" + text(effectId) + " type=" + effectName(type));
    ports.projectGesture.beginProjectSnapshotUndoGesture(undoName);
    if (!ports.session.replaceInsertEffect(target, effectId, type))
    {
        ports.projectGesture.cancelProjectSnapshotUndoGesture();
        return write("internal replace failed target=" + label + " effect=" + text(effectId)
                     + " type=" + effectName(type));
    }
    ports.projectGesture.finishProjectSnapshotUndoGesture(undoName);
    // If the second of three inserts was replaced, index is 1 and the new insert is read from
    // position 1.
    const auto* replaced = insertAt(target, index);
    if (replaced == nullptr)
        return write("internal replace missing-chain target=" + label);
    const auto id = replaced->id;
    write("internal replace done target=" + label + " effect=" + text(id));
    if (ports.openInsertEditor)
        ports.openInsertEditor(target, insertTargetTitle(target), id);
}

void DesktopInsertPluginCommands::addExternalPluginAndOpenEditor(const runtime::MixerInsertTarget& target,
                                                                 const domain::ExternalPluginInsertState& state)
{
    const auto label = insertTargetLogLabel(target);
    write("external choose target=" + label + " plugin=" + externalPluginLogLabel(state));
    const auto undoName = "Add " + externalPluginDisplayName(state).toUpperCase() + " insert to "
                          + insertTargetUndoLabel(target);
    // The flag goes back to its earlier value on every way out.
    const juce::ScopedValueSetter<bool> deferred(ports.deferPluginPreparation, true);
    // The deferral flag is already true at this point and must be, since the session call below is
    // what sets off the mixer change. It stays true until the function returns, so through priming
    // and the opening of the window as well.
    ports.projectGesture.beginProjectSnapshotUndoGesture(undoName);
    if (!ports.session.addExternalPluginInsert(target, state))
    {
        ports.projectGesture.cancelProjectSnapshotUndoGesture();
        return write("external add failed target=" + label);
    }
    ports.projectGesture.finishProjectSnapshotUndoGesture(undoName);
    // Priming and opening the plug-in are no part of the step, but must not reset the history.
    DesktopProjectUndoGesture::ScopedBusy editing(ports.projectGesture);
    const auto* added = lastInsert(target);
    if (added == nullptr)
        return write("external add missing-chain target=" + label);
    const auto insert = *added; // the chain may change while the plug-in loads
    write("external add done target=" + label + " effect=" + text(insert.id)
          + " plugin=" + externalPluginLogLabel(insert.plugin));
    primeAndOpen(target, insert);
}

void DesktopInsertPluginCommands::replaceExternalPluginAndOpenEditor(const runtime::MixerInsertTarget& target,
                                                                     const std::string& effectId,
                                                                     const domain::ExternalPluginInsertState& state)
{
    const auto index = insertEffectIndexFor(target, effectId);
    const auto* existing = findInsertEffect(target, effectId);
    // The new plug-in's state is checked along with the old insert, so an invalid choice leaves
    // the chain and the undo history untouched.
    if (index < 0 || existing == nullptr || !state.isValid())
        return;
    const auto label = insertTargetLogLabel(target);
    // Both names are fixed before the change, while existing still points at the old insert.
    const auto undoName = "Change " + existingInsertName(*existing) + " insert to "
                          + platform::upperCaseText(externalPluginDisplayName(state)) + " on " + insertTargetUndoLabel(target);
    write("external replace target=" + label + " effect=" + text(effectId) + " plugin=" + externalPluginLogLabel(state));
    ports.projectGesture.beginProjectSnapshotUndoGesture(undoName);
    // The flag goes back to its earlier value on every way out.
    const juce::ScopedValueSetter<bool> deferred(ports.deferPluginPreparation, true);
    // The flag has to be set before this call, because the mixer change happens inside it.
    if (!ports.session.replaceExternalPluginInsert(target, effectId, state))
    {
        ports.projectGesture.cancelProjectSnapshotUndoGesture();
        return write("external replace failed target=" + label + " effect=" + text(effectId));
    }
    ports.projectGesture.finishProjectSnapshotUndoGesture(undoName);
    const auto* replaced = insertAt(target, index);
    if (replaced == nullptr)
        return write("external replace missing-chain target=" + label);
    // A copy, because priming and opening run other code that may change the chain and leave the
    // pointer dangling.
    const auto insert = *replaced;
    write("external replace done target=" + label + " effect=" + text(insert.id)
          + " plugin=" + externalPluginLogLabel(insert.plugin));
    primeAndOpen(target, insert);
}

// Runs in two stages, each with its own result: load the plug-in, then show its window. The insert
// passed in should be the caller's own copy rather than a reference into the chain, as it is still
// read after both calls.
void DesktopInsertPluginCommands::primeAndOpen(const runtime::MixerInsertTarget& target,
                                               const domain::InsertEffectState& insert)
{
    const auto id = text(insert.id);
    write("external prime begin effect=" + id);
    // An unset port yields a default result, which then goes through the same ok test as a real
    // one.
    const auto primed = ports.primeExternalPluginInsert ? ports.primeExternalPluginInsert(insert.id, insert.plugin)
                                                        : ExternalPluginLoadResult {};
    write("external prime done effect=" + id + " loaded=" + (primed.ok ? "1" : "0") + " message=" + primed.message);
    // A plug-in that did not load gets no window, and returning here means at most one problem is
    // reported per command. The insert itself stays in the chain, since its undo step is already
    // recorded.
    if (!primed.ok)
    {
        if (ports.showExternalPluginProblem)
            ports.showExternalPluginProblem(insert, primed);
        return;
    }
    const auto shown = ports.openExternalPluginWindow ? ports.openExternalPluginWindow(target, insert)
                                                      : ExternalPluginLoadResult {};
    // Loading worked but the window did not open; the message comes from this second result, not
    // from priming.
    if (!shown.ok && ports.showExternalPluginProblem)
        ports.showExternalPluginProblem(insert, shown);
}

} // namespace nolk::desktop
