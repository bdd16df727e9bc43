#pragma once

// The controller's problem card in the real application's window: the one report of what went
// wrong (and of where a render went), a card over the dimmed window with OK.
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/ScreenshotColourProbes.h"

#include "desktop/settings/DesktopExternalPluginProblemOverlay.h"

namespace nolk::test
{

class ApplicationProblemCard
{
public:
    explicit ApplicationProblemCard(const ApplicationUnderTest& application) : app(application)
    {
        const auto local = app.content().withZeroOrigin();
        card = desktop::DesktopExternalPluginProblemOverlay::cardBounds(local) + app.content().getPosition();
        ok = desktop::DesktopExternalPluginProblemOverlay::okBounds(local) + app.content().getPosition();
    }

    // The card's left margin, left of its texts, is its own fill from top to bottom.
    bool showsIn(const juce::Image& shot) const
    {
        const juce::Rectangle<int> margin { card.getX() + 8, card.getY() + 12, 12, card.getHeight() - 24 };
        return countNear(shot, margin, role(ui::ThemeColourRole::modalBackground), 2)
               == margin.getWidth() * margin.getHeight();
    }
    bool shows() const { return showsIn(app.capture()); }

    // OK, clicked again while the card stays (a loaded machine may miss a click).
    bool dismiss() const { return app.clickUntil(ok.getCentre(), [&] { return !shows(); }); }

    juce::Rectangle<int> card;
    juce::Rectangle<int> ok;

private:
    const ApplicationUnderTest& app;
};

} // namespace nolk::test
