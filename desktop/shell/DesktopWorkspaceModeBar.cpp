/*
 * Builds the bar's buttons, places them, and turns clicks into view state plus a callback. A click
 * goes through choosePage or a toggle method, which first calls the matching setter and then
 * reports; the owner calls the setters directly, so its writes are not echoed back. Layout has two
 * stages: setLayoutRectangles and setPageButtonsVisible only store values, and layoutButtons
 * applies them or computes a row of its own. The lower-workspace toggle has a second path, where a
 * secondary click opens a menu whose choice comes back through selectToggleMenuItem.
 */
#include "desktop/shell/DesktopWorkspaceModeBar.h"

#include "desktop/settings/SettingsFittedSpacedFont.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/NavIcon.h"
#include "ui/drawing/SpacedText.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

using Role = ui::ThemeColourRole;

namespace
{
// Indexed by the value of FooterUtilityIcon, so the order here must match the enum.
constexpr std::array<const char*, 4> utilityLabels { "KEYBOARD", "METRONOME", "HISTORY", "MIDI" };

// The common look of page and utility buttons: a hover plate when not active, the icon
// above the label.
void paintFooterButton(juce::Graphics& g, ui::ThemeSettings& theme, juce::Button& button, bool active,
                       bool highlighted, bool down, const std::function<void(juce::Rectangle<float>, juce::Colour)>& icon)
{
    const auto width = button.getWidth();
    const auto height = button.getHeight();
    if (! active && (highlighted || down))
    {
        g.setColour(theme.colour(Role::navigationItemBackground)
                        .interpolatedWith(theme.colour(Role::accent), down ? 0.14f : 0.07f));
        g.fillRoundedRectangle(button.getLocalBounds().toFloat().reduced(3.0f, 4.0f), 6.0f);
    }
    const auto iconColour = theme.colour(active ? Role::navigationSelectedIcon : Role::navigationInactiveIcon);
    const auto textColour = theme.colour(active ? Role::navigationSelectedText : Role::navigationInactiveText);
    // A button 61 wide gets a 20-pixel icon and 8.2 text, one 62 wide a 22-pixel icon and 9.0
    // text.
    const auto narrow = width < 62;
    const auto size = narrow ? 20.0f : 22.0f;
    // The icon is centred, then raised by 5 to make room for the label. At height 60 a 22-pixel
    // icon spans 14 to 36, ending just where the label box begins.
    const juce::Rectangle<float> iconSquare { (static_cast<float>(width) - size) / 2.0f,
                                              (static_cast<float>(height) - size) / 2.0f - 5.0f, size, size };
    icon(iconSquare, iconColour);
    // Set only after the icon is drawn, because the icon callback shares this Graphics and may
    // leave its own colour in it.
    g.setColour(textColour);
    const juce::Rectangle<int> labelBox { 1, 36, std::max(0, width - 2), std::max(0, height - 36) };
    // A narrow window's buttons shrink their label rather than cut it ("METRONOME").
    const auto font = fittedSettingsSpacedFont(monoFont(narrow ? 8.2f : 9.0f, juce::Font::bold), button.getButtonText(),
                                               labelBox.getWidth(), 0.75f);
    drawCentredSpacedText(g, button.getButtonText(), labelBox, font, 1.0f);
}

// Decides in layoutButtons whether the owner's page rectangles replace the computed row.
bool isUsable(juce::Rectangle<int> r)
{
    return r.getWidth() > 0 && r.getHeight() > 0;
}
} // namespace

// --- Page buttons -----------------------------------------------------------------------------

DesktopWorkspaceModeBar::FooterNavButton::FooterNavButton(ui::ThemeSettings& themeSettings, Page page)
    : juce::Button(pages[static_cast<std::size_t>(page)].title), theme(themeSettings), buttonPage(page)
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // The theme is kept by reference and must outlive the button, whose destructor unregisters
    // from it.
    theme.addListener(*this);
}

DesktopWorkspaceModeBar::FooterNavButton::~FooterNavButton()
{
    theme.removeListener(*this);
}

