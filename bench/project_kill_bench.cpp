// Campaigns of saves killed with SIGKILL at random moments, as a crash or a force-quit stops
// them: each save runs in a child process that the parent kills after a random delay, and
// after each kill the package is opened as the application opens it. Without rename-exchange
// (forced through the file-system seam, as on vfat, exFAT and network shares) every tenth
// kill falls between the two renames of the swap. Not a timing benchmark: the counters are
// the figures.
//
//   build/bench/nolk_project_kill_bench --benchmark_counters_tabular=true
//
// kills          saves started;      killedMidSave  of them killed before they finished
// leftStaging    saves after which a new ".saving-" folder lay beside the package, before the open
// lost           opens that failed;  lostBetween    of them after a kill between the renames
// corrupt        opens that gave neither the old nor the new version, or lacked an asset file
// leftovers, leftoverMiB   staging and backup folders beside the package after the last open

#include "project/ProjectLibraryService.h"
#include "tests/project/KilledSaveCampaign.h"
#include "tests/support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>

namespace
{
using namespace nolk::project;
using namespace nolk::project::test;

constexpr int assetCount = 24;
constexpr std::size_t assetBytes = 64 * 1024;
constexpr unsigned seed = 34;

ProjectLibraryService libraryWith(const nolk::test::TemporaryFolder& folder, std::shared_ptr<const PackageFileSystem> files)
{
    ProjectLibraryOptions options;
    options.libraryDirectory = folder.file("library");
    options.operationsDirectory = folder.file("operations");
    options.fileSystem = std::move(files);
    return ProjectLibraryService(options);
}

// The mean time of a whole save in a child process, forks included.
std::chrono::microseconds meanSaveTime(const VersionedPackage& package, const ProjectLibraryService& library)
{
    constexpr int runs = 5;
    const auto start = std::chrono::steady_clock::now();

    for (int run = 0; run < runs; ++run)
        runInChildProcess([&] { package.save(library, 0); });

    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) / runs;
}

void BM_KilledSaves(benchmark::State& state)
{
    const bool exchangeSupported = state.range(0) != 0;
    const int kills = static_cast<int>(state.range(1));

    for (auto _ : state)
    {
        const nolk::test::TemporaryFolder folder;
        const VersionedPackage package(folder.file("library"), folder.file("operations/session-1"), assetCount, assetBytes);
        auto files = std::make_shared<ScriptedFileSystem>();
        files->exchangeSupported = exchangeSupported;
        const auto library = libraryWith(folder, files);

        if (! package.createFirstVersion(library))
        {
            state.SkipWithError("the first save failed");
            return;
        }

        std::mt19937 random(seed);
        std::uniform_int_distribution<long long> delay(0, meanSaveTime(package, library).count() * 11 / 10);
        int onDisk = 0;
        int killedMidSave = 0, leftStaging = 0, lost = 0, lostBetween = 0, betweenRenames = 0, corrupt = 0;

        for (int number = 1; number <= kills; ++number)
        {
            const bool betweenTheRenames = ! exchangeSupported && number % 10 == 0;
            betweenRenames += betweenTheRenames ? 1 : 0;
            const auto target = package.target();
            const auto stagingBefore = leftoverFoldersBeside(target).staging;
            const auto end = runInChildProcess(
                [&] {
                    if (betweenTheRenames)
                        files->atStep = [target](const ScriptedFileSystem::Step& step) {
                            if (isSecondRenameOfSwap(step, target))
                                killAtStep(step.number)(step);
                        };
                    package.save(library, number);
                },
                betweenTheRenames ? std::nullopt : std::optional(std::chrono::microseconds(delay(random))));

            killedMidSave += end == ChildEnd::killed ? 1 : 0;
            leftStaging += leftoverFoldersBeside(target).staging > stagingBefore ? 1 : 0;
            const auto opened = package.open(library);

            if (! opened.loaded)
            {
                ++lost;
                lostBetween += betweenTheRenames ? 1 : 0;
            }
            else if (! opened.assetsIntact || (opened.version != onDisk && opened.version != number))
                ++corrupt;
            else
                onDisk = opened.version;
        }

        const auto leftovers = leftoverFoldersBeside(package.target());
        state.counters["kills"] = kills;
        state.counters["killedMidSave"] = killedMidSave;
        state.counters["leftStaging"] = leftStaging;
        state.counters["betweenRenames"] = betweenRenames;
        state.counters["lost"] = lost;
        state.counters["lostBetween"] = lostBetween;
        state.counters["corrupt"] = corrupt;
        state.counters["leftovers"] = leftovers.staging + leftovers.backups;
        state.counters["leftoverMiB"] = static_cast<double>(leftovers.bytes) / (1024.0 * 1024.0);
    }
}

BENCHMARK(BM_KilledSaves)
    ->ArgNames({ "exchange", "kills" })
    ->Args({ 1, 1000 })
    ->Args({ 0, 1000 })
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
} // namespace
