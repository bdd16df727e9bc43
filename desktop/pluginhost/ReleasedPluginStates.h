#pragma once

#include "domain/ExternalPluginInsertState.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nolk::desktop
{

// The states hosted plug-ins were in when a device stop released them, by effect id. The project
// captures a plug-in's state only at its own operations, so without these a device restart would
// bring back the state the engine was last given and lose what the user changed since. Each is
// kept with the state the host was last given for the effect id: the next instance takes the
// kept state only while the engine still brings that same state, so a state the project set in
// between (an undo, a load) wins. Kept on the message thread, taken by a preparation on any
// thread but the audio thread.
class ReleasedPluginStates
{
public:
    void keep(const std::string& effectId, domain::ExternalPluginInsertState given, std::string capturedStateBase64);
    // The state a new instance of the effect id is created from: the kept one while `given`
    // is the state it was kept with, else `given` itself. The effect id's entry goes either way.
    [[nodiscard]] domain::ExternalPluginInsertState takeFor(const std::string& effectId,
                                                            const domain::ExternalPluginInsertState& given);
    // The state kept for the effect id while `stored` is the state it was kept with: `stored`
    // with the kept plug-in state. The entry stays for the next instance.
    [[nodiscard]] std::optional<domain::ExternalPluginInsertState>
    keptFor(const std::string& effectId, const domain::ExternalPluginInsertState& stored) const;
    // Forgets the effect ids not listed: their effects left the project.
    void retainOnly(const std::vector<std::string>& effectIds);

private:
    struct Kept
    {
        domain::ExternalPluginInsertState given;
        std::string capturedStateBase64;
    };
    mutable std::mutex lock;
    std::map<std::string, Kept> kept;
};

} // namespace nolk::desktop