void DesktopWorkspaceModeBar::FooterNavButton::setSelected(bool shouldBeSelected)
{
    // markSelectedPage calls this on each page button, so the early return limits repainting to
    // the buttons whose mark really changes.
    if (selected == shouldBeSelected)
        return;
    selected = shouldBeSelected;
    repaint();
}

void DesktopWorkspaceModeBar::FooterNavButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    paintFooterButton(g, theme, *this, selected, highlighted, down,
                      [&](juce::Rectangle<float> area, juce::Colour colour) { drawNavIcon(g, buttonPage, area, colour); });
}

// --- Utility buttons --------------------------------------------------------------------------

DesktopWorkspaceModeBar::FooterUtilityButton::FooterUtilityButton(ui::ThemeSettings& themeSettings,
                                                                  FooterUtilityIcon iconKind,
                                                                  const juce::String& label)
    : juce::Button(label), theme(themeSettings), icon(iconKind)
{
    setTitle(label);
    setDescription(label);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    theme.addListener(*this);
}

DesktopWorkspaceModeBar::FooterUtilityButton::~FooterUtilityButton()
{
    theme.removeListener(*this);
}

void DesktopWorkspaceModeBar::FooterUtilityButton::setActive(bool shouldBeActive)
{
    if (active == shouldBeActive)
        return;
    active = shouldBeActive;
    repaint();
}

void DesktopWorkspaceModeBar::FooterUtilityButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    paintFooterButton(g, theme, *this, active, highlighted, down,
                      [&](juce::Rectangle<float> area, juce::Colour colour) { drawIcon(g, icon, area, colour); });
}

