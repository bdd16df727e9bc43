// What the settings dialog and its list contents draw: the dimmed window, the panel, the title
// and each page's headers, status lines and the VST progress bar.
#include "desktop/settings/SettingsModal.h"
#include "platform/UnicodeText.h"

#include "desktop/settings/SettingsFittedSpacedFont.h"
#include "desktop/settings/SettingsShortcutItems.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
using R = ui::ThemeColourRole;

// Letter case doesn't matter, but only the start of the text counts: "error: x" matches, "last
// error" doesn't.
bool startsWithError(const juce::String& text)
{
    return text.startsWithIgnoreCase("ERROR");
}

// An unknown mode gives an empty text, so nothing is drawn beside the sort button.
juce::String sortLabel(int mode)
{
    switch (mode)
    {
    case 0: return "RECENT";
    case 1: return "A-Z";
    case 2: return "Z-A";
    default: return {};
    }
}
} // namespace

void SettingsModal::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(R::appBackground).withMultipliedAlpha(0.82f));
    // With renderShownAlone set only the dimmed backdrop is drawn; the panel, the title and the
    // page's texts are left out.
    if (renderShownAlone)
        return;

    const auto panel = panelBounds();
    g.setColour(theme.colour(R::modalBackground));
    g.fillRoundedRectangle(panel.toFloat(), 8.0f);
    g.setColour(theme.colour(R::modalBorder));
    // Half a pixel in, so the one-pixel outline covers whole pixels along the panel's edge.
    g.drawRoundedRectangle(panel.toFloat().reduced(0.5f), 8.0f, 1.0f);

    auto title = titleArea;
    // Until resized has stored an area, the title falls back to the same 40 px strip at the top of
    // the panel, here in its full width.
    if (title.isEmpty())
    {
        const auto inner = panel.reduced(16);
        title = inner.withHeight(std::min(inner.getHeight(), 40));
    }
    g.setColour(theme.colour(R::primaryText));
    drawLeftSpacedText(g, "SETTINGS", title, monoFont(18.0f, juce::Font::bold), 1.0f);

    // Comes last, because the panel's fill would cover anything drawn before it.
    paintPageItems(g);
}

// The font is worked out for this one text and the width of its area, so it can't be shared
// between lines.
void SettingsModal::paintStatusText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                                    juce::Colour colour)
{
    g.setColour(colour);
    drawLeftSpacedText(g, text, area,
                       fittedSettingsSpacedFont(monoFont(10.5f, juce::Font::plain), text, area.getWidth(), 0.82f),
                       1.0f);
}

