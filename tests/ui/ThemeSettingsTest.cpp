// The live theme: who is told of a change, and how it is kept in the settings.
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using nolk::ui::ThemeColourRole;
using nolk::ui::ThemeListener;
using nolk::ui::ThemePalette;
using nolk::ui::ThemePalettePreset;
using nolk::ui::ThemeSettings;

// Tests a theme object that holds one palette, tells registered listeners when it really changes,
// and moves it to and from a property set. Listeners write their number into a shared log, so its
// contents show who was called, how often and in which order. Saved data holds a version and the
// colours that differ from DARK, and loading starts from DARK and fills in what it can read.
// Listeners are registered by reference and taken off again before they go out of scope.
struct CallLog
{
    std::vector<int> calls;
};

class RecordingListener final : public ThemeListener
{
public:
    // Keeps a reference to the log, so the log has to be declared before the listener and outlive
    // it.
    RecordingListener(CallLog& logToUse, int nameToUse) : log(logToUse), name(nameToUse) {}

    void themeChanged() override
    {
        // Logged before the callback runs, so the entry is there even if the callback removes this
        // listener.
        log.calls.push_back(name);
        if (onChange)
            onChange();
    }

    // May stay empty, in which case a change is only logged.
    std::function<void()> onChange;

private:
    CallLog& log;
    int name;
};

TEST(ThemeSettingsTest, OnlyEffectiveChangesNotifyOncePerListener)
{
    ThemeSettings theme;
    CallLog log;
    RecordingListener first(log, 1), second(log, 2);
    theme.addListener(first);
    theme.addListener(second);
    // A second registration of the same listener has no effect; the log below shows one call for
    // it.
    theme.addListener(first);

    EXPECT_EQ(theme.palette(), ThemePalette::modernDefaults());
    // This and the next four calls leave the DARK palette as it is, the last because 103 is no
    // role, so none of them may notify.
    theme.setColour(ThemeColourRole::accent, theme.colour(ThemeColourRole::accent));
    theme.setPalettePreset(ThemePalettePreset::dark);
    theme.resetModernColours();
    theme.setPalette(ThemePalette::modernDefaults());
    theme.setColour(static_cast<ThemeColourRole>(103), juce::Colours::red);
    EXPECT_TRUE(log.calls.empty());

    theme.setPalettePreset(ThemePalettePreset::light);
    EXPECT_EQ(log.calls, (std::vector<int> { 1, 2 })) << "in the order of registration, each once";
    EXPECT_EQ(theme.colour(ThemeColourRole::appBackground).getARGB(), 0xFFEFF5F4u);

    log.calls.clear();
    theme.setColour(ThemeColourRole::accent, theme.colour(ThemeColourRole::accent).withAlpha((juce::uint8) 0x80));
    EXPECT_EQ(log.calls, (std::vector<int> { 1, 2 })) << "an alpha change is a change";

    log.calls.clear();
    theme.removeListener(first);
    // Removing a listener that is no longer registered does nothing.
    theme.removeListener(first);
    theme.resetModernColours();
    EXPECT_EQ(log.calls, (std::vector<int> { 2 }));
    theme.removeListener(second);
}

TEST(ThemeSettingsTest, ListenersChangingTheListDuringAPass)
{
    ThemeSettings theme;
    CallLog log;
    RecordingListener first(log, 1), second(log, 2), third(log, 3), late(log, 4);
    theme.addListener(first);
    theme.addListener(second);
    theme.addListener(third);

    // The second removes itself and the first, and adds a newcomer.
    second.onChange = [&] {
        // Taking out the running listener and an earlier one shifts the list during the pass; the
        // third must still get its call.
        theme.removeListener(second);
        theme.removeListener(first);
        theme.addListener(late);
    };
    theme.setPalettePreset(ThemePalettePreset::light);
    EXPECT_EQ(log.calls, (std::vector<int> { 1, 2, 3 })) << "the newcomer waits for the next pass";

    log.calls.clear();
    theme.setPalettePreset(ThemePalettePreset::dark2);
    EXPECT_EQ(log.calls, (std::vector<int> { 3, 4 }));

    // The first of a pass removes a later one: that one is not called.
    log.calls.clear();
    third.onChange = [&] { theme.removeListener(late); };
    theme.setPalettePreset(ThemePalettePreset::light2);
    EXPECT_EQ(log.calls, (std::vector<int> { 3 }));
    theme.removeListener(third);
}

