#pragma once

// The velocity lane under a piano roll: one stem per group of notes starting on the same tick,
// as high as the group's velocity. Dragging a stem sets one velocity for the whole group; the
// lane reports it once on release, between begin and end callbacks the owner turns into one
// undo step. Its horizontal axis is the roll's, copied in through setView.
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::ui::sequencer
{

class PianoRollVelocityEditor final : public juce::Component, private ThemeListener
{
public:
    struct Note
    {
        std::uint64_t id = 0;
        std::int64_t tick = 0;
        int velocity = 100;
    };

    struct VelocityGroup
    {
        std::int64_t tick = 0;
        std::vector<std::uint64_t> noteIds;
        int velocity = 1;
    };

    explicit PianoRollVelocityEditor(ThemeSettings& theme);
    ~PianoRollVelocityEditor() override;

    std::function<void(const std::uint64_t* ids, int count, int velocity)> onSetVelocities;
    std::function<void()> onEditBegin;
    std::function<void()> onEditEnd;

    void setNotes(std::vector<Note> notes);
    void setView(std::int64_t lengthTicks, std::int64_t snapTicks, std::int64_t ticksPerBar, std::int64_t scrollTick,
                 double pixelsPerTick, int leftInset, int rightInset);
    int findGroupAt(juce::Point<int> point) const;

    const std::vector<VelocityGroup>& getGroups() const noexcept { return groups; }
    int getDragGroupIndex() const noexcept { return dragGroupIndex; }
    std::int64_t getLengthTicks() const noexcept { return lengthTicks; }
    std::int64_t getSnapTicks() const noexcept { return snapTicks; }
    std::int64_t getTicksPerBar() const noexcept { return ticksPerBar; }
    std::int64_t getScrollTick() const noexcept { return scrollTick; }
    double getPixelsPerTick() const noexcept { return pixelsPerTick; }

    // Geometry, in local coordinates.
    int valueLeft() const noexcept { return leftInset; }
    int valueWidth() const noexcept;
    int baselineY() const noexcept;
    int span() const noexcept;
    int xForTick(std::int64_t tick) const;
    int yForVelocity(int velocity) const;
    int velocityAtY(int y) const;
    // Stem thickness for a group: 2.0 for one note, 3.0 for more.
    static float stemThickness(const VelocityGroup& group) noexcept { return group.noteIds.size() > 1 ? 3.0f : 2.0f; }

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

private:
    // Repaints the stems that differ from `earlier`, where they were and where they are.
    void repaintStemsChangedFrom(const std::vector<VelocityGroup>& earlier);
    void themeChanged() override { repaint(); }
    void setVelocityFromY(int y);

    ThemeSettings& theme;
    std::int64_t lengthTicks = 384;
    std::int64_t snapTicks = 24;
    std::int64_t ticksPerBar = 384;
    std::int64_t scrollTick = 0;
    double pixelsPerTick = 1.0;
    int leftInset = 44;
    int rightInset = 26;
    std::vector<VelocityGroup> groups;
    int dragGroupIndex = -1;
    int dragStartVelocity = 0;
    bool gestureOpen = false;
    bool velocityChanged = false;

    JUCE_DECLARE_NON_COPYABLE(PianoRollVelocityEditor)
};

} // namespace nolk::ui::sequencer
