/*
 * Renders a pad to a temporary file in the current user's private folder, with a renderer built
 * for each call from this engine and the standard stages.
 */
#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadResampleRenderer.h"
#include "audio/files/PrivateTemporaryFolder.h"

namespace nolk::audio
{

PadResampleRenderResult PadAuditionEngine::renderPadResampleToTemporaryFile(
    const PadResampleRenderRequest& request) const
{
    const PadResampleRenderer renderer(*this, externalPluginInsertProcessor(), PadResampleStages::standard(*this),
                                       PrivateTemporaryFolder::forCurrentUser().folder());
    return renderer.render(request);
}

} // namespace nolk::audio