// Positions are mostly fractions of the given square, so the drawing follows the icon size, while
// stroke widths stay fixed in pixels. A new enum value draws nothing until it gets a case here.
void DesktopWorkspaceModeBar::FooterUtilityButton::drawIcon(juce::Graphics& g, FooterUtilityIcon iconKind,
                                                            juce::Rectangle<float> area, juce::Colour colour)
{
    g.setColour(colour);
    switch (iconKind)
    {
    // The keyboard has no drawing of its own; it shares the navigation icon of the PIANO page.
    case FooterUtilityIcon::keyboard:
        drawNavIcon(g, Page::PIANO, area, colour);
        return;
    case FooterUtilityIcon::metronome:
    {
        const auto b = area.reduced(2.0f);
        const auto c = b.getCentre();
        g.drawEllipse(b, 1.35f);
        g.fillEllipse(juce::Rectangle<float>(4.4f, 4.4f).withCentre(c));
        g.drawLine(c.x, c.y, c.x, b.getY() + 3.0f, 1.35f);
        g.drawLine(c.x, c.y, b.getRight() - 3.0f, c.y, 1.35f);
        // The base line lies one pixel below the dial yet still inside the icon square, since the
        // dial was inset by 2. It runs from 20% to 80% of the dial's width.
        const auto baseY = b.getBottom() + 1.0f;
        g.drawLine(b.getX() + 0.2f * b.getWidth(), baseY, b.getRight() - 0.2f * b.getWidth(), baseY, 1.2f);
        return;
    }
    case FooterUtilityIcon::history:
    {
        const auto b = area.reduced(2.2f);
        const auto c = b.getCentre();
        g.drawEllipse(b, 1.35f);
        g.drawLine(c.x, c.y, c.x, b.getY() + 0.28f * b.getHeight(), 1.35f);
        g.drawLine(c.x, c.y, b.getX() + 0.3f * b.getWidth(), c.y, 1.35f);
        // An open hook on the upper left of the dial: a short run to the left, then a stroke up
        // and back to the right. It is stroked rather than filled, so the path is not closed.
        juce::Path arrow;
        arrow.startNewSubPath(b.getX() + 0.22f * b.getWidth(), b.getY() + 0.38f * b.getHeight());
        arrow.lineTo(b.getX() + 0.08f * b.getWidth(), b.getY() + 0.38f * b.getHeight());
        arrow.lineTo(b.getX() + 0.15f * b.getWidth(), b.getY() + 0.24f * b.getHeight());
        g.strokePath(arrow, juce::PathStrokeType(1.45f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return;
    }
    case FooterUtilityIcon::midi:
    {
        const auto b = area.reduced(2.0f);
        const auto c = b.getCentre();
        g.drawEllipse(b, 1.4f);
        // The floor keeps the dots visible at small sizes: a 22-pixel icon has an 18-pixel dial,
        // and 12% of that is 2.16, so 2.2 is used.
        const auto pin = std::max(0.12f * b.getWidth(), 2.2f);
        const auto r = 0.22f * b.getWidth();
        const auto s = 0.2f * b.getHeight();
        for (const auto centre : { juce::Point<float>(c.x - r, c.y - s), juce::Point<float>(c.x + r, c.y - s),
                                   juce::Point<float>(c.x - 0.72f * r, c.y + s), juce::Point<float>(c.x, c.y + 1.32f * s),
                                   juce::Point<float>(c.x + 0.72f * r, c.y + s) })
            g.fillEllipse(juce::Rectangle<float>(pin, pin).withCentre(centre));
        // This is the height of the two upper dots as well, as they sit 0.2 of the dial's height
        // above its middle. The line therefore runs through both and beyond them.
        const auto lineY = b.getY() + 0.3f * b.getHeight();
        g.drawLine(c.x - 1.55f * r, lineY, c.x + 1.55f * r, lineY, 1.1f);
        return;
    }
    }
}

// --- Lower-workspace toggle -------------------------------------------------------------------

DesktopWorkspaceModeBar::LowerWorkspaceToggleButton::LowerWorkspaceToggleButton(ui::ThemeSettings& themeSettings)
    : juce::Button("Lower Workspace"), theme(themeSettings)
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // Matches the initial workspaceHidden of false.
    setTooltip("Hide lower workspace");
    theme.addListener(*this);
}

DesktopWorkspaceModeBar::LowerWorkspaceToggleButton::~LowerWorkspaceToggleButton()
{
    theme.removeListener(*this);
}

void DesktopWorkspaceModeBar::LowerWorkspaceToggleButton::setWorkspaceHidden(bool hidden)
{
    // The tooltip is written before the early return, so it is refreshed even when the flag stays
    // the same. Only a changed flag turns the chevron and repaints.
    setTooltip(hidden ? "Show lower workspace" : "Hide lower workspace");
    if (workspaceHidden == hidden)
        return;
    workspaceHidden = hidden;
    repaint();
}

void DesktopWorkspaceModeBar::LowerWorkspaceToggleButton::mouseDown(const juce::MouseEvent& event)
{
    // A secondary press must not arm the primary click.
    if (! event.mods.isPopupMenu())
        juce::Button::mouseDown(event);
}

void DesktopWorkspaceModeBar::LowerWorkspaceToggleButton::mouseUp(const juce::MouseEvent& event)
{
    // mouseDown kept the secondary press from the base class, so its release must stay away from
    // it too. It goes to onSecondaryClick alone, and the primary click still arrives through
    // onClick.
    if (event.mods.isPopupMenu())
    {
        if (onSecondaryClick)
            onSecondaryClick(event);
        return;
    }
    juce::Button::mouseUp(event);
}

void DesktopWorkspaceModeBar::LowerWorkspaceToggleButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    // Inset by half a pixel so that the one-pixel outline, which is centred on the edge, stays
    // inside the component.
    const auto bounds = getLocalBounds().toFloat().reduced(0.5f);
    const auto accent = theme.colour(Role::accent);
    auto fill = theme.colour(Role::navigationItemBackground);
    if (highlighted)
        fill = fill.interpolatedWith(accent, 0.1f);
    // The two tints add up: a button both hovered and pressed ends with about 26% accent, since 1
    // - 0.9 * 0.82 is 0.262.
    if (down)
        fill = fill.interpolatedWith(accent, 0.18f);
    g.setColour(fill);
    g.fillRoundedRectangle(bounds, 5.0f);
    g.setColour(theme.colour(Role::border).interpolatedWith(accent, 0.24f));
    g.drawRoundedRectangle(bounds, 5.0f, 1.0f);

    const auto box = getLocalBounds().toFloat().withSizeKeepingCentre(15.0f, 13.0f);
    const auto x0 = box.getX();
    const auto y0 = box.getY();
    juce::Path chevron;
    // The chevron points up while the workspace is hidden, and down while it is shown. Both shapes
    // fill the same 15 by 13 box, so the mark does not shift when it flips.
    if (workspaceHidden)
    {
        chevron.startNewSubPath(x0, y0 + 13.0f);
        chevron.lineTo(x0 + 7.5f, y0);
        chevron.lineTo(x0 + 15.0f, y0 + 13.0f);
    }
    else
    {
        chevron.startNewSubPath(x0, y0);
        chevron.lineTo(x0 + 7.5f, y0 + 13.0f);
        chevron.lineTo(x0 + 15.0f, y0);
    }
    g.setColour(accent);
    g.strokePath(chevron, juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// --- Bar --------------------------------------------------------------------------------------

DesktopWorkspaceModeBar::DesktopWorkspaceModeBar(ui::ThemeSettings& themeSettings,
                                                 std::function<void(Page)> onPageSelected,
                                                 std::function<void()> onToggleLowerWorkspace,
                                                 std::function<void(bool)> onKeyboardToggled,
                                                 std::function<void(bool)> onMetronomeToggled,
                                                 std::function<void()> onHistory,
                                                 std::function<void(bool)> onMidiToggled)
    : theme(themeSettings),
      pageSelected(std::move(onPageSelected)),
      toggleButton(themeSettings),
      toggleLowerWorkspace(std::move(onToggleLowerWorkspace)),
      keyboardToggled(std::move(onKeyboardToggled)),
      metronomeToggled(std::move(onMetronomeToggled)),
      history(std::move(onHistory)),
      midiToggled(std::move(onMidiToggled))
{
    setName("modeBar");
    theme.addListener(*this);
    for (std::size_t i = 0; i < utilityButtons.size(); ++i)
    {
        // The loop index doubles as the enum value, and utilityButton() later looks buttons up by
        // that value, so the array has to stay in enum order.
        utilityButtons[i] =
            std::make_unique<FooterUtilityButton>(theme, static_cast<FooterUtilityIcon>(i), utilityLabels[i]);
        addAndMakeVisible(*utilityButtons[i]);
    }
    for (std::size_t i = 0; i < pages.size(); ++i)
    {
        // pageButton() indexes this array by Page value, and FooterNavButton reads its title from
        // pages in the same way. Both rely on the pages table being in the order of the enum
        // values.
        pageButtons[i] = std::make_unique<FooterNavButton>(theme, pages[i].page);
        addAndMakeVisible(*pageButtons[i]);
        pageButtons[i]->onClick = [this, page = pages[i].page] { choosePage(page); };
    }
    utilityButton(FooterUtilityIcon::keyboard).onClick = [this] { toggleKeyboard(); };
    utilityButton(FooterUtilityIcon::metronome).onClick = [this] { toggleMetronome(); };
    utilityButton(FooterUtilityIcon::history).onClick = [this] {
        if (history)
            history();
    };
    utilityButton(FooterUtilityIcon::midi).onClick = [this] { toggleMidi(); };
    // The click only asks for the change. The chevron turns when the owner answers with
    // setLowerWorkspaceHidden.
    toggleButton.onClick = [this] {
        if (toggleLowerWorkspace)
            toggleLowerWorkspace();
    };
    toggleButton.onSecondaryClick = [this](const juce::MouseEvent&) { showToggleContextMenu(); };
    addAndMakeVisible(toggleButton);
    // Must come after the loops, because marking the selection dereferences each page button. It
    // also reports PADS through pageSelected before the constructor returns, so that callback must
    // not rely on the owner already holding the finished bar.
    choosePage(Page::PADS);
}

DesktopWorkspaceModeBar::~DesktopWorkspaceModeBar()
{
    theme.removeListener(*this);
}

void DesktopWorkspaceModeBar::markSelectedPage()
{
    for (auto& button : pageButtons)
        button->setSelected(static_cast<int>(button->page()) == selected);
}

// Selects before reporting, so a callback that reads selectedPage() sees the new page, and one
// that calls setSelectedPage can overrule it without causing another report. Choosing the current
// page again still reports it.
void DesktopWorkspaceModeBar::choosePage(Page page)
{
    setSelectedPage(page);
    if (pageSelected)
        pageSelected(page);
}

void DesktopWorkspaceModeBar::setSelectedPage(Page page)
{
    selected = static_cast<int>(page);
    markSelectedPage();
}

// The state and the button change first, then the callback receives the new value. If the owner
// can't follow the request, it can call setKeyboardState(false) from inside the callback, as the
// setter reports nothing. The metronome and MIDI toggles work the same way.
void DesktopWorkspaceModeBar::toggleKeyboard()
{
    setKeyboardState(! keyboardOn);
    if (keyboardToggled)
        keyboardToggled(keyboardOn);
}

void DesktopWorkspaceModeBar::toggleMetronome()
{
    setMetronomeState(! metronomeOn);
    if (metronomeToggled)
        metronomeToggled(metronomeOn);
}

void DesktopWorkspaceModeBar::toggleMidi()
{
    setMidiState(! midiOn);
    if (midiToggled)
        midiToggled(midiOn);
}

void DesktopWorkspaceModeBar::setKeyboardState(bool on)
{
    // The flag and the button's active look are written together here, so they can't drift apart;
    // changes should go through this setter rather than the field.
    keyboardOn = on;
    utilityButton(FooterUtilityIcon::keyboard).setActive(on);
}

void DesktopWorkspaceModeBar::setMetronomeState(bool on)
{
    metronomeOn = on;
    utilityButton(FooterUtilityIcon::metronome).setActive(on);
}

void DesktopWorkspaceModeBar::setMidiState(bool on)
{
    midiOn = on;
    utilityButton(FooterUtilityIcon::midi).setActive(on);
}

void DesktopWorkspaceModeBar::setPageButtonsVisible(bool visible)
{
    // Takes effect at the next layoutButtons(), which sets both visibility and bounds.
    pageButtonsVisible = visible;
}

void DesktopWorkspaceModeBar::setLayoutRectangles(const std::array<juce::Rectangle<int>, 8>& pageBounds,
                                                  const std::array<juce::Rectangle<int>, 4>& utilityBounds,
                                                  juce::Rectangle<int> toggleBounds)
{
    // Only stored: the owner has to call layoutButtons(), or cause a resize, before the buttons
    // move.
    pageRects = pageBounds;
    utilityRects = utilityBounds;
    toggleRect = toggleBounds;
}

// Places the buttons either from the owner's rectangles or, failing those, in a single row:
// utilities on the left, pages in the middle, the toggle on the right.
void DesktopWorkspaceModeBar::layoutButtons()
{
    for (auto& button : pageButtons)
        button->setVisible(pageButtonsVisible);

    // One empty page rectangle is enough to reject the whole set, even while the page buttons are
    // hidden. The utility and toggle rectangles are not tested and are applied as they are.
    if (std::all_of(pageRects.begin(), pageRects.end(), isUsable))
    {
        for (std::size_t i = 0; i < utilityButtons.size(); ++i)
            utilityButtons[i]->setBounds(utilityRects[i]);
        for (std::size_t i = 0; i < pageButtons.size(); ++i)
            pageButtons[i]->setBounds(pageButtonsVisible ? pageRects[i] : juce::Rectangle<int>());
        toggleButton.setBounds(toggleRect);
        return;
    }

    // The computed row keeps 12 pixels free at each side. A bar 1224 wide has a row of 1200 ending
    // at 1212, utilities 100 wide, and x at 424 after the four of them and their three gaps of 4.
    const auto rowWidth = std::max(getWidth() - 24, 0);
    const auto rowHeight = std::max(getHeight() - 12, 0);
    const auto rowRight = 12 + rowWidth;
    const auto utilityWidth = rowWidth / 12;
    auto x = 12;
    for (std::size_t i = 0; i < utilityButtons.size(); ++i)
    {
        if (i > 0)
            x = std::min(x + 4, rowRight);
        // Limiting both x and the width to rowRight keeps widths from going negative on a very
        // narrow bar.
        const auto width = std::min(utilityWidth, rowRight - x);
        utilityButtons[i]->setBounds(x, 6, width, rowHeight);
        x += width;
    }

    // The toggle keeps its size of 34 and is centred in a slot of up to 36 at the right end. In
    // the 1224 example the slot starts at 1176 and the toggle at 1177.
    const auto slot = std::min(rowRight - x, 36);
    const auto slotX = rowRight - slot;
    toggleButton.setBounds(slotX + (slot - 34) / 2, (getHeight() - 34) / 2, 34, 34);

    // Eight pixels separate the pages from the toggle's slot. In the example 744 pixels remain, or
    // 93 per page. When the division is not exact, up to 7 pixels stay unused before that gap.
    const auto pageArea = std::max(0, slotX - 8 - x);
    const auto pageWidth = pageArea / 8;
    for (auto& button : pageButtons)
    {
        if (! pageButtonsVisible)
        {
            button->setBounds({});
            continue;
        }
        // Eight equal shares always fit the area.
        button->setBounds(x, 6, pageWidth, rowHeight);
        x += pageWidth;
    }
}

namespace
{
// The workspace toggle's context menu item ids.
enum WorkspaceToggleMenuItem : int
{
    // These ids tie the rows made in toggleMenuItems to the branches of selectToggleMenuItem.
    toggleWorkspaceItem = 1,
    detachOrAttachWorkspaceItem = 2,
};
} // namespace

std::vector<ui::DropdownMenuItem> DesktopWorkspaceModeBar::toggleMenuItems() const
{
    auto item = [](int id, const char* text) {
        ui::DropdownMenuItem row;
        row.id = id;
        row.text = text;
        return row;
    };
    // The second row keeps one id in both states; only its text follows workspaceDetached. The
    // rows are built afresh for each opening, so the text matches the state at that moment.
    return { item(toggleWorkspaceItem, "TOGGLE"),
             item(detachOrAttachWorkspaceItem, workspaceDetached ? "ATTACH" : "DETACH") };
}

void DesktopWorkspaceModeBar::showToggleContextMenu()
{
    // Without an overlay, either never set or since deleted and cleared by the SafePointer, a
    // secondary click acts like a primary one.
    if (menuOverlay == nullptr)
    {
        if (toggleLowerWorkspace)
            toggleLowerWorkspace();
        return;
    }
    ui::DropdownPlacementOptions placement;
    placement.verticalPlacement = ui::DropdownPlacementOptions::aboveUnlessOnlyBelowFits;
    placement.horizontalAlignment = ui::DropdownPlacementOptions::rightEdgesAligned;
    placement.fixedWidth = 150;
    placement.minWidth = 150;
    placement.maxWidth = 280;
    placement.gap = 6;
    placement.cornerRadius = 6.0f;
    placement.density = ui::DropdownMenuDensity::regular;
    // The handler captures this bar, so the bar must still exist when the overlay calls it with
    // the chosen id.
    menuOverlay->showMenu(
        toggleButton, toggleMenuItems(), [this](int id) { selectToggleMenuItem(id); }, placement);
}

void DesktopWorkspaceModeBar::selectToggleMenuItem(int id)
{
    if (id == toggleWorkspaceItem)
    {
        // onToggleFromMenu replaces the ordinary toggle callback when set; the two never run for
        // the same choice.
        if (onToggleFromMenu)
            onToggleFromMenu();
        else if (toggleLowerWorkspace)
            toggleLowerWorkspace();
    }
    else if (id == detachOrAttachWorkspaceItem)
    {
        // Bound by reference to avoid copying the callback. An empty callback makes the choice do
        // nothing, and workspaceDetached itself changes only through setWorkspaceDetached.
        auto& action = workspaceDetached ? onAttach : onDetach;
        if (action)
            action();
    }
}

void DesktopWorkspaceModeBar::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(Role::desktopTransportFooterBackground));
    g.setColour(theme.colour(Role::desktopTransportFooterBorder));
    // A one-pixel border along the top edge; the buttons are child components and paint over this
    // background.
    g.fillRect(0, 0, getWidth(), 1);
}

} // namespace nolk::desktop
