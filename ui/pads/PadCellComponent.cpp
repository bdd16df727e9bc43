/*
 * Turns the states set on a pad cell into a picture and passes the cell's mouse events on through
 * callbacks. The setters store a value and ask for a repaint; paintButton later reads the stored
 * values together, so the order of the setter calls does not change the final picture. It paints
 * from the back forward: fill, outlines, slot label, name, then a mark for a missing sample or a
 * dash. A non-empty label override stands in for both texts and lets a cell without a pad show
 * text.
 */
#include "ui/pads/PadCellComponent.h"

#include "domain/PadTrackModel.h"
#include "ui/drawing/FittedLine.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/MonoFontShorthands.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::ui
{

namespace
{

// Pads on the left only: 7 becomes "07", while 12 stays as it is.
juce::String twoDigits(int number)
{
    return juce::String(number).paddedLeft('0', 2);
}

// Moves all four sides in and stops at zero size: a body 3 px wide with an inset of 2 gets width
// 0, not -1.
juce::Rectangle<float> insetBody(juce::Rectangle<float> body, float inset)
{
    return { body.getX() + inset, body.getY() + inset, std::max(body.getWidth() - 2.0f * inset, 0.0f),
             std::max(body.getHeight() - 2.0f * inset, 0.0f) };
}

} // namespace

PadCellDisplayDensity padCellDisplayDensityForSize(int cellWidth) noexcept
{
    if (cellWidth >= 64)
        return PadCellDisplayDensity::full;
    if (cellWidth < 50)
        return PadCellDisplayDensity::minimal;
    return PadCellDisplayDensity::reduced;
}

PadCellComponent::PadCellComponent(ThemeSettings& themeToUse) : juce::Button("Pad"), theme(themeToUse)
{
    setButtonText("Pad");
    // The destructor undoes this registration through the same reference, so the theme must
    // outlive the cell.
    theme.addListener(*this);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

PadCellComponent::~PadCellComponent()
{
    theme.removeListener(*this);
}

void PadCellComponent::setPad(const domain::PadTrackModel* newPad)
{
    // There is no equality check as in the other setters: the same pointer can stand for a pad
    // whose name or state has changed in place, and both title and picture must follow.
    pad = newPad;
    updateTitle();
    repaint();
}

void PadCellComponent::updateTitle()
{
    // An empty pad reads as "Empty" even while sampleMissing is set; the flag only decides between
    // the other two texts.
    if (pad != nullptr)
        setTitle("Pad " + twoDigits(pad->padIndex()) + ", " + juce::String(pad->name()) + ", "
                 + (pad->state() == domain::PadSourceKind::empty ? "Empty"
                    : sampleMissing                              ? "Sample missing"
                                                                 : "Loaded"));
}

void PadCellComponent::setSelected(bool newSelected)
{
    if (selected == newSelected)
        return;
    selected = newSelected;
    setDescription(selected ? "Selected" : "");
    repaint();
}

namespace
{

// Stores the value and tells the setter whether a repaint is due. Value is deduced from both
// arguments, so they must have exactly the same type.
template <typename Value>
bool storeIfChanged(Value& stored, Value value)
{
    if (stored == value)
        return false;
    stored = std::move(value);
    return true;
}

} // namespace

void PadCellComponent::setCopyDragSource(bool value)
{
    if (storeIfChanged(copyDragSource, value))
        repaint();
}

void PadCellComponent::setCopyDragHoveredTarget(bool value)
{
    if (storeIfChanged(copyDragHoveredTarget, value))
        repaint();
}

void PadCellComponent::setFileDropTarget(bool value)
{
    if (storeIfChanged(fileDropTarget, value))
        repaint();
}

void PadCellComponent::setPlaybackActive(bool value)
{
    if (storeIfChanged(playbackActive, value))
        repaint();
}

void PadCellComponent::setPrimaryLabelDimmed(bool value)
{
    if (storeIfChanged(primaryLabelDimmed, value))
        repaint();
}

void PadCellComponent::setDisplayDensity(PadCellDisplayDensity value)
{
    if (storeIfChanged(displayDensity, value))
        repaint();
}

void PadCellComponent::setSampleMissing(bool value)
{
    // The title names the missing state, so it is rebuilt along with the picture.
    if (!storeIfChanged(sampleMissing, value))
        return;
    updateTitle();
    repaint();
}

void PadCellComponent::setPrimaryLabelOverride(juce::String value)
{
    if (storeIfChanged(primaryLabelOverride, std::move(value)))
        repaint();
}

void PadCellComponent::mouseDown(const juce::MouseEvent& event)
{
    // The base class updates the button's pressed state first, so the callback already sees the
    // new state.
    juce::Button::mouseDown(event);
    if (onMouseDown)
        onMouseDown(event);
}

void PadCellComponent::mouseDrag(const juce::MouseEvent& event)
{
    juce::Button::mouseDrag(event);
    if (onMouseDrag)
        onMouseDrag(event);
}

void PadCellComponent::mouseUp(const juce::MouseEvent& event)
{
    // The base class fires the click from here, so click handlers have run by the time onMouseUp
    // is called.
    juce::Button::mouseUp(event);
    if (onMouseUp)
        onMouseUp(event);
}

void PadCellComponent::themeChanged()
{
    repaint();
}

// Blends the tints one after another, so each later one weakens those before it. An unselected pad
// that is hovered and playing moves 8 percent towards the pad accent, then 14 percent of the
// remaining way to the general accent. A selected pad shows no hover tint and a weaker playback
// tint, as its background already differs.
juce::Colour PadCellComponent::fillColour(bool highlighted, bool down) const
{
    using Role = ThemeColourRole;
    auto fill = theme.colour(selected ? Role::padSelectedBackground : Role::padBackground);
    const auto accentOfPad = theme.colour(Role::desktopPadSelectedAccent);
    const auto accent = theme.colour(Role::accent);
    if (highlighted && ! selected)
        fill = fill.interpolatedWith(accentOfPad, 0.08f);
    if (down)
        fill = fill.interpolatedWith(accentOfPad, 0.14f);
    if (copyDragSource)
        fill = fill.interpolatedWith(accentOfPad, 0.18f);
    if (playbackActive)
        fill = fill.interpolatedWith(accent, selected ? 0.10f : 0.14f);
    if (copyDragHoveredTarget || fileDropTarget)
        fill = fill.interpolatedWith(accent, 0.16f);
    return fill;
}

const FittedLine& PadCellComponent::fittedName(const juce::String& name, const juce::Font& font, int width) const
{
    auto& cache = fittedNameCache;
    // Only the height of the font is compared, which is enough while the caller varies nothing
    // else about it. The initial width of -1 cannot match the caller's width, which is at least 0,
    // so the first call measures. The returned reference points into the cache and changes with
    // the next miss.
    if (cache.name != name || cache.fontHeight != font.getHeight() || cache.width != width)
        cache = { name, font.getHeight(), width, fitLine(font, name, width, 1.0f) };
    return cache.line;
}

void PadCellComponent::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    using Role = ThemeColourRole;
    const auto bounds = getLocalBounds().toFloat();
    // The body lies half a pixel inside the bounds, so a 1 px stroke centred on its edge is not
    // clipped.
    const juce::Rectangle<float> body { bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                        std::max(bounds.getWidth() - 1.0f, 0.0f),
                                        std::max(bounds.getHeight() - 1.0f, 0.0f) };
    g.setColour(fillColour(highlighted, down));
    g.fillRoundedRectangle(body, 6.0f);

    auto outline = theme.colour(selected ? Role::desktopPadSelectedAccent : Role::padBorder);
    // An override hides the missing state, because the cell then shows a note, chord or similar
    // label instead of its sample.
    const auto missing = sampleMissing && primaryLabelOverride.isEmpty();
    if (missing)
        outline = theme.colour(Role::transportRecordArmedText);
    // Assigned last, so a drop target shows the accent even on a pad whose sample is missing.
    if (copyDragHoveredTarget || fileDropTarget)
        outline = theme.colour(Role::accent);
    g.setColour(outline);
    g.drawRoundedRectangle(body, 6.0f, selected ? 1.5f : 1.0f);

    // Relies on the colour set for the outline, which is the accent whenever fileDropTarget is
    // true.
    if (fileDropTarget)
        g.drawRoundedRectangle(insetBody(body, 2.5f), 5.0f, 1.5f);

    if (playbackActive)
    {
        g.setColour(theme.colour(Role::accent).withAlpha(selected ? 0.34f : 0.26f));
        g.drawRoundedRectangle(insetBody(body, 2.0f), 5.0f, 1.4f);
    }

    // Past this point a null pad implies an override, which is why padIndex can be read below
    // without another check.
    if (pad == nullptr && primaryLabelOverride.isEmpty())
        return;

    const auto minimal = displayDensity == PadCellDisplayDensity::minimal;
    const auto inset = minimal ? 6 : 8;
    const auto local = getLocalBounds();
    const juce::Rectangle<int> textArea { inset, inset, std::max(local.getWidth() - 2 * inset, 0),
                                          std::max(local.getHeight() - 2 * inset, 0) };

    const auto hasOverride = primaryLabelOverride.isNotEmpty();
    // Dimming outranks selection here and in the name colour below.
    g.setColour(theme.colour(primaryLabelDimmed ? Role::desktopPadEmptyText
                             : selected         ? Role::padSelectedIndexText
                                                : Role::desktopPadSourceText));
    const auto indexText = hasOverride ? primaryLabelOverride : twoDigits(pad->padIndex());
    const auto indexRow = textArea.withHeight(std::min(textArea.getHeight(), 16));
    const auto indexFont = monoFont(minimal ? 10.0f : 11.0f, juce::Font::bold);
    drawLeftSpacedText(g, indexText, indexRow, indexFont, 1.0f);

    const auto emptyPad = pad != nullptr && pad->state() == domain::PadSourceKind::empty;
    g.setColour(theme.colour(primaryLabelDimmed   ? Role::desktopPadEmptyText
                             : selected           ? Role::padSelectedText
                             : emptyPad || missing ? Role::desktopPadEmptyText
                                                   : Role::desktopWorkspacePrimaryText));
    const auto nameText = hasOverride ? primaryLabelOverride : juce::String(pad != nullptr ? pad->name() : "");
    // Fitted, so pads stay apart in small cells; below the index row where centring it in the
    // whole area would draw it over the index.
    const auto& name = fittedName(nameText,
                                  monoFont(displayDensity == PadCellDisplayDensity::full ? 14.0f : 12.0f, juce::Font::bold),
                                  textArea.getWidth());
    // Capitals fill about seven tenths of a line, centred in it.
    const auto inkHalf = [](const juce::Font& font) { return font.getHeight() * 0.35f; };
    // Compares where the letters themselves would meet, not the line boxes. In a minimal cell of
    // 40 by 40 the index row spans 6 to 22 and its letters end at 14 + 3.5 = 17.5; a 12 px name
    // centred at 20 would start at 15.8, so it moves to the area from 22 down. In a full cell of
    // 64 by 64 the values are 19.85 and 27.1, and the name stays centred.
    const auto indexInkBottom = static_cast<float>(indexRow.getCentreY()) + inkHalf(indexFont);
    const auto nameInkTop = static_cast<float>(textArea.getCentreY()) - inkHalf(name.font);
    const auto nameArea = nameInkTop < indexInkBottom + 1.0f ? textArea.withTop(indexRow.getBottom()) : textArea;
    drawCentredSpacedText(g, name.text, nameArea, name.font, 1.0f);

    const auto halfHeight = local.getHeight() / 2;
    if (missing)
    {
        // Every density says it: a cell too small for the mark row takes the index row's right.
        g.setColour(theme.colour(Role::transportRecordArmedText));
        // The full-size box ends 2 px above the bottom edge: at a height of 64 it starts at 44 and
        // is 18 high.
        const auto markBox = displayDensity == PadCellDisplayDensity::full
                                 ? juce::Rectangle<int> { 4, halfHeight + 12, std::max(local.getWidth() - 8, 0),
                                                          std::max(local.getHeight() - halfHeight - 14, 0) }
                                 : textArea.withHeight(std::min(textArea.getHeight(), 16));
        const auto font = monoFont(displayDensity == PadCellDisplayDensity::full ? 9.5f : 8.0f, juce::Font::bold);
        if (displayDensity == PadCellDisplayDensity::full)
            drawCentredSpacedName(g, "MISSING", markBox, font, 0.5f);
        else
            drawRightSpacedText(g, "!", markBox, font, 0.0f);
        // The missing mark takes the place of the dash below.
        return;
    }
    if (displayDensity != PadCellDisplayDensity::full)
        return;
    g.setColour(theme.colour(selected ? Role::padSelectedIndexText : Role::desktopPadEmptyText));
    const juce::Rectangle<int> markBox { 8, halfHeight + 18, std::max(local.getWidth() - 16, 0),
                                         std::max(local.getHeight() - halfHeight - 18, 0) };
    drawCentredSpacedText(g, "-", markBox, monoFont(12.0f, juce::Font::plain), 1.0f);
}

} // namespace nolk::ui
