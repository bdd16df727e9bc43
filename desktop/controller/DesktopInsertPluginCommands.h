#pragma once

#include "desktop/pluginhost/ExternalPluginLoadResult.h"
#include "domain/ExternalPluginInsertState.h"
#include "domain/InsertEffectState.h"
#include "domain/InsertEffectType.h"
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

class DesktopProjectUndoGesture;

// What the insert chooser's choices do: an internal effect or a hosted effect plug-in added to
// a mixer chain or put in place of an insert, then its editor opened. A replace is one undo
// step; an add belongs to the mixer's own undo. Every step goes to the log with the prefix
// "Nolk Studio insert load: ", so a plug-in that fails to load can be traced. Message thread
// only.
class DesktopInsertPluginCommands
{
public:
    struct Ports
    {
        runtime::ProjectSession& session;
        DesktopProjectUndoGesture& projectGesture;
        // Set while a hosted plug-in is added or replaced: the mixer change it causes then
        // publishes the routing without preparing plug-ins (the command primes its own).
        bool& deferPluginPreparation;
        // Loads and prepares a hosted insert (a probe included).
        std::function<ExternalPluginLoadResult(const std::string& effectId, const domain::ExternalPluginInsertState&)>
            primeExternalPluginInsert;
        std::function<void(const runtime::MixerInsertTarget&, const juce::String& title, const std::string& effectId)>
            openInsertEditor;
        std::function<ExternalPluginLoadResult(const runtime::MixerInsertTarget&, const domain::InsertEffectState&)>
            openExternalPluginWindow;
        std::function<void(const domain::InsertEffectState&, const ExternalPluginLoadResult&)> showExternalPluginProblem;
        std::function<void(const juce::String&)> log;
    };

    static constexpr const char* logPrefix = "Nolk Studio insert load: ";

    explicit DesktopInsertPluginCommands(Ports ports);

    void addInsertEffectAndOpenEditor(const runtime::MixerInsertTarget& target, domain::InsertEffectType type);
    void replaceInsertEffectAndOpenEditor(const runtime::MixerInsertTarget& target, const std::string& effectId,
                                          domain::InsertEffectType type);
    void addExternalPluginAndOpenEditor(const runtime::MixerInsertTarget& target,
                                        const domain::ExternalPluginInsertState& state);
    void replaceExternalPluginAndOpenEditor(const runtime::MixerInsertTarget& target, const std::string& effectId,
                                            const domain::ExternalPluginInsertState& state);

    // The editor window's title: "PAD", "GROUP", the track's name, "SEND A", "SEND B", "MASTER".
    juce::String insertTargetTitle(const runtime::MixerInsertTarget& target) const;
    // The title with the pad, group or track id ("KEYS:7"); the sends and master alone.
    juce::String insertTargetLogLabel(const runtime::MixerInsertTarget& target) const;
    // The target words of an undo step name ("GROUP A", "AUDIO TRACK KEYS", "MASTER").
    juce::String insertTargetUndoLabel(const runtime::MixerInsertTarget& target) const;
    // The display name ("<unnamed>" when there is none), then format, maker, file and id.
    static juce::String externalPluginLogLabel(const domain::ExternalPluginInsertState& state);
    // The insert's position in the target's chain, -1 when it is not there.
    int insertEffectIndexFor(const runtime::MixerInsertTarget& target, const std::string& effectId) const;

private:
    const domain::InsertEffectState* findInsertEffect(const runtime::MixerInsertTarget& target,
                                                      const std::string& effectId) const;
    const domain::InsertEffectState* insertAt(const runtime::MixerInsertTarget& target, int index) const;
    const domain::InsertEffectState* lastInsert(const runtime::MixerInsertTarget& target) const;
    void primeAndOpen(const runtime::MixerInsertTarget& target, const domain::InsertEffectState& insert);
    void write(const juce::String& line) const;

    Ports ports;
};

} // namespace nolk::desktop
