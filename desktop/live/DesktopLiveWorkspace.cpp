/*
 * Keeps the state of the pads and the mix, and passes changes on in two directions. Input from a
 * pad or the knob is stored first and then sent to the publisher; changes made by code, such as a
 * reset or a new effect, are also copied back to the pads by syncPadFromState. The publisher may
 * be absent or replaced at any time, so the stored state is the reference and is sent in full when
 * a new one arrives. The chooser is created once but joins the component tree only when it is
 * opened.
 */
#include "desktop/live/DesktopLiveWorkspace.h"

#include "desktop/live/LiveCommandButton.h"
#include "desktop/live/LiveEffectPublisher.h"
#include "desktop/live/LiveEffectSelectionModal.h"
#include "desktop/live/LiveFittedText.h"
#include "desktop/live/LiveMixKnob.h"
#include "desktop/live/LivePad.h"
#include "desktop/live/LiveWorkspaceLayout.h"
#include "ui/drawing/MonoFont.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{
namespace
{
using audio::live::LiveEffectType;

constexpr std::array<LiveEffectType, DesktopLiveWorkspace::padCount> initialEffects {
    LiveEffectType::TapeStop, LiveEffectType::Filter, LiveEffectType::Compressor, LiveEffectType::BeatRepeat,
    LiveEffectType::Isolator
};
// The engine has eight slots; the page plays the first five and leaves the rest empty.
constexpr int engineSlotCount = 8;

bool isPadSlot(int slot)
{
    return slot >= 0 && slot < DesktopLiveWorkspace::padCount;
}

// The type's value is used as an index, so the descriptor table must be ordered by LiveEffectType.
// The stored integer goes through liveEffectTypeFromValue first.
const audio::live::LiveEffectDescriptor& descriptorFor(std::int32_t type)
{
    const auto& table = audio::live::getLiveEffectDescriptors();
    return table[static_cast<std::size_t>(audio::live::liveEffectTypeFromValue(type))];
}
} // namespace

DesktopLiveWorkspace::DesktopLiveWorkspace(ui::ThemeSettings& themeToUse) : theme(themeToUse)
{
    theme.addListener(*this);
    for (int slot = 0; slot < padCount; ++slot)
    {
        auto& state = slots[static_cast<std::size_t>(slot)];
        // Position and on state keep the defaults of SlotState. Nothing is sent here, as there is
        // no publisher yet.
        state.effectType = static_cast<std::int32_t>(initialEffects[static_cast<std::size_t>(slot)]);
        auto& pad = pads[static_cast<std::size_t>(slot)];
        pad = std::make_unique<LivePad>(theme, slot);
        const auto& effect = descriptorFor(state.effectType);
        pad->setEffect(effect.name, effect.xLabel, effect.yLabel);
        pad->onPositionChanged = [this](int s, float x, float y) { setSlotPosition(s, x, y); };
        pad->onActiveChanged = [this](int s, bool on) { setSlotOn(s, on); };
        pad->onEffectButtonClicked = [this](int s) { openEffectModal(s); };
        addAndMakeVisible(*pad);
    }
    knob = std::make_unique<MixKnob>(theme);
    knob->onValueChanged = [this](float value) { setDryWetFromKnob(value); };
    addAndMakeVisible(*knob);
    latchCommand = std::make_unique<CommandButton>(theme, "LATCH");
    // Switching the latch off by the button also resets the slots and the mix. A call to
    // setLatchActive(false) from code does not.
    latchCommand->onClick = [this] {
        setLatchActive(!latch);
        if (!latch)
            resetSlots();
    };
    addAndMakeVisible(*latchCommand);
    resetCommand = std::make_unique<CommandButton>(theme, "RESET");
    resetCommand->onClick = [this] { resetSlots(); };
    addAndMakeVisible(*resetCommand);
    // Not added as a child here: attachEffectModalToApplication picks its host on opening, when
    // the page's place in the window is known.
    chooser = std::make_unique<EffectSelectionModal>(theme);
    chooser->onEffectChosen = [this](int slot, LiveEffectType type) { setSlotEffectType(slot, type); };
}

DesktopLiveWorkspace::~DesktopLiveWorkspace()
{
    // The listener goes first, because themeChanged uses the knob, the buttons and the chooser
    // without null checks. The children then go while the state their callbacks reach through this
    // is still alive; the chooser also leaves its host, which may be a component outside the page.
    theme.removeListener(*this);
    chooser.reset();
    resetCommand.reset();
    latchCommand.reset();
    knob.reset();
    for (auto& pad : pads)
        pad.reset();
}

