#pragma once

#include "desktop/effects/InsertEffectKnobPanel.h"

namespace nolk::desktop::effects
{

// The knob panel of the reverb (every knob in percent).
class ReverbEffectModal : public InsertEffectKnobPanel
{
public:
    using InsertEffectKnobPanel::InsertEffectKnobPanel;

    static bool handlesEffect(domain::InsertEffectType type) noexcept;
    // Shows the type's knobs with this family's readouts.
    void configure(domain::InsertEffectType type, const Values& values);
};

} // namespace nolk::desktop::effects
