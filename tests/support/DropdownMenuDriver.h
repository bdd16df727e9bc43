#pragma once

// The dropdown menu overlay's open menu as the tests that build real components in process see
// it: its rows by their titles (the items' texts), and a row chosen with the test's own input,
// the peer's (PeerInput) or the X server's.
#include "tests/support/InProcessGuiTest.h"

#include "ui/menu/DropdownMenuOverlay.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace nolk::test
{

class DropdownMenuDriver
{
public:
    explicit DropdownMenuDriver(ui::DropdownMenuOverlay& menuOverlay) : overlay(menuOverlay) {}

    // The open menu's rows, top to bottom; none while no menu shows.
    std::vector<juce::Component*> rows() const
    {
        std::vector<juce::Component*> found;
        if (auto* menu = overlay.activeMenuComponent(); menu != nullptr && menu->isShowing())
            for (auto* child : menu->getChildren())
                found.push_back(child);
        return found;
    }

    std::vector<juce::String> rowTitles() const
    {
        std::vector<juce::String> titles;
        for (const auto* row : rows())
            titles.push_back(row->getTitle());
        return titles;
    }

    // The row titled `title`, else the first whose title starts with it.
    juce::Component* row(const juce::String& title) const
    {
        juce::Component* starting = nullptr;
        for (auto* candidate : rows())
        {
            if (candidate->getTitle() == title)
                return candidate;
            if (starting == nullptr && candidate->getTitle().startsWith(title))
                starting = candidate;
        }
        return starting;
    }

    // `open` (a click on the menu's button), given again up to three times while no such row has
    // shown (a loaded machine may drop a click), then `click` on the row, and the menu gone.
    ::testing::AssertionResult choose(const std::function<void()>& open, const juce::String& title,
                                      const std::function<void(juce::Component&)>& click) const
    {
        using namespace std::chrono_literals;
        juce::Component* found = nullptr;
        for (int attempt = 0; attempt < 3 && found == nullptr; ++attempt)
        {
            open();
            InProcessGuiTest::pumpUntil([&] { return (found = row(title)) != nullptr; }, 20s);
        }
        if (found == nullptr)
            return ::testing::AssertionFailure() << "no menu row " << title;
        click(*found);
        if (!InProcessGuiTest::pumpUntil([&] { return !overlay.isMenuOpen(); }))
            return ::testing::AssertionFailure() << "the menu stayed open after " << title;
        return ::testing::AssertionSuccess();
    }

    // The same with the window's peer input.
    ::testing::AssertionResult choose(PeerInput& input, const juce::Component& opener, const juce::String& title) const
    {
        return choose([&] { input.click(opener); }, title, [&](juce::Component& found) { input.click(found); });
    }

private:
    ui::DropdownMenuOverlay& overlay;
};

} // namespace nolk::test
