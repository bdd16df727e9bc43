/*
 * Pairs the given service with a newly made, shared sequencer view of that service's own audio
 * engine.
 */
#include "mcp/tools/McpSequencerEditSources.h"

#include "mcp/DesktopMcpService.h"
#include "runtime/EngineSessionSequencer.h"

namespace nolk::mcp
{

McpSequencerEditSources sequencerEditSources(desktop::DesktopMcpService& service)
{
    return { service, std::make_shared<runtime::EngineSessionSequencer>(service.audioEngine()) };
}

} // namespace nolk::mcp
