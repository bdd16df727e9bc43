#pragma once

// The editing fixture with the shared menu overlay over its window and a log of the project
// undo steps the area opens ("begin <name>", "finish", "cancel").
#include "tests/desktop/timeline/TimelineEditingFixture.h"

#include "ui/menu/DropdownMenuComponent.h"
#include "ui/menu/DropdownMenuOverlay.h"

#include <string>
#include <vector>

namespace nolk::test
{

class TimelineTrackListFixture : public TimelineEditingFixture
{
protected:
    void SetUp() override
    {
        TimelineEditingFixture::SetUp();
        overlay.setBounds(window->getLocalBounds());
        window->addChildComponent(overlay);
        area->setMenuOverlay(&overlay);
        area->onBeginProjectUndoGesture = [this](const juce::String& name) {
            projectLog.push_back("begin " + name.toStdString());
        };
        area->onFinishProjectUndoGesture = [this] { projectLog.push_back("finish"); };
        area->onCancelProjectUndoGesture = [this] { projectLog.push_back("cancel"); };
    }

    void TearDown() override
    {
        overlay.closeMenu();
        window->removeChildComponent(&overlay);
        TimelineEditingFixture::TearDown();
    }

    // The finished steps' names.
    std::vector<std::string> finishedSteps() const
    {
        std::vector<std::string> names;
        std::string open;
        for (const auto& entry : projectLog)
        {
            if (entry.rfind("begin ", 0) == 0)
                open = entry.substr(6);
            else if (entry == "finish")
                names.push_back(open);
        }
        return names;
    }

    // The sidebar rectangle of row i (x 0, its top, the list width, its height).
    juce::Rectangle<int> sidebarRow(std::size_t index) const
    {
        const auto rect = rowRect(index);
        return { 0, rect.getY(), area->getTrackListWidth(), rect.getHeight() };
    }

    // Every shown menu panel of the overlay (the list and, when open, the submenu).
    std::vector<ui::DropdownMenuComponent*> menuPanels()
    {
        std::vector<ui::DropdownMenuComponent*> panels;
        for (int i = 0; i < overlay.getNumChildComponents(); ++i)
            if (auto* panel = dynamic_cast<ui::DropdownMenuComponent*>(overlay.getChildComponent(i));
                panel != nullptr && panel->isVisible())
                panels.push_back(panel);
        return panels;
    }

    std::vector<std::string> menuTexts()
    {
        std::vector<std::string> texts;
        if (auto* menu = overlay.activeMenuComponent())
            for (int i = 0; i < menu->getNumChildComponents(); ++i)
                texts.push_back(menu->getChildComponent(i)->getTitle().toStdString());
        return texts;
    }

    // The centre of the item in window coordinates, found in any shown panel.
    std::optional<juce::Point<float>> itemCentre(int id)
    {
        for (auto* panel : menuPanels())
            if (const auto bounds = panel->itemBounds(id))
                return window->getLocalArea(panel, *bounds).getCentre().toFloat();
        return std::nullopt;
    }

    bool chooseItem(int id)
    {
        const auto centre = itemCentre(id);
        if (!centre)
            return false;
        input->move(*centre);
        input->click(*centre);
        return true;
    }

    ui::DropdownMenuOverlay overlay { theme };
    std::vector<std::string> projectLog;
};

} // namespace nolk::test
