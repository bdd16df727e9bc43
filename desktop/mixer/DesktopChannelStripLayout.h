#pragma once

// The geometry and value laws of a mixer channel strip, free of any component: where each
// region sits for a strip size, how the fader maps decibels to a track position, the texts of
// the readout and the pan knob, and the metrics of the INSERTS list. Painting and pointer input
// share these so that what is drawn is what is hit.
#include <juce_graphics/juce_graphics.h>

namespace nolk::desktop::channelstrip
{

// Narrow or short strips draw everything smaller.
bool isCompact(int width, int height) noexcept;

struct Regions
{
    juce::Rectangle<int> inserts;
    // Empty when the strip has no sends or the block is too small for two rows.
    juce::Rectangle<int> sendA;
    juce::Rectangle<int> sendB;
    juce::Rectangle<int> pan;
    juce::Rectangle<int> faderArea;
    juce::Rectangle<int> buttonRow;
    juce::Rectangle<int> nameBox;
};

// Every region for a strip of this size; `hasSends` for pad, group and audio-track strips.
Regions computeRegions(juce::Rectangle<int> bounds, bool hasSends, bool compact);

// --- Fader ----------------------------------------------------------------------------------
constexpr float minimumDecibels = -96.0f;
constexpr float maximumDecibels = 12.0f;
// 0 at the top of the track (+12 dB), 0.8 at -50 dB, 1 at the bottom (-96 dB).
float faderFractionForDecibels(float decibels) noexcept;
float decibelsForFaderFraction(float fraction) noexcept;

int readoutHeight(bool compact) noexcept;
// "0dB" near zero, else one decimal: "-3.0dB".
juce::String readoutText(float decibels);
// The volume editor's starting text: "0" near zero, else one decimal.
juce::String volumeEditText(float decibels);
// Width of the meter beside the fader for a fader area this wide.
int meterWidth(int faderAreaWidth, bool compact) noexcept;

// The readout row, meter and fader column of a fader area (empty when the area is too small).
struct FaderParts
{
    juce::Rectangle<int> readout;
    juce::Rectangle<int> meter;
    juce::Rectangle<int> column;
};
FaderParts faderParts(juce::Rectangle<int> faderArea, bool compact);
// The cap's rectangle in a fader column for a level.
juce::Rectangle<float> faderCapBounds(juce::Rectangle<int> column, float decibels, bool compact);

// --- Pan and sends ---------------------------------------------------------------------------
// "C" near the centre, else "L"/"R" and the percentage.
juce::String panLabel(float pan);
int sendLabelColumn(bool compact) noexcept;

// --- Mute and solo --------------------------------------------------------------------------
struct ButtonRects
{
    juce::Rectangle<int> mute;
    juce::Rectangle<int> solo;
};
ButtonRects channelButtons(juce::Rectangle<int> row, bool hasSolo, bool compact);

// --- INSERTS list ---------------------------------------------------------------------------
struct InsertMetrics
{
    int rowHeight;
    int gap;
    int pitch;
    int header;
    int wheelStep;
};
InsertMetrics insertMetrics(bool compact) noexcept;
int insertContentHeight(int rows, bool compact) noexcept;
// The largest scroll offset for a list of this height.
int maximumInsertScroll(int rows, int listHeight, bool compact) noexcept;
// The scroll thumb; empty when everything fits.
juce::Rectangle<int> insertThumbBounds(juce::Rectangle<int> list, int rows, int offset, bool compact);

// The "+" and list rectangles of an inserts section (empty when too small).
struct InsertSectionParts
{
    juce::Rectangle<int> header;
    juce::Rectangle<int> addButton;
    juce::Rectangle<int> list;
};
InsertSectionParts insertSectionParts(juce::Rectangle<int> section, bool framed, bool addEnabled, bool compact);

// The row under a point of the list, or -1.
int insertRowAt(juce::Rectangle<int> list, int rows, int offset, juce::Point<int> point, bool compact);
// The rectangle row k is drawn in (before clipping).
juce::Rectangle<int> insertRowBounds(juce::Rectangle<int> list, int row, int offset, bool compact);
// The X button inside a row's rectangle.
juce::Rectangle<int> insertRemoveButton(juce::Rectangle<int> row, bool compact);
// The rows area of the list.
juce::Rectangle<int> insertRowsArea(juce::Rectangle<int> list, bool compact);
// Where a drop at this y would insert, or -1 outside the list.
int insertDropIndexAt(juce::Rectangle<int> list, int rows, int offset, juce::Point<int> point, bool compact);
// The scroll-bar column of the list.
juce::Rectangle<int> insertScrollColumn(juce::Rectangle<int> list);

} // namespace nolk::desktop::channelstrip
