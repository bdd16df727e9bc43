// Insert-chain editing for every mixer target, all through the one commit funnel.

#include "runtime/FreshInsertEffectId.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <utility>

namespace nolk::runtime
{

namespace
{
using domain::InsertEffectChain;
using domain::InsertEffectState;

using Kind = MixerInsertTarget::Kind;

// Gives the position of the first insert carrying this id, or -1 when there is none, so callers
// must test for a negative value before casting to an index.
int indexOfEffect(const InsertEffectChain& chain, const std::string& effectId)
{
    const auto& effects = chain.effects;
    const auto found = std::find_if(effects.begin(), effects.end(),
                                    [&effectId](const InsertEffectState& effect) { return effect.id == effectId; });
    return found == effects.end() ? -1 : static_cast<int>(found - effects.begin());
}

// The id is left unset here. Whoever uses the state has to assign one before it goes into a chain:
// the add methods do so directly, the replace path through giveNewIdentity.
InsertEffectState defaultInternalInsert(domain::InsertEffectType type)
{
    InsertEffectState state;
    state.kind = domain::InsertEffectKind::internal;
    state.type = type;
    state.bypassed = false;
    state.params = domain::defaultInsertEffectParams(type);
    return state;
}

// Built on the delay defaults so that type and params hold defined values for a plug-in too. The
// kind is what marks it as external, so it has to be overwritten after the defaults are filled in.
InsertEffectState externalPluginInsert(domain::ExternalPluginInsertState plugin)
{
    auto state = defaultInternalInsert(domain::InsertEffectType::delay);
    state.kind = domain::InsertEffectKind::externalPlugin;
    state.plugin = std::move(plugin);
    return state;
}

// A copy or replacement is a new instance: new id and, for a plug-in, its own shared instance.
void giveNewIdentity(InsertEffectState& state)
{
    state.id = freshInsertEffectId();
    if (state.isExternalPlugin())
        state.plugin.sharedInstanceId = freshInsertEffectId();
}
} // namespace

// Resolves a target to the live chain inside the project, or null when the pad, group or track no
// longer exists. The pointer refers to model storage, so the editing methods copy the chain,
// change the copy and hand that to setInsertChain rather than keeping the pointer past a commit.
const domain::InsertEffectChain* ProjectSession::insertChainFor(MixerInsertTarget target) const
{
    switch (target.kind)
    {
        case Kind::Pad:
        {
            const auto* pad = findPadTrack(target.padTrackId);
            return pad != nullptr ? &pad->insertChain() : nullptr;
        }
        case Kind::Group:
        {
            const auto* group = findGroup(target.groupId);
            return group != nullptr ? &group->insertChain() : nullptr;
        }
        case Kind::AudioTrack:
        {
            const auto* track = findAudioTrack(target.audioTrackId);
            return track != nullptr ? &track->insertChain() : nullptr;
        }
        case Kind::SendA: return &project.sendAInsertChain();
        case Kind::SendB: return &project.sendBInsertChain();
        case Kind::Master: return &project.masterInsertChain();
    }
    return nullptr;
}

// Every edit that replaces a chain ends here. The checks run first and leave the project untouched
// on failure; only after the owner has accepted the chain is the session marked changed and are
// listeners told. A false result therefore means that no notification was sent from here.
bool ProjectSession::setInsertChain(MixerInsertTarget target, domain::InsertEffectChain chain)
{
    if (! chain.isValid())
        return false;

    const auto* current = insertChainFor(target);
    if (current == nullptr)
        return false;

    // The limit covers the project as a whole, so the target's present share is taken out before
    // the new one is added. With 10 active in the project, 3 of them in this chain, and a new
    // chain with 4, the result is 10 - 3 + 4 = 11. This has to be worked out before the store,
    // while current still describes the old chain.
    const int activeAfter = domain::activeInsertEffectCount(project) - current->activeEffectCount()
                          + chain.activeEffectCount();
    if (activeAfter > maximumActiveInsertEffects)
        return false;

    // Stays false both when the mutable lookup finds no owner and when the owner itself turns the
    // chain down; the two cases are handled alike below.
    bool stored = false;
    switch (target.kind)
    {
        case Kind::Pad:
            if (auto* pad = findMutablePadTrack(target.padTrackId))
                stored = pad->setInsertChain(std::move(chain));
            break;
        case Kind::Group:
            if (auto* group = findMutableGroup(target.groupId))
                stored = group->setInsertChain(std::move(chain));
            break;
        case Kind::AudioTrack:
            if (auto* track = findMutableAudioTrack(target.audioTrackId))
                stored = track->setInsertChain(std::move(chain));
            break;
        case Kind::SendA: stored = project.setSendAInsertChain(std::move(chain)); break;
        case Kind::SendB: stored = project.setSendBInsertChain(std::move(chain)); break;
        case Kind::Master: stored = project.setMasterInsertChain(std::move(chain)); break;
    }
    if (! stored)
        return false;

    // The owners with automation lanes may have dropped or clamped some of them.
    if (target.kind == Kind::Pad)
        markDirtyAndNotifyPad(target.padTrackId);
    else
        markChanged();

    notifyMixerChanged();

    // Sends and the master are left out: only pads, groups and audio tracks are treated as owners
    // of automation lanes.
    if (target.kind == Kind::Pad || target.kind == Kind::Group || target.kind == Kind::AudioTrack)
        notifyAutomationChanged();

    return true;
}

bool ProjectSession::setPadInsertChain(domain::PadTrackId id, domain::InsertEffectChain chain)
{
    return setInsertChain(MixerInsertTarget::pad(std::move(id)), std::move(chain));
}

bool ProjectSession::setGroupInsertChain(domain::GroupId id, domain::InsertEffectChain chain)
{
    MixerInsertTarget target;
    target.kind = Kind::Group;
    target.groupId = id;
    return setInsertChain(std::move(target), std::move(chain));
}

bool ProjectSession::setAudioTrackInsertChain(std::uint64_t trackId, domain::InsertEffectChain chain)
{
    MixerInsertTarget target;
    target.kind = Kind::AudioTrack;
    target.audioTrackId = trackId;
    return setInsertChain(std::move(target), std::move(chain));
}

bool ProjectSession::setMasterInsertChain(domain::InsertEffectChain chain)
{
    return setInsertChain(MixerInsertTarget::master(), std::move(chain));
}

// Appends a default insert at the end of the chain. The type is checked before any state is built,
// and the active limit is left to setInsertChain.
bool ProjectSession::addInsertEffect(MixerInsertTarget target, domain::InsertEffectType type)
{
    const auto* current = insertChainFor(target);
    if (current == nullptr || ! domain::isAssignableInsertEffectType(type))
        return false;

    auto state = defaultInternalInsert(type);
    state.id = freshInsertEffectId();

    // A copy is edited because current points at the live chain; if the commit is refused, the
    // stored chain has not been altered.
    auto chain = *current;
    chain.effects.push_back(std::move(state));
    return setInsertChain(std::move(target), std::move(chain));
}

bool ProjectSession::addExternalPluginInsert(MixerInsertTarget target, domain::ExternalPluginInsertState plugin)
{
    const auto* current = insertChainFor(target);
    if (current == nullptr || ! plugin.isValid())
        return false;

    // The plug-in state is kept as given, its shared instance included.
    auto state = externalPluginInsert(std::move(plugin));
    // Only the insert gets a fresh id. Two inserts can thus refer to the same plug-in instance and
    // still be addressed separately.
    state.id = freshInsertEffectId();

    auto chain = *current;
    chain.effects.push_back(std::move(state));
    return setInsertChain(std::move(target), std::move(chain));
}

bool ProjectSession::removeInsertEffect(MixerInsertTarget target, const std::string& effectId)
{
    const auto* current = insertChainFor(target);
    if (current == nullptr)
        return false;

    auto chain = *current;
    // An erase count of zero means the id is unknown, and the method fails without committing an
    // unchanged chain.
    if (std::erase_if(chain.effects, [&effectId](const InsertEffectState& effect) { return effect.id == effectId; }) == 0)
        return false;

    return setInsertChain(std::move(target), std::move(chain));
}

// Here toIndex is the final position of the insert, counted after it has been taken out. Moving
// index 0 to 2 in A B C D first leaves B C D and then gives B C A D. Equal indices are refused, as
// nothing would change.
bool ProjectSession::moveInsertEffect(MixerInsertTarget target, int fromIndex, int toIndex)
{
    const auto* current = insertChainFor(target);
    if (fromIndex < 0 || toIndex < 0 || current == nullptr)
        return false;

    const int length = static_cast<int>(current->effects.size());
    if (fromIndex >= length || toIndex >= length || fromIndex == toIndex)
        return false;

    auto chain = *current;
    auto moving = std::move(chain.effects[static_cast<std::size_t>(fromIndex)]);
    chain.effects.erase(chain.effects.begin() + fromIndex);
    chain.effects.insert(chain.effects.begin() + toIndex, std::move(moving));
    return setInsertChain(std::move(target), std::move(chain));
}

// In this form slot is a gap between inserts, counted in the chain as it stands before the move,
// so it runs from 0 to length inclusive. The index form above counts positions instead, and the
// two must not be mixed up.
bool ProjectSession::moveInsertEffect(MixerInsertTarget target, const std::string& effectId, int slot)
{
    const auto* current = insertChainFor(target);
    if (current == nullptr || effectId.empty() || slot < 0)
        return false;

    const int length = static_cast<int>(current->effects.size());
    if (slot > length || length == 0)
        return false;

    const int index = indexOfEffect(*current, effectId);
    // The gaps at index and index + 1 lie directly before and after the insert itself, so dropping
    // it there would leave the order as it is.
    if (index < 0 || slot == index || slot == index + 1)
        return false;

    auto chain = *current;
    auto moving = std::move(chain.effects[static_cast<std::size_t>(index)]);
    chain.effects.erase(chain.effects.begin() + index);
    // Taking the insert out shifts every later gap down by one. For A in A B C, slot 3 becomes
    // destination 2 and gives B C A; for C, slot 0 lies before it, needs no correction and gives C
    // A B.
    const int destination = std::clamp(slot > index ? slot - 1 : slot, 0, length - 1);
    chain.effects.insert(chain.effects.begin() + destination, std::move(moving));
    return setInsertChain(std::move(target), std::move(chain));
}

// Copies an insert into a different chain; the same target on both sides is refused. The slot is a
// gap in the destination, and a slot equal to its size appends.
bool ProjectSession::duplicateInsertEffect(MixerInsertTarget source, const std::string& effectId,
                                           MixerInsertTarget destination, int slot)
{
    if (effectId.empty() || source == destination || slot < 0)
        return false;

    const auto* sourceChain = insertChainFor(source);
    const auto* destinationChain = insertChainFor(destination);
    if (sourceChain == nullptr || destinationChain == nullptr
        || slot > static_cast<int>(destinationChain->effects.size()) || sourceChain->effects.empty())
        return false;

    const int index = indexOfEffect(*sourceChain, effectId);
    if (index < 0)
        return false;

    auto copy = sourceChain->effects[static_cast<std::size_t>(index)];
    giveNewIdentity(copy);
    // Checked after the new ids are in place, so the state tested is exactly the one that will be
    // stored.
    if (! copy.isValid())
        return false;

    auto chain = *destinationChain;
    chain.effects.insert(chain.effects.begin() + slot, std::move(copy));
    return setInsertChain(std::move(destination), std::move(chain));
}

// The other replace methods build a state and pass it here. The state arrives by value, so giving
// it a new identity and clearing its bypass does not affect the caller's own object.
bool ProjectSession::replaceInsertEffect(MixerInsertTarget target, const std::string& effectId,
                                         domain::InsertEffectState state)
{
    const auto* current = insertChainFor(target);
    if (current == nullptr || effectId.empty())
        return false;

    // A replacement is a new, active insert; it never takes over the old one's lanes.
    giveNewIdentity(state);
    state.bypassed = false;
    if (! state.isValid() || current->effects.empty())
        return false;

    const int index = indexOfEffect(*current, effectId);
    if (index < 0)
        return false;

    auto chain = *current;
    // Written over the old entry, so the replacement takes the same place in the signal order and
    // the other inserts keep theirs.
    chain.effects[static_cast<std::size_t>(index)] = std::move(state);
    return setInsertChain(std::move(target), std::move(chain));
}

bool ProjectSession::replaceInsertEffect(MixerInsertTarget target, const std::string& effectId,
                                         domain::InsertEffectType type)
{
    if (! domain::isAssignableInsertEffectType(type))
        return false;
    return replaceInsertEffect(std::move(target), effectId, defaultInternalInsert(type));
}

bool ProjectSession::replaceExternalPluginInsert(MixerInsertTarget target, const std::string& effectId,
                                                 domain::ExternalPluginInsertState plugin)
{
    // Tested as supplied, before the replace path overwrites its shared instance id.
    if (! plugin.isValid())
        return false;
    return replaceInsertEffect(std::move(target), effectId, externalPluginInsert(std::move(plugin)));
}

bool ProjectSession::setInsertEffectBypassed(MixerInsertTarget target, const std::string& effectId, bool bypassed)
{
    const auto* current = insertChainFor(target);
    if (current == nullptr)
        return false;

    const int index = indexOfEffect(*current, effectId);
    if (index < 0)
        return false;

    // Already in the requested state counts as success, but without a commit, so the project is
    // not marked changed and nobody is notified.
    if (current->effects[static_cast<std::size_t>(index)].bypassed == bypassed)
        return true;

    auto chain = *current;
    chain.effects[static_cast<std::size_t>(index)].bypassed = bypassed;
    return setInsertChain(std::move(target), std::move(chain));
}

// Goes round setInsertChain: the value is written in place by the chain's owner, with no chain
// copy and no recount of active inserts. Listeners get a notice naming the one parameter instead
// of the general mixer notice.
bool ProjectSession::setInsertEffectParam(MixerInsertTarget target, const std::string& effectId, int paramIndex,
                                          float value)
{
    // Valid indices run from 0 to insertEffectParamSlotCount - 1.
    if (paramIndex < 0 || paramIndex >= domain::insertEffectParamSlotCount || ! target.addressesKnownChain())
        return false;

    bool changed = false;
    switch (target.kind)
    {
        case Kind::Pad:
            if (auto* pad = findMutablePadTrack(target.padTrackId))
                changed = pad->setInsertEffectParam(effectId, paramIndex, value);
            break;
        case Kind::Group:
            if (auto* group = findMutableGroup(target.groupId))
                changed = group->setInsertEffectParam(effectId, paramIndex, value);
            break;
        case Kind::AudioTrack:
            if (auto* track = findMutableAudioTrack(target.audioTrackId))
                changed = track->setInsertEffectParam(effectId, paramIndex, value);
            break;
        case Kind::SendA: changed = project.setSendAInsertEffectParam(effectId, paramIndex, value); break;
        case Kind::SendB: changed = project.setSendBInsertEffectParam(effectId, paramIndex, value); break;
        case Kind::Master: changed = project.setMasterInsertEffectParam(effectId, paramIndex, value); break;
    }
    // False covers a missing owner as well as a setter that reported no change; neither marks the
    // project as changed.
    if (! changed)
        return false;

    markChanged();
    notifyInsertEffectParametersChanged(std::move(target), effectId, paramIndex);
    return true;
}

bool ProjectSession::setExternalPluginInsertState(MixerInsertTarget target, const std::string& effectId,
                                                  domain::ExternalPluginInsertState plugin)
{
    const auto* current = insertChainFor(target);
    if (! plugin.isValid() || current == nullptr)
        return false;

    // Internal inserts that happen to carry the id are passed over.
    const auto& effects = current->effects;
    const auto found = std::find_if(effects.begin(), effects.end(), [&effectId](const InsertEffectState& effect)
                                    { return effect.id == effectId && effect.isExternalPlugin(); });
    if (found == effects.end())
        return false;

    auto chain = *current;
    // Only the plug-in part is exchanged. The insert keeps its id, bypass state and position, and
    // the new state's shared instance id is stored as given.
    chain.effects[static_cast<std::size_t>(found - effects.begin())].plugin = std::move(plugin);
    return setInsertChain(std::move(target), std::move(chain));
}

} // namespace nolk::runtime
