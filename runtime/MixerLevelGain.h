#pragma once

namespace nolk::runtime
{

// A mixer level as the linear gain the engine applies: 10^(dB / 20), and 0 at -96 dB or lower.
float mixerLevelGain(double levelDecibels);

} // namespace nolk::runtime
