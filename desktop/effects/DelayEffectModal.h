#pragma once

#include "desktop/effects/InsertEffectKnobPanel.h"

namespace nolk::desktop::effects
{

// The knob panel of the delays (time in ms, the rest in percent).
class DelayEffectModal : public InsertEffectKnobPanel
{
public:
    using InsertEffectKnobPanel::InsertEffectKnobPanel;

    static bool handlesEffect(domain::InsertEffectType type) noexcept;
    // Shows the type's knobs with this family's readouts.
    void configure(domain::InsertEffectType type, const Values& values);
};

} // namespace nolk::desktop::effects
