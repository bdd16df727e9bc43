// One paint of each plug-in chooser over 1,000 offered plug-ins with a query typed, and one
// rebuild of the VST page's plug-in list with 1,000 scanned plug-ins (milliseconds).
#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "desktop/settings/DesktopInsertEffectChooserModal.h"
#include "desktop/settings/DesktopInstrumentPluginChooserModal.h"
#include "desktop/settings/SettingsModal.h"
#include "domain/ProjectModel.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <string>
#include <vector>

using namespace nolk;

namespace
{

// Every third plug-in, from number 0 to 999, gets the first maker: 334 of 1,000. The number in the
// identifier keeps each entry distinct.
std::vector<desktop::ExternalPluginChoice> offeredPlugins(int count)
{
    std::vector<desktop::ExternalPluginChoice> choices;
    for (int i = 0; i < count; ++i)
    {
        desktop::ExternalPluginChoice choice;
        choice.state.name = "Plugin " + std::to_string(i);
        choice.state.formatName = "VST3";
        choice.state.identifier = "VST3-Plugin " + std::to_string(i);
        choice.state.manufacturerName = i % 3 == 0 ? "Orbit Audio" : "Nolk Labs";
        choices.push_back(choice);
    }
    return choices;
}

constexpr int offered = 1000;
// Matches a third of the plug-ins (their maker) and no built-in effect.
constexpr const char* query = "orbit";

void BM_PaintInsertEffectChooser(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    desktop::DesktopInsertEffectChooserModal chooser { theme, session };
    const auto plugins = offeredPlugins(offered);
    // The lambda returns the list by value, so each call copies all 1,000 entries. A call made
    // during a paint therefore counts towards the measured time.
    chooser.pluginChoicesProvider = [&plugins] { return plugins; };
    chooser.setBounds(0, 0, 1280, 720);
    chooser.open(runtime::MixerInsertTarget::master(), "MASTER");
    // Both sections are opened by hand so that the paint has their rows to deal with, not just the
    // headers.
    chooser.internalSection.expanded = true;
    chooser.vstSection.expanded = true;
    chooser.searchField.setText(query, false);
    juce::Image image(juce::Image::ARGB, 1280, 720, true);
    for (auto _ : state)
    {
        // A new Graphics for each pass starts with fresh colour, font and clip state, while the
        // image is reused so that its allocation is not timed. Calling paint directly draws the
        // chooser itself but none of its child components.
        juce::Graphics g(image);
        chooser.paint(g);
    }
    // Without this check a query that matched nothing would pass as a very fast paint.
    if (chooser.pluginRowChoices.empty())
        state.SkipWithError("no plug-in row shown");
}
BENCHMARK(BM_PaintInsertEffectChooser)->Unit(benchmark::kMillisecond);

// Times the same query and image size as the insert chooser, but this modal takes no session and
// is opened for an instrument track. Provider, bounds and query are set up before the loop, so
// only the paint is measured.
void BM_PaintInstrumentPluginChooser(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    desktop::DesktopInstrumentPluginChooserModal chooser { theme };
    const auto plugins = offeredPlugins(offered);
    chooser.pluginChoicesProvider = [&plugins] { return plugins; };
    chooser.setBounds(0, 0, 1280, 720);
    chooser.openForInstrumentTrack(1, "SELECT INSTRUMENT");
    chooser.searchField.setText(query, false);
    juce::Image image(juce::Image::ARGB, 1280, 720, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        chooser.paint(g);
    }
    if (chooser.rowChoices.empty())
        state.SkipWithError("no row shown");
}
BENCHMARK(BM_PaintInstrumentPluginChooser)->Unit(benchmark::kMillisecond);

void BM_RebuildVstPagePluginList(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    juce::ApplicationProperties properties;
    juce::PropertiesFile::Options options;
    options.applicationName = "Nolk Studio Bench";
    options.filenameSuffix = "settings";
    // A full path as the folder name replaces the platform's usual settings folder, so the bench
    // keeps its settings file in the temporary folder. The parameters are set before the
    // coordinator and the dialog receive the properties.
    options.folderName = juce::File::getSpecialLocation(juce::File::tempDirectory)
                             .getChildFile("nolk-choosers-bench").getFullPathName();
    properties.setStorageParameters(options);
    juce::AudioDeviceManager deviceManager;
    audio::SafeAudioDeviceCoordinator coordinator(properties, deviceManager);
    desktop::SettingsModal dialog(theme, properties, coordinator, {}, {});
    dialog.setBounds(0, 0, 1280, 720);
    dialog.setPage(desktop::SettingsPage::vst);
    std::vector<desktop::SettingsVstPluginListItem> items;
    // The items are built once, outside the timing; the flag at the end is true for the 500 even
    // ones.
    for (int i = 0; i < offered; ++i)
        items.push_back({ "VST3-Plugin " + juce::String(i), "Plugin " + juce::String(i),
                          "Nolk Labs / Fx / Plugin " + juce::String(i) + ".vst3", "VST3", i % 2 == 0 });
    for (auto _ : state)
        dialog.setVstScannedPlugins(items);
    // The same list was handed over on every pass, so exactly 1,000 rows also shows that a rebuild
    // replaces the old rows instead of adding to them.
    if (dialog.vstScannedPluginRows.size() != items.size())
        state.SkipWithError("rows missing");
}
BENCHMARK(BM_RebuildVstPagePluginList)->Unit(benchmark::kMillisecond);

} // namespace