TEST(ThemeSettingsTest, LoadingAcceptsOnlyTheCurrentVersionAndReadableColours)
{
    const struct
    {
        const char* name;
        const char* version; // null: no version key
        const char* accent;  // null: no accent key
        // 0xFF22D3C5 is the DARK accent, so it marks the rows whose saved colour isn't taken over.
        juce::uint32 expectedAccent;
    } cases[] = {
        { "version 2", "2", "FF123456", 0xFF22D3C5u },
        { "no version", nullptr, "FF123456", 0xFF22D3C5u },
        { "not a number", "one", "FF123456", 0xFF22D3C5u },
        { "six digits are opaque", "1", "123456", 0xFF123456u },
        { "eight digits keep their alpha", "1", "40123456", 0x40123456u },
        { "seven digits are ignored", "1", "1234567", 0xFF22D3C5u },
        { "no accent key", "1", nullptr, 0xFF22D3C5u },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::PropertySet properties;
        if (c.version != nullptr)
            properties.setValue("theme.paletteVersion", c.version);
        if (c.accent != nullptr)
            properties.setValue("theme.colour.accent", c.accent);
        // A key with an unknown role id must neither stop the load nor change the palette.
        properties.setValue("theme.colour.notARole", "FF000000");

        ThemeSettings theme;
        CallLog log;
        RecordingListener listener(log, 1);
        theme.addListener(listener);
        theme.loadFrom(properties);

        auto expected = ThemePalette::modernDefaults();
        expected.setColour(ThemeColourRole::accent, juce::Colour(c.expectedAccent));
        EXPECT_EQ(theme.palette(), expected);
        // Just the two rows with a readable new accent expect a call.
        EXPECT_EQ(log.calls.size(), expected == ThemePalette::modernDefaults() ? 0u : 1u);
        theme.removeListener(listener);
    }
}

TEST(ThemeSettingsTest, LoadingNotifiesOnceAndOnlyWhenThePaletteChanges)
{
    juce::PropertySet properties;
    properties.setValue("theme.paletteVersion", 1);
    properties.setValue("theme.colour.primaryText", "#FFFFFF");
    properties.setValue("theme.colour.border", "FF000000");

    ThemeSettings theme;
    CallLog log;
    RecordingListener listener(log, 1);
    theme.addListener(listener);
    theme.loadFrom(properties);
    theme.loadFrom(properties);
    // Two changed colours give one call together, and the second load, which changes nothing,
    // gives none.
    EXPECT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(theme.colour(ThemeColourRole::primaryText).getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(theme.colour(ThemeColourRole::border).getARGB(), 0xFF000000u);
    theme.removeListener(listener);
}

TEST(ThemeSettingsTest, SavingWritesTheVersionAndOnlyTheChangedRoles)
{
    juce::PropertySet properties;
    // A leftover from an earlier save: the accent is at its default now, so saving must delete
    // this key or the next load would bring black back.
    properties.setValue("theme.colour.accent", "FF000000");
    properties.setValue("unrelated.key", "kept");

    ThemeSettings theme;
    theme.saveTo(properties);
    EXPECT_EQ(properties.getAllProperties().getAllKeys(),
              juce::StringArray({ "unrelated.key", "theme.paletteVersion" }));
    EXPECT_EQ(properties.getValue("theme.paletteVersion"), "1");

    theme.setPalettePreset(ThemePalettePreset::light);
    theme.saveTo(properties);
    // The two are the unrelated key and the version.
    EXPECT_EQ(properties.getAllProperties().size(), 2 + 103) << "no LIGHT colour equals its DARK one";
    EXPECT_EQ(properties.getValue("theme.colour.appBackground"), "FFEFF5F4");
    EXPECT_EQ(properties.getValue("theme.colour.modifierButtonActiveText"), "FF008F84");

    theme.resetModernColours();
    theme.setColour(ThemeColourRole::modalBorder, juce::Colour(0x0F324047u));
    theme.saveTo(properties);
    // Going back to DARK drops 102 of the colour keys; modalBorder stays because its alpha is 0x0F
    // instead of 0xFF.
    EXPECT_EQ(properties.getAllProperties().size(), 3);
    EXPECT_EQ(properties.getValue("theme.colour.modalBorder"), "0F324047");
}

TEST(ThemeSettingsTest, SavedPalettesReadBackExactly)
{
    for (const auto preset : { ThemePalettePreset::dark, ThemePalettePreset::light, ThemePalettePreset::dark2,
                               ThemePalettePreset::light2 })
    {
        ThemeSettings saved;
        saved.setPalettePreset(preset);
        // Fully transparent, yet its red, green and blue must survive the save.
        saved.setColour(ThemeColourRole::panelBackground, juce::Colour(0x00ABCDEFu));
        saved.setColour(ThemeColourRole::meterActive, juce::Colour(0x0F000000u));
        juce::PropertySet properties;
        saved.saveTo(properties);

        ThemeSettings loaded;
        // The new object starts at DARK, so roles left out of the saved data already have their
        // right colour.
        loaded.loadFrom(properties);
        EXPECT_EQ(loaded.palette(), saved.palette());
    }
}

} // namespace
