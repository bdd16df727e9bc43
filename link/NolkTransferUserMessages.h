#pragma once

#include <string>
#include <string_view>

namespace nolk::link
{

// The sentence the import panel shows for a failure code of the link (a code of the frame
// layer or of the secure session). The code itself stays in the published state for the log.
std::string userMessageForCode(std::string_view code);

// A pairing that failed but left attempts: "The code did not match. 2 attempts left."
std::string codeMismatchMessage(int attemptsLeft);

} // namespace nolk::link
