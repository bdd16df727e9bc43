#pragma once

// The project title the running application's header shows, read from a capture of its main
// window: the header's own title component is drawn in this process with a given text, at the
// place and size the header gives it, in the application's faces, and compared with the capture
// pixel for pixel.
#include "tests/desktop/ScreenshotColourProbes.h"

#include "platform/FontFallbackLookAndFeel.h"
#include "desktop/shell/DesktopHeader.h"
#include "desktop/shell/DesktopHeaderTitleComponent.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <map>
#include <utility>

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

    // Which faces draw the title: the application's, with its fallback for characters the UI
    // face lacks, or the UI face alone, which draws its box for them.
    enum class Faces
    {
        application,
        uiFaceAlone
    };

    // How many pixels of the title (or of `part` of it, in window coordinates) differ from the
    // title drawn with `projectTitle`.
    int differenceFrom(const juce::Image& shot, const juce::String& projectTitle, Faces faces = Faces::application,
                       juce::Rectangle<int> part = {}) const
    {
        const auto& drawn = this->drawn(projectTitle, faces);
        const auto compared = (part.isEmpty() ? area : part.getIntersection(area)) - area.getPosition();
        int differing = 0;
        for (int y = compared.getY(); y < compared.getBottom(); ++y)
            for (int x = compared.getX(); x < compared.getRight(); ++x)
                differing += near(drawn.getPixelAt(x, y), shot.getPixelAt(area.getX() + x, area.getY() + y), 24) ? 0 : 1;
        return differing;
    }

    // The whole title component's place in the window, and where its project title starts.
    juce::Rectangle<int> titleArea() const noexcept { return area; }
    int projectTitleStart() const
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        ui::ThemeSettings theme;
        desktop::DesktopHeaderTitleComponent title(theme);
        title.setVersionText(desktop::DesktopHeader::versionText);
        title.setSize(area.getWidth(), area.getHeight());
        return area.getX() + title.projectTitleArea().getX();
    }

    // Whether the capture shows that title (a few pixels of tolerance for anti-aliasing).
    bool shows(const juce::Image& shot, const juce::String& projectTitle) const
    {
        return differenceFrom(shot, projectTitle) <= 4;
    }

private:
    // The title as the header draws it with `projectTitle`, at its size; drawn once per text.
    const juce::Image& drawn(const juce::String& projectTitle, Faces faces) const
    {
        const auto key = std::make_pair(projectTitle, faces);
        if (const auto found = drawnTitles.find(key); found != drawnTitles.end())
            return found->second;
        const juce::ScopedJuceInitialiser_GUI gui;
        // Drawn glyphs are kept by their font's name, which a face with fallbacks shares with the
        // face alone: each drawing starts with none kept.
        juce::Typeface::clearTypefaceCache();
        platform::FontFallbackLookAndFeel applicationLook;
        if (faces == Faces::application)
            juce::LookAndFeel::setDefaultLookAndFeel(&applicationLook);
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
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        juce::Typeface::clearTypefaceCache();
        return drawnTitles.emplace(key, drawn).first->second;
    }

    juce::Rectangle<int> area;
    mutable std::map<std::pair<juce::String, Faces>, juce::Image> drawnTitles;
};

} // namespace nolk::test
