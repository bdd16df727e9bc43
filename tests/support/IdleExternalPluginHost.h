#pragma once

#include "audio/engine/IdleExternalPluginHost.h"

namespace nolk::test
{

using IdleExternalPluginHost = audio::IdleExternalPluginHost;

} // namespace nolk::test
