#pragma once

namespace nolk::audio
{

// One voice of the engine's fixed pool. Sample playback, envelopes and the character stage
// arrive with the voice renderer; the pool, the panic and device stop already rely on what is
// here. A default-constructed voice is silent and holds no sample.
class PadAuditionVoice
{
public:
    bool isActive() const noexcept { return active; }
    bool isForceKilling() const noexcept { return forceKilling; }

    // Ends the voice with a short fade instead of its release; a silent voice ignores it.
    void beginForceKill() noexcept;

private:
    bool active { false };
    bool forceKilling { false };
};

} // namespace nolk::audio
