#pragma once

// The few rectangle operations the layout calculators share. Integer pixels
// throughout; a cut never takes more than is there.
#include <juce_graphics/juce_graphics.h>

namespace nolk::ui::layout
{

using Box = juce::Rectangle<int>;

// Takes min(n, what is available) from that side of the area and returns it;
// the area shrinks by as much.
Box cutTop(Box& area, int n);
Box cutBottom(Box& area, int n);
Box cutLeft(Box& area, int n);
Box cutRight(Box& area, int n);

// (x + dx, y + dy, max(0, w - 2dx), max(0, h - 2dy)).
Box reducedBy(Box area, int dx, int dy);

// A rectangle of that size centred in the area (integer halves, so a size
// larger than the area starts before it).
Box centredAt(Box area, int width, int height);

// value x factor in single precision, rounded to the nearest integer, ties to even.
int roundedScale(int value, float factor);

} // namespace nolk::ui::layout
