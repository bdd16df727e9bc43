#pragma once

#include "desktop/effects/InsertEffectKnobPanel.h"

namespace nolk::desktop::effects
{

// The knob panel of the modulation types (ring-mod frequency in Hz, the rest in percent).
class ModulationEffectModal : public InsertEffectKnobPanel
{
public:
    using InsertEffectKnobPanel::InsertEffectKnobPanel;

    static bool handlesEffect(domain::InsertEffectType type) noexcept;
    // Shows the type's knobs with this family's readouts.
    void configure(domain::InsertEffectType type, const Values& values);
};

} // namespace nolk::desktop::effects
