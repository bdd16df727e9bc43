// One refresh of the BROWSER page's list on a folder of 5,000 audio files with a two-word search
// and two tag filters: listing, sorting, filtering and rebuilding the rows (milliseconds).
#include "desktop/browser/DesktopBrowserWorkspace.h"
#include "domain/ProjectModel.h"
#include "runtime/ProjectSession.h"
#include "tests/desktop/browser/DesktopBrowserWorkspaceTestAccess.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <memory>

using namespace nolk;

namespace
{

constexpr int fileCount = 5000;
// The first 500 files alternate between the two tags, 250 each. Every fifth file is a "Kick Hard",
// 1,000 in all; 100 of those are tagged, 50 with KICK and 50 with BASS.
constexpr int taggedFiles = 500;
constexpr const char* kinds[] = { "Kick Hard", "Kick Soft", "Snare Tight", "Bass Long", "Hat Open" };

void BM_RefreshBrowserEntriesOfALargeFolder(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    // createTempFile only picks an unused name and creates nothing, so the path is free to become
    // a folder.
    const auto folder = juce::File::createTempFile("browser-bench");
    folder.createDirectory();
    std::vector<desktop::DesktopBrowserAudioTagAssignment> assignments;
    for (int i = 0; i < fileCount; ++i)
    {
        // File 7 becomes "Snare Tight 0007.wav". The files stay empty, as only their names and
        // paths are set up here.
        const auto file = folder.getChildFile(juce::String(kinds[i % 5]) + " " + juce::String(i).paddedLeft('0', 4)
                                              + ".wav");
        file.create();
        if (i < taggedFiles)
            assignments.push_back({ file.getFullPathName(), { i % 2 == 0 ? "KICK" : "BASS" } });
    }

    ui::ThemeSettings theme;
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    auto page = std::make_unique<desktop::DesktopBrowserWorkspace>(theme, session);
    page->setBounds(0, 0, 1280, 330);
    using Access = desktop::DesktopBrowserWorkspaceTestAccess;
    // With false the editor sends no text-change message for this edit.
    Access::searchEditor(*page).setText("kick hard", false);
    Access::setTagFilters(*page, { "KICK", "BASS" }, assignments);
    Access::setCurrentFolder(*page, folder);

    for (auto _ : state)
    {
        page->refreshEntries();
        benchmark::DoNotOptimize(page->entries().size());
    }
    state.counters["rows"] = static_cast<double>(page->entries().size());
    // The page goes before its folder is deleted, so it never shows a folder that is gone. The row
    // count has to be read before this.
    page.reset();
    folder.deleteRecursively();
}

} // namespace

BENCHMARK(BM_RefreshBrowserEntriesOfALargeFolder)->Unit(benchmark::kMillisecond);
