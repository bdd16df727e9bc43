#pragma once

#include <string>

namespace nolk::link
{

// The most characters of a phone's name the panel shows.
inline constexpr int longestPeerDeviceName = 64;

// A phone's name as the panel may show it. The phone sends it before it has proved the code,
// so it is anyone's text: runs of white space (line breaks included) become one blank, other
// control characters (also the marks that reorder text) are dropped, and at most
// `longestPeerDeviceName` characters are kept. "App" when nothing is left.
std::string displayablePeerDeviceName(const std::string& sent);

} // namespace nolk::link
