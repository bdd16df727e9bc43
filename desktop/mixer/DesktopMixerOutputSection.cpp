/*
 * Owns the three output strips and acts as a relay between them and its owner. Values go down
 * through the setters to the strips; edits come up through strip callbacks, which are bound once
 * in the constructor and pass each event to the matching public callback. Send events gain a send
 * index on the way, so one set of owner callbacks serves both sends. Nothing is stored about the
 * mix here, which means the owner has to push a new state for a strip to follow the project.
 */
#include "desktop/mixer/DesktopMixerOutputSection.h"

#include "audio/engine/MixerStereoPeak.h"
#include "desktop/mixer/DesktopMixerLayout.h"
#include "domain/MixerChannelState.h"
#include "runtime/MixerInsertTarget.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{
namespace
{

using Kind = DesktopChannelStripComponent::ChannelKind;
using Target = runtime::MixerInsertTarget;

constexpr float panelCorner = 5.0f;

// The remaining fields keep their defaults; for these targets the kind alone is set.
Target outputTarget(Target::Kind kind)
{
    Target target;
    target.kind = kind;
    return target;
}

// A strip's values as the section starts them: no inserts, no sends, centred, meters at rest.
void setupStrip(DesktopChannelStripComponent& strip, const juce::String& name, Kind kind, float decibels)
{
    // These values stand until the owner's first push: -3 dB for the sends and 0 dB for the
    // master.
    strip.setChannelKind(kind);
    strip.setChannelName(name);
    strip.setTargetLabel(name);
    strip.setInsertLabels({});
    strip.setSendLevels(0.0f, 0.0f);
    strip.setPan(0.0f);
    strip.setVolumeDecibels(decibels);
    strip.setMeterLevels(0.0f, 0.0f);
    strip.setSelected(false);
    strip.setMuteSolo(false, false);
}

// Calls `member` with the arguments when it is set.
template <typename Function, typename... Args>
void forward(const Function& member, Args&&... args)
{
    // An empty std::function throws when called, so an unset callback is skipped and the event is
    // dropped.
    if (member)
        member(std::forward<Args>(args)...);
}

} // namespace

DesktopMixerOutputSection::DesktopMixerOutputSection(ui::ThemeSettings& themeToUse) : theme(themeToUse)
{
    // The matching removal is in the destructor, so the theme settings must outlive this section.
    theme.addListener(*this);
    setOpaque(true);
    for (auto& strip : strips)
    {
        // All three strips must exist before the setup below, because strip() dereferences its
        // pointer without a check.
        strip = std::make_unique<DesktopChannelStripComponent>(theme);
        addAndMakeVisible(*strip);
    }

    setupStrip(strip(sendAStrip), "SEND A", Kind::send, -3.0f);
    setupStrip(strip(sendBStrip), "SEND B", Kind::send, -3.0f);
    setupStrip(strip(masterStrip), "MASTER", Kind::master, 0.0f);
    for (auto& s : strips)
        s->setAddInsertEnabled(true);
    // The target tells each strip which insert chain it stands for, so the kinds must agree with
    // the strip indexes.
    strip(sendAStrip).setInsertTarget(outputTarget(Target::Kind::SendA));
    strip(sendBStrip).setInsertTarget(outputTarget(Target::Kind::SendB));
    strip(masterStrip).setInsertTarget(outputTarget(Target::Kind::Master));
    strip(sendAStrip).setShowsDivider(true);
    strip(sendBStrip).setShowsDivider(true);
    // MASTER is the rightmost strip and has no neighbour to be divided from.
    strip(masterStrip).setShowsDivider(false);

    bindMasterCallbacks();
    configureSendInsertCallbacks(strip(sendAStrip), true);
    configureSendInsertCallbacks(strip(sendBStrip), false);
}

DesktopMixerOutputSection::~DesktopMixerOutputSection()
{
    theme.removeListener(*this);
}

// The lambdas capture this section and read the public callback at the time of the event. The
// owner can therefore set or replace a callback after construction without binding again.
void DesktopMixerOutputSection::bindMasterCallbacks()
{
    auto& master = strip(masterStrip);
    master.onPanChanged = [this](float pan) { forward(onMasterPanChanged, pan); };
    master.onVolumeChanged = [this](float decibels) { forward(onMasterVolumeChanged, decibels); };
    master.onMuteChanged = [this](bool muted) { forward(onMasterMuteChanged, muted); };
    master.onEditGestureStarted = [this](EditKind kind) { forward(onMasterEditGestureStarted, kind); };
    master.onEditGestureEnded = [this] { forward(onEditGestureEnded); };
    master.onAddInsertClicked = [this] { forward(onMasterAddInsertClicked); };
    master.onInsertClicked = [this](int row) { forward(onMasterInsertClicked, row); };
    master.onInsertBypassToggled = [this](int row) { forward(onMasterInsertBypassToggled, row); };
    master.onInsertRemoveClicked = [this](int row) { forward(onMasterInsertRemoveClicked, row); };
    master.onInsertChangeClicked = [this](int row) { forward(onMasterInsertChangeClicked, row); };
    master.onInsertMoved = [this](int from, int to) { forward(onMasterInsertMoved, from, to); };
    master.onInsertDropped = [this](const InsertDragPayload& payload, int index) {
        // The public callback takes its payload by value. The explicit copy can be moved into that
        // parameter, while the strip's own payload stays untouched.
        forward(onMasterInsertDropped, InsertDragPayload(payload), index);
    };
    master.onMapMidi = [this](EditKind kind) { forward(onMasterMapMidi, kind); };
}

