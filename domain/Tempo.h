#pragma once

namespace nolk::domain
{

// Project tempo in beats per minute.
using Tempo = double;

} // namespace nolk::domain