// Draws into the areas that resized stored for the current page, so the page must have been laid
// out first. The controls paint themselves; only headers, status lines and the progress bar are
// drawn here.
void SettingsModal::paintPageItems(juce::Graphics& g)
{
    const auto secondary = theme.colour(R::secondaryText);
    const auto accent = theme.colour(R::accent);
    // Left is the default; only the SHORTCUT header asks for right, as its column stands at the
    // right-hand side.
    auto header = [&](const char* text, juce::Rectangle<int> area,
                      SettingsHeaderTextAlign align = SettingsHeaderTextAlign::left) {
        drawSettingsSectionHeader(g, theme, text, area, align);
    };

    switch (currentPage)
    {
    case SettingsPage::project:
        header("RECENT PROJECTS", projectHeaderArea);
        g.setColour(secondary);
        drawRightSpacedText(g, sortLabel(projectSortMode), projectSortLabelArea, monoFont(10.5f, juce::Font::plain),
                            1.0f);
        break;
    case SettingsPage::audio:
        header("AUDIO", audioHeaderArea);
        paintStatusText(g, audioStatusText, audioStatusAreas[0], startsWithError(audioStatusText) ? accent : secondary);
        // The two latency lines use a fainter shade, which sets them below the device status above
        // them.
        paintStatusText(g, audioDriverLatencyText, audioStatusAreas[1], secondary.withMultipliedAlpha(0.82f));
        paintStatusText(g, audioProcessLatencyText, audioStatusAreas[2], secondary.withMultipliedAlpha(0.82f));
        break;
    case SettingsPage::stems:
        header("AI STEMS", stemsHeaderArea);
        // This page keeps a flag for errors, so the wording of its status text doesn't decide the
        // colour.
        paintStatusText(g, aiStemsStatusText, stemsStatusArea, aiStemsStatusIsError ? accent : secondary);
        break;
    case SettingsPage::midi:
        header("MIDI", midiHeaderArea);
        paintStatusText(g, midiInputStatusText, midiStatusArea,
                        startsWithError(midiInputStatusText) ? accent : secondary);
        header("MIDI MAPPINGS", midiMappingsHeaderArea);
        break;
    // Nothing to draw: the headers here are components inside the scrolled content and move along
    // with it.
    case SettingsPage::ui:
        break;
    case SettingsPage::vst:
        header("VST PLUGINS", vstHeaderArea);
        paintVstProgress(g);
        paintStatusText(g, platform::upperCaseText(vstScanStatusText), vstStatusArea, secondary);
        header("SCAN LOCATIONS", vstLocationsHeaderArea);
        header("SCANNED PLUGINS", vstPluginsHeaderArea);
        break;
    case SettingsPage::shortcuts:
        header("SHORTCUTS", shortcutsHeaderArea);
        header("FUNCTION", shortcutFunctionHeaderArea);
        header("SHORTCUT", shortcutKeyHeaderArea, SettingsHeaderTextAlign::right);
        break;
    case SettingsPage::diagnostics:
        header("DIAGNOSTICS", diagnosticsHeaderArea);
    {
        // The folders text holds two lines ("Logs: ", "Support: "): each gets its own line.
        auto lines = juce::StringArray::fromLines(diagnosticsText);
        // Blank lines go first, as they would otherwise take a share of the height.
        lines.removeEmptyStrings();
        auto area = diagnosticsTextArea;
        // Two lines in the 56 px area get 28 px each, and a single line gets it all. The minimum
        // of 1 px keeps the height above zero when there are more lines than pixels; lines past
        // the end get an empty area.
        const int lineHeight = lines.size() > 1 ? std::max(1, area.getHeight() / lines.size()) : area.getHeight();
        for (const auto& line : lines)
            paintStatusText(g, line, area.removeFromTop(std::min(lineHeight, area.getHeight())), secondary);
        break;
    }
    }
}

void SettingsModal::paintVstProgress(juce::Graphics& g)
{
    const auto area = vstProgressArea.toFloat();
    // Half a pixel in on each side, so that the one-pixel outline covers whole pixels. The sizes
    // stop at 0 when no room was left for the bar.
    const juce::Rectangle<float> track(area.getX() + 0.5f, area.getY() + 0.5f, std::max(area.getWidth() - 1.0f, 0.0f),
                                       std::max(area.getHeight() - 1.0f, 0.0f));
    g.setColour(theme.colour(R::inactiveControlBackground));
    g.fillRoundedRectangle(track, 4.0f);
    g.setColour(theme.colour(R::inactiveControlBorder));
    g.drawRoundedRectangle(track, 4.0f, 1.0f);

    // The bar keeps showing its progress when no scan is running, in a weaker accent.
    g.setColour(theme.colour(R::accent).withMultipliedAlpha(vstScanRunning ? 0.82f : 0.52f));
    // Starts 2.5 px inside the area, and settingsVstProgressFillWidth takes off 5 px in all, so a
    // full bar ends 2.5 px before the right edge too.
    g.fillRoundedRectangle({ area.getX() + 2.5f, area.getY() + 2.5f,
                             settingsVstProgressFillWidth(vstProgressArea.getWidth(), vstScanProgress),
                             std::max(area.getHeight() - 5.0f, 0.0f) },
                           3.0f);

    const auto found = juce::String(vstScanFoundCount) + " FOUND";
    g.setColour(theme.colour(R::secondaryText));
    drawRightSpacedText(g, found, vstFoundCountArea,
                        fittedSettingsSpacedFont(monoFont(10.5f, juce::Font::plain), found,
                                                 vstFoundCountArea.getWidth(), 0.82f),
                        1.0f);
}

void SettingsModal::Content::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(R::modalBackground));
}

