#pragma once

// The project title the running application's header shows, read from a capture of its main
// window: the header's own title component is drawn in this process with a given text, at the
// place and size the header gives it, and compared with the capture pixel for pixel.
#include "tests/desktop/ScreenshotColourProbes.h"

#include "desktop/shell/DesktopHeader.h"
#include "desktop/shell/DesktopHeaderTitleComponent.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <map>

namespace nolk::test
{

class ApplicationHeaderTitle
{
public:
    // `content`: the controller's area in the window.
    explicit ApplicationHeaderTitle(juce::Rectangle<int> content)
    {
        const auto metrics = ui::calculateDesktopWorkspaceLayoutMetrics(content.withZeroOrigin(), 0.5f, false);
        auto local = metrics.header.withZeroOrigin().reduced(24, 0);
        local.removeFromLeft(std::min(86, local.getWidth()));
        area = local.withWidth(desktop::DesktopHeader::titleWidthFor(local.getWidth()))
               + metrics.header.getPosition() + content.getPosition();
    }

    // How many pixels of the title differ from the title drawn with `projectTitle`.
    int differenceFrom(const juce::Image& shot, const juce::String& projectTitle) const
    {
        const auto& drawn = this->drawn(projectTitle);
        int differing = 0;
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                differing += near(drawn.getPixelAt(x, y), shot.getPixelAt(area.getX() + x, area.getY() + y), 24) ? 0 : 1;
        return differing;
    }

    // Whether the capture shows that title (a few pixels of tolerance for anti-aliasing).
    bool shows(const juce::Image& shot, const juce::String& projectTitle) const
    {
        return differenceFrom(shot, projectTitle) <= 4;
    }

private:
    // The title as the header draws it with `projectTitle`, at its size; drawn once per text.
    const juce::Image& drawn(const juce::String& projectTitle) const
    {
        if (const auto found = drawnTitles.find(projectTitle); found != drawnTitles.end())
            return found->second;
        const juce::ScopedJuceInitialiser_GUI gui;
        ui::ThemeSettings theme;
        desktop::DesktopHeaderTitleComponent expected(theme);
        expected.setVersionText(desktop::DesktopHeader::versionText);
        expected.setProjectTitle(projectTitle);
        expected.setSize(area.getWidth(), area.getHeight());
        // The header's band and bottom line under the title, which paints no background of its own.
        juce::Image drawn(juce::Image::RGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics g(drawn);
            g.fillAll(theme.colour(ui::ThemeColourRole::headerBackground));
            g.setColour(theme.colour(ui::ThemeColourRole::headerBorder));
            g.fillRect(0, area.getHeight() - 1, area.getWidth(), 1);
            expected.paintEntireComponent(g, true);
        }
        return drawnTitles.emplace(projectTitle, drawn).first->second;
    }

    juce::Rectangle<int> area;
    mutable std::map<juce::String, juce::Image> drawnTitles;
};

} // namespace nolk::test
