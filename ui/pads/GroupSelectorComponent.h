#pragma once

#include "domain/GroupId.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

namespace nolk::domain
{
class GroupModel;
}

namespace nolk::ui
{

class ThemeSettings;

// The row of group tabs above the pad grid: one button per group in project order. A click
// selects the group in the session; the row follows the session's selection and model, marks
// the group under a pad copy-drag and tells which group lies under a point.
class GroupSelectorComponent : public juce::Component,
                               private runtime::ProjectSession::Listener,
                               private ThemeListener
{
public:
    enum class Style : int
    {
        rounded = 0,
        tabs = 1,
    };

    class GroupButton : public juce::Button
    {
    public:
        GroupButton(ThemeSettings& theme, const domain::GroupModel& group);

        void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

        ThemeSettings& theme;
        domain::GroupId groupId;
        Style style = Style::rounded;
        bool selected = false;
        bool copyDragHovered = false;

    private:
        void paintTab(juce::Graphics& g, bool highlighted, bool down);
        void paintRounded(juce::Graphics& g, bool highlighted, bool down);
    };

    GroupSelectorComponent(ThemeSettings& theme, runtime::ProjectSession& session, Style style);
    ~GroupSelectorComponent() override;

    // Drops every button and builds one per group again.
    void rebuild();
    // Sets the selection marks from the session, touching only the buttons whose mark changes.
    void refresh();
    // Whether the buttons stand for the groups as they are (count, order, ids and tab labels).
    bool groupButtonsMatchProject() const;

    void setInteractionEnabled(bool enabled);
    bool isInteractionEnabled() const noexcept { return interactionEnabled; }
    void setCopyDragHoveredGroup(std::optional<domain::GroupId> group);
    std::optional<domain::GroupId> getCopyDragHoveredGroup() const noexcept { return copyDragHoveredGroup; }
    // The group of the first enabled button containing the point (selector coordinates); none
    // while interaction is disabled.
    std::optional<domain::GroupId> groupIdAtPosition(juce::Point<int> position) const;

    const std::vector<std::unique_ptr<GroupButton>>& buttons() const noexcept { return groupButtons; }

    void resized() override;

private:
    void projectSelectionChanged(runtime::ProjectSession&) override;
    void projectModelChanged(runtime::ProjectSession&) override;
    void themeChanged() override;

    ThemeSettings& theme;
    runtime::ProjectSession& session;
    Style style;
    std::vector<std::unique_ptr<GroupButton>> groupButtons;
    std::optional<domain::GroupId> copyDragHoveredGroup;
    bool interactionEnabled = true;
};

// The tab letter of a group name: the seventh character of "GROUP x..." (letter case ignored),
// else the first character, in upper case.
juce::String groupTabLabel(const juce::String& name);

} // namespace nolk::ui