void DesktopLiveWorkspace::setAuditionEngine(audio::PadAuditionEngine* newEngine)
{
    // The page does not own the engine. Replacing the publisher drops the old one's reference, so
    // pass null here before the engine is destroyed.
    engine = newEngine;
    setLiveEffectPublisher(newEngine != nullptr ? makeEngineLiveEffectPublisher(*newEngine) : nullptr);
}

void DesktopLiveWorkspace::setLiveEffectPublisher(std::unique_ptr<LiveEffectPublisher> newPublisher)
{
    publisher = std::move(newPublisher);
    // Brings the new publisher up to date with what the pads show. With a null publisher it does
    // nothing.
    publishAllSlotsToEngine();
    if (publisher == nullptr)
        return;
    publisher->setLiveDryWet(dryWet);
    // Slots 5 to 7 have no pad, so they are emptied here to keep an effect set there earlier from
    // sounding with no control for it on the page.
    for (int slot = padCount; slot < engineSlotCount; ++slot)
    {
        publisher->setLiveEffectType(slot, LiveEffectType::NoEffect);
        publisher->setLiveEffectActive(slot, false);
    }
}

// Sends type, position and on state together, even if just one of them changed. The on state goes
// last, so a slot is not switched on before its type and position have been sent.
void DesktopLiveWorkspace::publishSlotToEngine(int slot)
{
    if (!isPadSlot(slot) || publisher == nullptr)
        return;
    const auto& state = slots[static_cast<std::size_t>(slot)];
    publisher->setLiveEffectType(slot, audio::live::liveEffectTypeFromValue(state.effectType));
    publisher->setLiveEffectValue(slot, state.x, state.y);
    publisher->setLiveEffectActive(slot, state.on);
}

void DesktopLiveWorkspace::publishAllSlotsToEngine()
{
    for (int slot = 0; slot < padCount; ++slot)
        publishSlotToEngine(slot);
}

// The latch is not sent to the publisher: it is passed to the pads, which report their on state
// through onActiveChanged.
void DesktopLiveWorkspace::setLatchActive(bool on)
{
    latch = on;
    latchCommand->setActive(on);
    for (auto& pad : pads)
    {
        pad->setLatched(on);
        pad->repaint();
    }
}

// Centres the pads, switches them off and sets the mix to fully wet, but keeps the chosen effects.
// The publisher gets one reset call in place of slot-by-slot updates, and the mix follows it so
// that 1.0 is the last value sent.
void DesktopLiveWorkspace::resetSlots()
{
    for (int slot = 0; slot < padCount; ++slot)
    {
        auto& state = slots[static_cast<std::size_t>(slot)];
        state.x = 0.5f;
        state.y = 0.5f;
        state.on = false;
        syncPadFromState(slot);
    }
    dryWet = 1.0f;
    knob->setValue(1.0f);
    if (publisher != nullptr)
    {
        publisher->resetLiveEffects();
        publisher->setLiveDryWet(1.0f);
    }
}

void DesktopLiveWorkspace::syncPadFromState(int slot)
{
    if (!isPadSlot(slot))
        return;
    auto& pad = pads[static_cast<std::size_t>(slot)];
    // A pad being held is left alone so that it does not jump under the user's hand. Its stored
    // state may then differ from what it shows until a later sync.
    if (pad == nullptr || pad->isPressed())
        return;
    const auto& state = slots[static_cast<std::size_t>(slot)];
    const auto& effect = descriptorFor(state.effectType);
    pad->setEffect(effect.name, effect.xLabel, effect.yLabel);
    // The clamp applies to the display alone; the stored position stays as it was given.
    pad->setPosition(std::clamp(state.x, 0.0f, 1.0f), std::clamp(state.y, 0.0f, 1.0f));
    pad->setOn(state.on);
    pad->repaint();
}

void DesktopLiveWorkspace::setSlotEffectType(int slot, LiveEffectType type)
{
    if (!isPadSlot(slot))
        return;
    auto& state = slots[static_cast<std::size_t>(slot)];
    state.effectType = static_cast<std::int32_t>(type);
    // The axes mean something else in another effect, so the old position is not carried over, and
    // the slot starts switched off.
    state.x = 0.5f;
    state.y = 0.5f;
    state.on = false;
    syncPadFromState(slot);
    publishSlotToEngine(slot);
}

void DesktopLiveWorkspace::setSlotPosition(int slot, float x, float y)
{
    if (!isPadSlot(slot))
        return;
    // The pad is the source of this change and is not synced back. setSlotOn works the same way.
    auto& state = slots[static_cast<std::size_t>(slot)];
    state.x = x;
    state.y = y;
    publishSlotToEngine(slot);
}

