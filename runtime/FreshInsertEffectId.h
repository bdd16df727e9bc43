#pragma once

#include <string>

namespace nolk::runtime
{

// A new random id for an insert or a plug-in instance: 32 lower-case hexadecimal digits.
std::string freshInsertEffectId();

} // namespace nolk::runtime
