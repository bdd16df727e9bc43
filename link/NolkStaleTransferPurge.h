#pragma once

#include <cstdint>

namespace juce
{
class File;
}

namespace nolk::link
{

// Removes what earlier sessions left in the transfer root (made private, and created when
// missing): a transfer folder whose resume.json has expired or whose package file is gone,
// and a folder without resume.json last changed more than 24 hours before `nowMs`. Anything
// that is not a real folder is no transfer of ours and is left alone.
void purgeStaleTransfers(const juce::File& transferRoot, std::int64_t nowMs);

} // namespace nolk::link
