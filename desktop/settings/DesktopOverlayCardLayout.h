#pragma once

#include <juce_graphics/juce_graphics.h>

namespace nolk::desktop
{

// Where the centred card of a modal overlay and its controls go. All three project overlays
// (the unsaved-changes question, the name prompt, the problem report) use the same card rule:
// with w = min(width, limit) the card is w - 36 wide, horizontally centred, vertically centred
// at its own height, and its controls share an inner row 28 in from its left edge, w - 92 wide.
struct OverlayCard
{
    juce::Rectangle<int> card;
    int innerX = 0;
    int innerWidth = 0;
};

OverlayCard overlayCard(juce::Rectangle<int> overlayBounds, int limit, int cardHeight);

// CANCEL, discard and save, left to right.
struct DecisionOverlayLayout
{
    OverlayCard card;
    juce::Rectangle<int> cancel, discard, save;
};

struct NameOverlayLayout
{
    OverlayCard card;
    juce::Rectangle<int> field, cancel, accept;
};

struct ProblemOverlayLayout
{
    OverlayCard card;
    juce::Rectangle<int> ok;
};

DecisionOverlayLayout decisionOverlayLayout(juce::Rectangle<int> overlayBounds);
NameOverlayLayout nameOverlayLayout(juce::Rectangle<int> overlayBounds);
ProblemOverlayLayout problemOverlayLayout(juce::Rectangle<int> overlayBounds);

// A plain rendering until the dialogs get their own look: the controller dimmed, the card, a
// heading and a message above the controls.
void paintOverlayCard(juce::Graphics& g, juce::Rectangle<int> overlayBounds, const OverlayCard& card,
                      const juce::String& heading, const juce::String& message);

} // namespace nolk::desktop