void DesktopMixerOutputSection::configureSendInsertCallbacks(DesktopChannelStripComponent& s, bool isSendA)
{
    // The index is captured by value, so each lambda keeps its own send number after this function
    // returns.
    const int send = isSendA ? 0 : 1;
    s.onAddInsertClicked = [this, send] { forward(onSendAddInsertClicked, send); };
    s.onInsertClicked = [this, send](int row) { forward(onSendInsertClicked, send, row); };
    s.onInsertBypassToggled = [this, send](int row) { forward(onSendInsertBypassToggled, send, row); };
    s.onInsertRemoveClicked = [this, send](int row) { forward(onSendInsertRemoveClicked, send, row); };
    s.onInsertChangeClicked = [this, send](int row) { forward(onSendInsertChangeClicked, send, row); };
    s.onInsertMoved = [this, send](int from, int to) { forward(onSendInsertMoved, send, from, to); };
    s.onInsertDropped = [this, send](const InsertDragPayload& payload, int index) {
        forward(onSendInsertDropped, send, InsertDragPayload(payload), index);
    };
    s.onPanChanged = [this, send](float pan) { forward(onSendPanChanged, send, pan); };
    s.onVolumeChanged = [this, send](float decibels) { forward(onSendVolumeChanged, send, decibels); };
    s.onMuteChanged = [this, send](bool muted) { forward(onSendMuteChanged, send, muted); };
    s.onEditGestureStarted = [this, send](EditKind kind) { forward(onSendEditGestureStarted, send, kind); };
    // The end of a gesture carries no send index and shares one callback with the master. An owner
    // that needs to know which strip it belongs to must remember it from the start of the gesture.
    s.onEditGestureEnded = [this] { forward(onEditGestureEnded); };
    s.onMapMidi = [this, send](EditKind kind) { forward(onSendMapMidi, send, kind); };
}

void DesktopMixerOutputSection::setMasterMix(const domain::MixerChannelState& state, const audio::MixerStereoPeak& peak)
{
    auto& master = strip(masterStrip);
    master.setPan(static_cast<float>(state.pan));
    master.setVolumeDecibels(static_cast<float>(state.levelDecibels));
    master.setMeterLevels(peak.left, peak.right);
    // Solo is passed as false whatever the state holds, as the output strips do not show it.
    master.setMuteSolo(state.muted, false);
}

void DesktopMixerOutputSection::setSendMix(int send, const domain::MixerChannelState& state)
{
    // sendStrip maps every index other than 0 to SEND B, so without this check an index of 2 would
    // overwrite SEND B's values.
    if (send != 0 && send != 1)
        return;
    auto& s = sendStrip(send);
    s.setPan(static_cast<float>(state.pan));
    // The meter is fed separately through the strip, so pushing a mix state never resets a moving
    // level.
    s.setVolumeDecibels(static_cast<float>(state.levelDecibels));
    s.setMuteSolo(state.muted, false);
}

void DesktopMixerOutputSection::setSendInsertEffects(int send, std::vector<InsertRowState> rows)
{
    // The same guard as in setSendMix, for the same reason: a wrong index would replace SEND B's
    // rows.
    if (send != 0 && send != 1)
        return;
    sendStrip(send).setInsertEffects(std::move(rows));
}

void DesktopMixerOutputSection::setMasterInsertEffects(std::vector<InsertRowState> rows)
{
    strip(masterStrip).setInsertEffects(std::move(rows));
}

void DesktopMixerOutputSection::resized()
{
    // The layout returns its rectangles from left to right in the order of StripIndex, so one
    // index serves both arrays. For a section too small to divide they are empty, which hides the
    // strips without changing their visible flag.
    const auto bounds = mixerlayout::outputStripBounds(getLocalBounds());
    for (std::size_t i = 0; i < strips.size(); ++i)
        strips[i]->setBounds(bounds[i]);
}

void DesktopMixerOutputSection::paint(juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;
    // The section is opaque, but the rounded panel leaves its corners uncovered and is slightly
    // transparent, so the whole area is filled first.
    g.fillAll(theme.colour(Role::desktopLowerWorkspaceBackground));
    // Each step blends the result of the one before: 24 percent towards the timeline colour, then
    // 18 percent towards the elevated panel colour. Swapping the steps would give another shade.
    const auto panel = theme.colour(Role::panelBackground)
                           .interpolatedWith(theme.colour(Role::timelineBackground), 0.24f)
                           .interpolatedWith(theme.colour(Role::elevatedPanelBackground), 0.18f)
                           .withAlpha(0.95f);
    g.setColour(panel);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), panelCorner);
    // Starting at 0.5 and one pixel smaller, the outline stays within the bounds: at a width of
    // 218 its centre runs from 0.5 to 217.5. The lower limit of 0 covers an empty section.
    const auto w = static_cast<float>(std::max(getWidth() - 1, 0));
    const auto h = static_cast<float>(std::max(getHeight() - 1, 0));
    g.setColour(theme.colour(Role::panelBorder).withAlpha(0.86f));
    g.drawRoundedRectangle(0.5f, 0.5f, w, h, panelCorner, 1.0f);
}

void DesktopMixerOutputSection::themeChanged()
{
    // Colours are looked up during paint, so a repaint is enough to pick up the new theme.
    repaint();
}

} // namespace nolk::desktop