void DesktopLiveWorkspace::setSlotOn(int slot, bool on)
{
    if (!isPadSlot(slot))
        return;
    slots[static_cast<std::size_t>(slot)].on = on;
    publishSlotToEngine(slot);
}

void DesktopLiveWorkspace::setDryWetFromKnob(float value)
{
    dryWet = value;
    if (publisher != nullptr)
        publisher->setLiveDryWet(value);
}

const DesktopLiveWorkspace::SlotState& DesktopLiveWorkspace::slotState(int slot) const
{
    // An index out of range gives the nearest slot, so 7 reads slot 4 and -1 reads slot 0, whereas
    // the setters ignore such an index. pad() clamps likewise.
    return slots[static_cast<std::size_t>(std::clamp(slot, 0, padCount - 1))];
}

DesktopLiveWorkspace::LivePad& DesktopLiveWorkspace::pad(int slot)
{
    return *pads[static_cast<std::size_t>(std::clamp(slot, 0, padCount - 1))];
}

// --- The chooser ------------------------------------------------------------------------------

void DesktopLiveWorkspace::openEffectModal(int slot)
{
    if (!isPadSlot(slot) || chooser == nullptr)
        return;
    // The order matters: attaching gives the chooser its size, setSlot must come before
    // rebuildRows because the rows are marked as selected when they are built, and the view height
    // is read after the layout.
    attachEffectModalToApplication();
    const auto type = audio::live::liveEffectTypeFromValue(slots[static_cast<std::size_t>(slot)].effectType);
    chooser->setSlot(slot, type);
    chooser->rebuildRows();
    chooser->setVisible(true);
    chooser->toFront(false);
    chooser->resized();
    // Puts the top of the current effect's row at the middle of the view, or scrolls to the very
    // top for the first rows. This relies on the row index being equal to the type's value.
    const int top = std::max(static_cast<int>(type) * EffectSelectionModal::rowPitch
                                 - chooser->viewport().getViewHeight() / 2,
                             0);
    chooser->viewport().setViewPosition(0, top);
}

void DesktopLiveWorkspace::attachEffectModalToApplication()
{
    // The fallback host is the parent, or the page itself when it has none.
    juce::Component* host = getParentComponent() != nullptr ? getParentComponent() : this;
    if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
    {
        juce::Component* ancestor = this;
        // Climbs to the ancestor directly below the top-level component, so the chooser covers the
        // window's whole content and not just the page. In window > content > tabs > page the host
        // is content. If the page is itself a direct child of the window, the loop stops at once
        // and the parent stays the host.
        while (ancestor->getParentComponent() != nullptr && ancestor->getParentComponent() != top)
            ancestor = ancestor->getParentComponent();
        if (ancestor != this && ancestor->getParentComponent() == top)
            host = ancestor;
    }
    if (chooser->getParentComponent() != host)
    {
        if (auto* old = chooser->getParentComponent())
            old->removeChildComponent(chooser.get());
        // Added without being shown; openEffectModal makes it visible once its rows are ready.
        host->addChildComponent(*chooser);
    }
    chooser->setBounds(host->getLocalBounds());
    chooser->toFront(false);
}

// --- Look -------------------------------------------------------------------------------------

void DesktopLiveWorkspace::resized()
{
    const auto layout = liveWorkspaceLayoutFor(getLocalBounds());
    for (int slot = 0; slot < padCount; ++slot)
        pads[static_cast<std::size_t>(slot)]->setBounds(layout.pads[static_cast<std::size_t>(slot)]);
    mixCaption = layout.mixCaption;
    knob->setBounds(layout.knob);
    latchCommand->setBounds(layout.latchButton);
    resetCommand->setBounds(layout.resetButton);
    // An attached chooser follows its host's size, which can be larger than the page.
    if (auto* parent = chooser->getParentComponent())
        chooser->setBounds(parent->getLocalBounds());
    else
        chooser->setBounds(getBounds());
}

void DesktopLiveWorkspace::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(ui::ThemeColourRole::desktopLowerWorkspaceBackground));
    if (mixCaption.isEmpty())
        return;
    g.setColour(theme.colour(ui::ThemeColourRole::desktopWorkspaceSectionHeading));
    drawLiveCentredSpacedText(g, "MIX", mixCaption, monoFont(10.0f, juce::Font::bold), 0.82f);
}

void DesktopLiveWorkspace::themeChanged()
{
    repaint();
    for (auto& pad : pads)
        pad->repaint();
    knob->repaint();
    latchCommand->repaint();
    resetCommand->repaint();
    // The chooser may hang outside the page, where the page's own repaint does not reach it.
    chooser->repaint();
}

} // namespace nolk::desktop