// The flag says whether the text's font is fitted to the width. The two VST lists ask for it; the
// project and MIDI mapping lists draw at the fixed size.
SettingsModal::EmptyTextListContent::EmptyTextListContent(ui::ThemeSettings& themeSettings, juce::String emptyText,
                                                          bool fitsText)
    : theme(themeSettings), text(std::move(emptyText)), fitText(fitsText)
{
}

void SettingsModal::EmptyTextListContent::paint(juce::Graphics& g)
{
    // Filled in either case, since rows needn't cover the whole content: the project rows, for
    // one, leave 8 px between them.
    g.fillAll(theme.colour(R::modalBackground));
    if (!showsEmptyText)
        return;
    // The text is centred in the content, not in the viewport. That looks the same for an empty
    // list, whose content is made as high as the viewport.
    const auto area = getLocalBounds().reduced(10);
    auto font = monoFont(12.0f, juce::Font::bold);
    if (fitText)
        font = fittedSettingsSpacedFont(font, text, area.getWidth(), 0.82f);
    g.setColour(theme.colour(R::secondaryText));
    drawCentredSpacedText(g, text, area, font, 1.0f);
}

SettingsModal::ProjectListContent::ProjectListContent(ui::ThemeSettings& theme)
    : EmptyTextListContent(theme, "NO RECENT PROJECTS", false)
{
}

SettingsModal::MidiMappingListContent::MidiMappingListContent(ui::ThemeSettings& theme)
    : EmptyTextListContent(theme, "NO MIDI MAPPINGS", false)
{
}

SettingsModal::VstScanPathListContent::VstScanPathListContent(ui::ThemeSettings& theme)
    : EmptyTextListContent(theme, "DEFAULT PLUGIN LOCATIONS ONLY", true)
{
}

SettingsModal::VstScannedPluginListContent::VstScannedPluginListContent(ui::ThemeSettings& theme)
    : EmptyTextListContent(theme, "NO SCANNED PLUGINS", true)
{
}

void SettingsModal::ShortcutListContent::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(R::modalBackground));
    g.setColour(theme.colour(R::primaryText));
    // Areas and shortcut items share their index, so labelAreas must follow the order of
    // settingsShortcutItems and hold no more entries than it.
    for (std::size_t i = 0; i < labelAreas.size(); ++i)
    {
        const auto& area = labelAreas[i];
        // An empty area means that this label has no place yet, or no room.
        if (area.isEmpty())
            continue;
        const juce::String label(settingsShortcutItems[i].label);
        drawLeftSpacedText(g, label, area,
                           fittedSettingsSpacedFont(monoFont(12.0f, juce::Font::bold), label, area.getWidth(), 0.82f),
                           1.0f);
    }
    // The keys that cannot be changed: their text as a key button shows it, in the secondary
    // colour and without a button.
    for (std::size_t j = 0; j < settingsFixedShortcutItems.size(); ++j)
    {
        // The item, its label area and its key area belong together by index. An empty label area
        // skips the key text as well.
        const auto& labelArea = fixedLabelAreas[j];
        const auto& keyArea = fixedKeyAreas[j];
        if (labelArea.isEmpty())
            continue;
        const juce::String label(settingsFixedShortcutItems[j].label);
        const juce::String key(settingsFixedShortcutItems[j].keyText);
        // Set again on each turn, because the key text below leaves the secondary colour behind.
        g.setColour(theme.colour(R::primaryText));
        drawLeftSpacedText(g, label, labelArea,
                           fittedSettingsSpacedFont(monoFont(12.0f, juce::Font::bold), label, labelArea.getWidth(), 0.82f),
                           1.0f);
        const auto keyText = keyArea.reduced(6, 0);
        g.setColour(theme.colour(R::secondaryText));
        // The base size depends on the whole key area, 10.5 at 115 px and 12 from 116 px, while
        // the fitting uses the width without the 6 px on each side.
        drawCentredSpacedText(g, key, keyText,
                              fittedSettingsSpacedFont(monoFont(keyArea.getWidth() < 116 ? 10.5f : 12.0f, juce::Font::bold),
                                                       key, keyText.getWidth(), 0.82f),
                              1.0f);
    }
}

} // namespace nolk::desktop
