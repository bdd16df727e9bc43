#pragma once

// Automation view: a grabbed or newly inserted point of the lane a row shows follows the
// pointer, snapped to the grid (Ctrl: free; Shift: a fifth of the pointer's travel). The release
// stores the edited lane as one project undo step; a grab released unmoved stores nothing.
#include "desktop/timeline/gestures/TimelineTrackAreaGesture.h"

#include <vector>

namespace nolk::desktop
{

class TimelineAutomationPointGesture final : public TimelineTrackAreaGesture
{
public:
    // What the painters draw: the edited lane's points in place of the stored ones, and the
    // value label of the grabbed point.
    struct Preview
    {
        TimelineTrackArea::AutomationTarget target;
        std::string parameterId;
        juce::String parameterLabel;
        int pointIndex = -1;
        std::vector<domain::AutomationPoint> points;
    };

    // Grabs the point of the hit; a point just inserted is stored at the release even unmoved.
    static void begin(TimelineTrackArea& area, const TimelineTrackArea::AutomationPointHit& hit,
                      juce::Point<int> press, bool inserted);

    TimelineAutomationPointGesture(TimelineTrackArea& area, const TimelineTrackArea::AutomationPointHit& hit,
                                   juce::Point<int> press, bool inserted);

    void drag(const juce::MouseEvent& event) override { follow(event.getPosition(), event.mods); }
    void release(const juce::MouseEvent& event) override
    {
        follow(event.getPosition(), event.mods);
        finish(event.getPosition());
    }
    void cancel() override;

    // Whether the release would store the lane.
    bool hasChanged() const noexcept { return changed; }
    void follow(juce::Point<int> position, juce::ModifierKeys modifiers);
    // Ends the gesture, storing a changed lane.
    void finish(juce::Point<int> position);
    const Preview& preview() const noexcept { return state; }

private:
    bool grabbedPointExists() const noexcept
    {
        return state.pointIndex >= 0 && state.pointIndex < static_cast<int>(state.points.size());
    }

    Preview state;
    domain::AutomationCurve curve = domain::AutomationCurve::linear;
    bool enabled = true;
    juce::Point<int> pointStartPosition;
    juce::Point<int> pressPosition;
    bool changed = false;
};

} // namespace nolk::desktop
