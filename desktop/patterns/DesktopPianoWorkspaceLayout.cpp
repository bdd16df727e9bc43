// The PIANO page's layout, the velocity lane's toggle, painting and the playhead.
#include "desktop/patterns/DesktopPianoWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/patterns/ViewPlayheads.h"
#include "desktop/workspace/PadsLeftColumnLayout.h"
#include "sequencer/Pattern.h"
#include "sequencer/realtime/PatternMetrics.h"
#include "ui/layout/DesktopPadsWorkspaceLayoutMetrics.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

// The left column, the toolbar, the roll and the details take their places from one set of
// metrics, so their edges line up.
void DesktopPianoWorkspace::resized()
{
    const auto local = getLocalBounds();
    // Margins of 14 at the sides and 12 above and below: a page of 1000 by 700 leaves 972 by 676.
    // Very small pages give 0 rather than a negative size.
    const juce::Rectangle<int> area { 14, 12, std::max(local.getWidth() - 28, 0), std::max(local.getHeight() - 24, 0) };
    const auto metrics = ui::calculateDesktopPadsWorkspaceLayoutMetrics(area, false);
    layoutPadsLeftColumn(padsHost, padsWorkspace, local);
    const juce::Rectangle<int> selectorRow { metrics.padColumn.getX(), metrics.padTopBar.getY(),
                                             metrics.padColumn.getWidth(), metrics.padTopBar.getHeight() };
    const auto middle = metrics.detailsColumn;
    toolbar.setBounds(middle.getX() + 2, selectorRow.getY(), std::max(0, middle.getWidth() - 4),
                      std::max(0, selectorRow.getHeight()));
    layoutPianoRoll(middle, selectorRow);
    patternDetails.layout(metrics.sideColumn);
}

// The lane is served first, from the bottom, and the roll gets the rest. With 500 pixels available
// the lane takes 132 at top + 368, 8 go to the gap and the roll is 360 high; with 100 the lane
// takes them all and the roll's height is 0.
void DesktopPianoWorkspace::layoutPianoRoll(juce::Rectangle<int> m, juce::Rectangle<int> s)
{
    const int x = m.getX() + 2;
    const int w = std::max(0, m.getWidth() - 4);
    const int top = s.getY() + s.getHeight() + 10;
    int available = std::max(0, m.getY() + std::max(0, m.getHeight()) - top - 10);
    if (velocityLaneVisible)
    {
        const int laneHeight = std::min(available, 132);
        available -= laneHeight;
        lane.setBounds(x, top + available, w, laneHeight);
        lane.setVisible(true);
        available -= std::min(available, 8);
    }
    else
    {
        lane.setVisible(false);
        lane.setBounds({});
    }
    roll.setBounds(x, top, w, available);

    const int rw = roll.getWidth();
    const int rh = roll.getHeight();
    // The toggle is centred in a 26-pixel square in the roll's lower right corner. In a roll 300
    // wide it starts at 300 - 26 + 13 - 11 = 276 and ends at 298.
    const int cw = std::min(rw, 26);
    const int ch = std::min(rh, 26);
    const int r = std::min({ cw, ch, 22 });
    toggle.setBounds(roll.getX() + rw - cw + cw / 2 - r / 2, roll.getY() + rh - ch + ch / 2 - r / 2, r, r);
    // The toggle lies over the roll, which would otherwise be able to cover it; false leaves the
    // window order and focus alone.
    toggle.toFront(false);
    alignVelocityLane();
}

void DesktopPianoWorkspace::toggleVelocityLane()
{
    velocityLaneVisible = !velocityLaneVisible;
    if (toggle.laneShown != velocityLaneVisible)
    {
        toggle.laneShown = velocityLaneVisible;
        toggle.repaint();
    }
    // The page's own size has not changed, so JUCE would not call this by itself.
    resized();
    repaint();
}

void DesktopPianoWorkspace::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(ui::ThemeColourRole::desktopLowerWorkspaceBackground));
    patternDetails.paint(g);
}

void DesktopPianoWorkspace::refreshPianoPlayhead()
{
    const auto* pattern = editedPattern();
    const auto length = pattern != nullptr ? sequencer::patternMetrics(*pattern).lengthTicks : 0;
    // The length must be above 0 before a tick is wrapped into it. Any failed condition falls
    // through to the last line, which takes the playhead off the roll.
    if (uiActive && engine != nullptr && length > 0)
    {
        const auto tick = patternPlayheadTickExactForView(session, *engine, editedPatternId,
                                                          juce::Time::getMillisecondCounterHiRes() / 1000.0);
        if (tick.has_value())
        {
            roll.setPlayheadTickExact(wrapPlayheadTick(*tick, length));
            return;
        }
    }
    roll.setPlayheadTickExact(std::nullopt);
}

} // namespace nolk::desktop
