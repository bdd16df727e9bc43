#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nolk::audio
{

// SHA-256 of a file's bytes as 64 lower-case hexadecimal digits: what identifies identical
// audio files in a project's assets.
class ContentHash
{
public:
    // Reads the file in blocks. `keepGoing` is asked with the fraction read so far and stops
    // the reading when it answers false. Nothing for a file that cannot be read or a stop.
    static std::optional<std::string> ofFile(const juce::File& file,
                                             const std::function<bool(double)>& keepGoing = {});

    // True for 64 lower-case hexadecimal digits.
    static bool isWellFormed(const std::string& text) noexcept;
};

} // namespace nolk::audio
