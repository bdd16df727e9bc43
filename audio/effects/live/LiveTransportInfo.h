#pragma once

namespace nolk::audio::live
{

// The transport as the live effects see it for one block (or chunk).
struct LiveTransportInfo
{
    double bpm { 120.0 };        // the transport's tempo when above 0, else 120
    double beatPosition { 0.0 }; // quarter-note beat of the first sample
    bool playing { false };
    bool synced { false }; // playing on a valid beat grid: the tempo-synced effects follow it
};

} // namespace nolk::audio::live
