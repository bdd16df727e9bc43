#pragma once

#include "domain/MidiControlSource.h"
#include "domain/MidiMappedParameter.h"

namespace nolk::domain
{

// A hardware control tied to one project parameter.
struct MidiMapping
{
    MidiControlSource source;
    MidiMappedParameter parameter;

    bool isValid() const noexcept { return source.isValid() && parameter.isValid(); }

    bool operator==(const MidiMapping&) const = default;
};

} // namespace nolk::domain
