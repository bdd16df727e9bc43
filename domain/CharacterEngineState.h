#pragma once

#include <cstdint>

namespace nolk::domain
{

enum class CharacterEngine : std::uint32_t
{
    clean = 0,
    tessik = 1,
    pallo = 2,
};

enum class PalloRateMode : std::uint32_t
{
    hifi = 0,
    standard = 1,
    lofi = 2,
    lofi2 = 3,
};

// Parameters of the Tessik colour stage. Their ranges are enforced by the pad's setter.
struct TessikCharacterSettings
{
    std::int32_t rate { 100 };
    std::int32_t filter { 99 };
    std::int32_t aaFilter { 99 };
    std::int32_t gain { 25 };
    std::int32_t output { 66 };

    bool operator==(const TessikCharacterSettings&) const = default;
};

// The colour stage of a sample pad. Both stages keep their settings whichever one is active,
// so switching engines back and forth loses nothing.
struct CharacterEngineState
{
    CharacterEngine activeEngine { CharacterEngine::clean };
    TessikCharacterSettings tessik;
    PalloRateMode palloRateMode { PalloRateMode::hifi };

    bool operator==(const CharacterEngineState&) const = default;
};

} // namespace nolk::domain
