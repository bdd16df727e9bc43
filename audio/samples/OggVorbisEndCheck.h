#pragma once

#include <juce_core/juce_core.h>

namespace nolk::audio
{

// Whether an Ogg Vorbis stream decodes to the end its last page names. The position a page
// names places it, so a lie in the last page's would pass a seek to that end: the last page is
// decoded from where the page before it ends, and must reach the end it names (within a block,
// the most a page's last packet may be cut to). Read with libvorbisfile from the stream's start;
// false when it cannot read the stream. The stream's position is left anywhere.
bool oggVorbisEndDecodes(juce::InputStream& stream);

} // namespace nolk::audio
