/*
 * Turns a list of notes into stems, lets the mouse change a stem's velocity, and draws the lane.
 * setView supplies the axis and setNotes builds the groups, clamping ticks to the length held at
 * that moment, so a longer range has to be set before its notes. During a drag the new velocity
 * lives only in the group here. Releasing the mouse hands it to the owner through onSetVelocities,
 * and the next setNotes brings back the averages. The owner's callbacks may call setNotes, so
 * dragGroupIndex can change while one runs.
 */
#include "ui/sequencer/PianoRollVelocityEditor.h"

#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace nolk::ui::sequencer
{

PianoRollVelocityEditor::PianoRollVelocityEditor(ThemeSettings& themeToUse) : theme(themeToUse)
{
    // Paired with removeListener in the destructor, so the theme must outlive this component.
    theme.addListener(*this);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

PianoRollVelocityEditor::~PianoRollVelocityEditor()
{
    theme.removeListener(*this);
}

void PianoRollVelocityEditor::setNotes(std::vector<Note> notes)
{
    // Valid ticks run from 0 to one less than the length: a length of 384 allows up to 383.
    const auto lastTick = std::max<std::int64_t>(1, lengthTicks) - 1;
    for (auto& note : notes)
    {
        note.tick = std::clamp<std::int64_t>(note.tick, 0, lastTick);
        note.velocity = std::clamp(note.velocity, 1, 127);
    }
    // Sorting by tick puts the notes of one group next to each other, which the grouping below
    // depends on. Sorting by id within a tick gives noteIds a fixed order, so comparing two lists
    // does not depend on how the notes came in.
    std::sort(notes.begin(), notes.end(),
              [](const Note& a, const Note& b) { return a.tick != b.tick ? a.tick < b.tick : a.id < b.id; });

    std::vector<VelocityGroup> built;
    std::vector<int> sums;
    for (const auto& note : notes)
    {
        // Id 0 counts as no note and joins no group.
        if (note.id == 0)
            continue;
        if (built.empty() || built.back().tick != note.tick)
        {
            built.push_back({ note.tick, {}, 0 });
            sums.push_back(0);
        }
        built.back().noteIds.push_back(note.id);
        sums.back() += note.velocity;
    }
    for (std::size_t index = 0; index < built.size(); ++index)
    {
        // A group shows the average of its notes, rounded down: 100 and 101 give 201 / 2 = 100.
        const int count = std::max(1, static_cast<int>(built[index].noteIds.size()));
        built[index].velocity = std::clamp(sums[index] / count, 1, 127);
    }

    if (dragGroupIndex >= 0 && dragGroupIndex < static_cast<int>(groups.size()))
    {
        // A refresh during the drag keeps the dragged stem where the mouse holds it.
        const auto& dragged = groups[static_cast<std::size_t>(dragGroupIndex)];
        int found = -1;
        // The same set of notes is looked for first, which follows a stem whose tick has moved.
        // The tick is the second choice, for a stem that gained or lost notes.
        for (std::size_t index = 0; index < built.size() && found < 0; ++index)
            if (built[index].noteIds == dragged.noteIds)
                found = static_cast<int>(index);
        for (std::size_t index = 0; index < built.size() && found < 0; ++index)
            if (built[index].tick == dragged.tick)
                found = static_cast<int>(index);
        if (found >= 0)
            built[static_cast<std::size_t>(found)].velocity = dragged.velocity;
        // Without a match this becomes -1. Further mouse moves then do nothing and no velocity is
        // reported, but gestureOpen stays set so mouseUp still calls onEditEnd.
        dragGroupIndex = found;
    }
    // The dragged reference points into groups, so the exchange has to wait until the search above
    // is done.
    const auto earlier = std::exchange(groups, std::move(built));
    repaintStemsChangedFrom(earlier);
}

void PianoRollVelocityEditor::repaintStemsChangedFrom(const std::vector<VelocityGroup>& earlier)
{
    // A stem is drawn at its tick with its dot: a narrow strip the lane's height.
    constexpr int reach = 8;
    // The strip is 17 pixels wide: a stem at x 100 repaints 92 to 108. Old ticks are placed with
    // the current view, which works because setView repaints the whole lane when the view changes.
    const auto repaintStem = [&](std::int64_t tick) { repaint(xForTick(tick) - reach, 0, 2 * reach + 1, getHeight()); };
    const auto differs = [](const VelocityGroup& a, const VelocityGroup& b) {
        return a.tick != b.tick || a.velocity != b.velocity || a.noteIds != b.noteIds;
    };
    // Both lists are in tick order, a tick at most once.
    std::size_t now = 0;
    std::size_t before = 0;
    // Walks both lists side by side, taking the smaller tick. With new ticks 0 and 96 and old
    // ticks 0 and 48, it compares the two at 0, repaints 48 as removed, then 96 as added.
    while (now < groups.size() || before < earlier.size())
    {
        if (before == earlier.size() || (now < groups.size() && groups[now].tick < earlier[before].tick))
            repaintStem(groups[now++].tick);
        else if (now == groups.size() || earlier[before].tick < groups[now].tick)
            repaintStem(earlier[before++].tick);
        else
        {
            if (differs(groups[now], earlier[before]))
                repaintStem(groups[now].tick);
            ++now;
            ++before;
        }
    }
}

void PianoRollVelocityEditor::setView(std::int64_t newLength, std::int64_t newSnap, std::int64_t newTicksPerBar,
                                      std::int64_t newScroll, double newPixelsPerTick, int newLeft, int newRight)
{
    // Length and bar get a floor of 1 and the scale must be finite and positive, because paint
    // divides by the bar and the scale. The snap is stored as given, and paint handles zero or
    // less.
    newLength = std::max<std::int64_t>(1, newLength);
    newTicksPerBar = std::max<std::int64_t>(1, newTicksPerBar);
    if (!std::isfinite(newPixelsPerTick) || newPixelsPerTick <= 0.0)
        newPixelsPerTick = 1.0;
    // Scales that differ by no more than 0.0001 count as equal, and the stored one is then kept.
    if (newLength == lengthTicks && newSnap == snapTicks && newTicksPerBar == ticksPerBar && newScroll == scrollTick
        && std::abs(newPixelsPerTick - pixelsPerTick) <= 1e-4 && newLeft == leftInset && newRight == rightInset)
        return;
    lengthTicks = newLength;
    snapTicks = newSnap;
    ticksPerBar = newTicksPerBar;
    scrollTick = newScroll;
    pixelsPerTick = newPixelsPerTick;
    leftInset = newLeft;
    rightInset = newRight;
    repaint();
}

// What the insets leave of the width, at least zero: 600 wide with insets 44 and 26 gives 530.
int PianoRollVelocityEditor::valueWidth() const noexcept
{
    return std::max(0, std::max(0, getWidth() - leftInset) - rightInset);
}

// The y of velocity 1, with eight pixels kept free above and below the stems: a height of 100
// gives 92.
int PianoRollVelocityEditor::baselineY() const noexcept
{
    return 8 + std::max(0, getHeight() - 16);
}

// The pixels between velocity 1 and 127, at least 1 because velocityAtY divides by it.
int PianoRollVelocityEditor::span() const noexcept
{
    return getHeight() - 16 >= 2 ? getHeight() - 16 : 1;
}

int PianoRollVelocityEditor::xForTick(std::int64_t tick) const
{
    return leftInset + static_cast<int>(std::lround(static_cast<double>(tick - scrollTick) * pixelsPerTick));
}

// Spreads the 126 steps from 1 to 127 over the span. At height 100 the span is 84, so velocity 64
// rises 84 * 63 / 126 = 42 pixels from 92 to y 50.
int PianoRollVelocityEditor::yForVelocity(int velocity) const
{
    velocity = std::clamp(velocity, 1, 127);
    return baselineY() - static_cast<int>(std::lround(span() * (velocity - 1) / 126.0));
}

// The reverse of yForVelocity: at height 100, y 50 gives 126 * (1 - 42 / 84) = 63, plus 1 is 64.
// Clamping y first makes a drag beyond the lane hold at 1 or 127.
int PianoRollVelocityEditor::velocityAtY(int y) const
{
    const int clamped = std::clamp(y, 8, std::max(8, baselineY()));
    const auto k = std::lround(126.0 * (1.0 - static_cast<double>(clamped - 8) / span()));
    return static_cast<int>(std::clamp<long>(k, 0, 126)) + 1;
}

// Picks the stem nearest in x within eight pixels, or -1. The height of the click within the lane
// does not matter, and on a tie the earlier tick wins because a later one must be strictly closer.
int PianoRollVelocityEditor::findGroupAt(juce::Point<int> point) const
{
    const int left = leftInset;
    const int right = left + valueWidth();
    if (point.x < left || point.y < 0 || point.x >= right || point.y >= getHeight())
        return -1;
    int best = -1;
    int bestDistance = 9;
    for (std::size_t index = 0; index < groups.size(); ++index)
    {
        const int distance = std::abs(xForTick(groups[index].tick) - point.x);
        if (distance <= 8 && distance < bestDistance)
        {
            best = static_cast<int>(index);
            bestDistance = distance;
        }
    }
    return best;
}

// Needs a valid dragGroupIndex, which the callers check.
void PianoRollVelocityEditor::setVelocityFromY(int y)
{
    auto& group = groups[static_cast<std::size_t>(dragGroupIndex)];
    const int velocity = velocityAtY(y);
    if (velocity == group.velocity)
        return;
    group.velocity = velocity;
    // Measured against the start of the drag, so a stem brought back to its first velocity reports
    // nothing on release.
    velocityChanged = velocity != dragStartVelocity;
    repaint();
}

void PianoRollVelocityEditor::mouseDown(const juce::MouseEvent& event)
{
    dragGroupIndex = findGroupAt(event.getPosition());
    gestureOpen = false;
    velocityChanged = false;
    if (dragGroupIndex < 0)
        return;
    dragStartVelocity = groups[static_cast<std::size_t>(dragGroupIndex)].velocity;
    gestureOpen = true;
    if (onEditBegin)
        onEditBegin();
    // Checked again because onEditBegin may have led to setNotes, which can clear the index. The
    // press itself already moves the stem to the mouse.
    if (dragGroupIndex >= 0)
        setVelocityFromY(event.y);
}

void PianoRollVelocityEditor::mouseDrag(const juce::MouseEvent& event)
{
    if (dragGroupIndex < 0)
        return;
    if (!gestureOpen)
    {
        gestureOpen = true;
        if (onEditBegin)
            onEditBegin();
    }
    if (dragGroupIndex >= 0)
        setVelocityFromY(event.y);
}

void PianoRollVelocityEditor::mouseUp(const juce::MouseEvent&)
{
    if (dragGroupIndex >= 0 && velocityChanged && onSetVelocities)
    {
        // The owner's writes replace the groups during the call.
        const auto group = groups[static_cast<std::size_t>(dragGroupIndex)];
        onSetVelocities(group.noteIds.data(), static_cast<int>(group.noteIds.size()), group.velocity);
    }
    // The drag state is cleared before onEditEnd runs, so a setNotes from that callback sees no
    // drag and takes the notes' own averages.
    dragGroupIndex = -1;
    dragStartVelocity = 0;
    velocityChanged = false;
    const bool wasOpen = gestureOpen;
    gestureOpen = false;
    if (wasOpen && onEditEnd)
        onEditEnd();
    repaint();
}

void PianoRollVelocityEditor::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const int vw = valueWidth();
    if (w <= 0 || h <= 0 || vw <= 0)
        return;
    const int left = leftInset;
    const int right = left + vw;
    const int baseline = baselineY();
    const int s = span();

    g.fillAll(theme.colour(ThemeColourRole::headerBackground));
    g.setColour(theme.colour(ThemeColourRole::panelBackground).darker(0.08f));
    g.fillRect(left, 0, vw, h);

    const juce::Font labelFont(9.0f, juce::Font::bold);
    // The labels sit in the left inset with four pixels free on either side: 44 leaves 36.
    const int labelWidth = std::max(0, std::min(leftInset, w) - 8);
    const int labelHeight = std::min(std::max(0, h - 4), 16);
    g.setColour(theme.colour(ThemeColourRole::secondaryText).withAlpha(0.55f));
    drawRightSpacedText(g, "127", { 4, 2, labelWidth, labelHeight }, labelFont, 1.0f);
    drawRightSpacedText(g, "1", { 4, 2 + std::max(0, h - 4) - labelHeight, labelWidth, labelHeight }, labelFont, 1.0f);
    g.setColour(theme.colour(ThemeColourRole::accent));
    drawCentredSpacedText(g, "VEL", { 4, 0, labelWidth, h }, labelFont, 1.0f);

    const auto guide = theme.colour(ThemeColourRole::panelBorder);
    g.setColour(guide.withAlpha(0.36f));
    // Three guides mark velocity 1 at the baseline, the middle of the span, and 127 at the top.
    g.fillRect(left, baseline, vw, 1);
    g.setColour(guide.withAlpha(0.46f));
    g.fillRect(left, baseline - static_cast<int>(std::lround(s / 2.0)), vw, 1);
    g.setColour(guide.withAlpha(0.36f));
    g.fillRect(left, baseline - s, vw, 1);

    const auto step = snapTicks > 0 ? snapTicks : ticksPerBar;
    // Converts the lane's width to ticks, at least one: 530 pixels at half a pixel per tick is
    // 1060.
    const auto visible = std::max<std::int64_t>(1, std::llround(vw / pixelsPerTick));
    const auto last = std::min(lengthTicks, scrollTick + visible);
    for (auto tick = scrollTick - scrollTick % step; tick <= last; tick += step)
    {
        const int x = xForTick(tick);
        if (x < left || x > right)
            continue;
        g.setColour(tick % ticksPerBar == 0 ? theme.colour(ThemeColourRole::border)
                                            : guide.withAlpha(tick % 96 == 0 ? 0.62f : 0.36f));
        g.fillRect(x, 0, 1, h);
    }

    // The shade past the range covers the grid lines but comes before the stems, so it does not
    // dim them.
    const int endX = std::clamp(xForTick(lengthTicks), left, right);
    if (right - endX > 0)
    {
        g.setColour(theme.colour(ThemeColourRole::inactiveControlBackground).withAlpha(0.42f));
        g.fillRect(endX, 0, right - endX, h);
    }

    for (std::size_t index = 0; index < groups.size(); ++index)
    {
        const auto& group = groups[index];
        const int x = xForTick(group.tick);
        // The margin lets a stem just outside the lane still show the part of its dot that reaches
        // in.
        if (x < left - 8 || x > right + 8)
            continue;
        g.setColour(static_cast<int>(index) == dragGroupIndex ? theme.colour(ThemeColourRole::primaryText)
                                                              : theme.colour(ThemeColourRole::accent));
        const auto top = static_cast<float>(yForVelocity(group.velocity));
        g.drawLine(static_cast<float>(x), static_cast<float>(baseline), static_cast<float>(x), top,
                   stemThickness(group));
        g.fillEllipse(static_cast<float>(x) - 3.0f, top - 3.0f, 6.0f, 6.0f);
    }

    g.setColour(theme.colour(ThemeColourRole::border));
    g.drawRect(getLocalBounds(), 1);
}

} // namespace nolk::ui::sequencer
