// A pad of the default project split by the stem service's stand-in on 127.0.0.1, through the
// real controller and client: two free pads filled as one step, the uploaded source deleted,
// both stems saved into the package and read back from disk; the key stays out of the settings
// file, the log and the undo history.
#include "tests/desktop/stems/PadContentControllerFixture.h"

#include "audio/files/PrivateTemporaryFolder.h"
#include "desktop/controller/stems/DesktopStemServiceKeyStore.h"
#include "tests/desktop/JackTestServer.h"
#include "tests/support/FakeLalalServer.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ScopedTemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace nolk::test
{
namespace
{
using namespace std::chrono_literals;
using audio::test::FakeLalalServer;
using audio::test::ScriptedAnswer;

struct StemServiceStandIn
{
    StemServiceStandIn() { server.scriptHappyJob(); }
    FakeLalalServer server;
};

class StemServiceEndToEndTest : public StemServiceStandIn, public PadContentControllerFixture
{
protected:
    static constexpr const char* sentinel = "sentinel-key-4711";

    StemServiceEndToEndTest() : PadContentControllerFixture(server.baseUrl()) {}

    desktop::DesktopControllerCore& core() { return Access::core(impl()); }
    juce::String status() { return Access::settingsRefreshers(impl()).state().aiStemsStatus; }
    static juce::StringArray downloadFolders()
    {
        juce::StringArray names;
        for (const auto& child : audio::PrivateTemporaryFolder::forCurrentUser().folder().findChildFiles(
                 juce::File::findDirectories, false, "lalal-pad-stems-*"))
            names.add(child.getFileName());
        names.sort(false);
        return names;
    }
};

TEST_F(StemServiceEndToEndTest, APadIsSplitIntoTwoFreePadsThatAreSavedAndLoadedBack)
{
    const ScopedEnvironmentVariable home("HOME", folder.file("home").getFullPathName().toStdString());
    // The download folders are counted in a temporary folder of the test's own: the user's private
    // one is shared with every other process of the user, whose downloads come and go meanwhile.
    const ScopedTemporaryDirectory temporaryFolder;
    // The stand-in answers with real audio for the two stems.
    for (const auto& [path, level] : { std::pair<const char*, float> { "/files/stem.wav", 0.6f }, { "/files/back.wav", 0.2f } })
    {
        const auto file = folder.file(juce::String(path).fromLastOccurrenceOf("/", false, false));
        GeneratedAudio stem;
        stem.sample = GeneratedAudioFiles::constant(level);
        ASSERT_TRUE(GeneratedAudioFiles::writeWav(file, stem));
        juce::MemoryBlock bytes;
        ASSERT_TRUE(file.loadFileAsData(bytes));
        server.setDefault(path, ScriptedAnswer::bytes(std::string(static_cast<const char*>(bytes.getData()), bytes.getSize())));
    }
    server.script(FakeLalalServer::api("/delete/"),
                  { ScriptedAnswer::json(R"({"status": "error", "error": "Source is gone."})", 404) });

    // A key an older build left in the settings file moves into the private key file.
    settings.getUserSettings()->setValue(desktop::DesktopStemServiceKeyStore::legacySettingsKey, sentinel);
    ASSERT_TRUE(settings.getUserSettings()->saveIfNeeded());
    remakeController();
    EXPECT_FALSE(settingsFile.loadFileAsString().contains(sentinel));
    struct stat info {};
    ASSERT_EQ(::stat(keyFile.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const domain::PadTrackId source { domain::GroupId { 1 }, 1 };
    const domain::PadTrackId pad2 { domain::GroupId { 1 }, 2 };
    const domain::PadTrackId pad3 { domain::GroupId { 1 }, 3 };
    const auto wav = folder.file("Amen Loop.wav");
    GeneratedAudio audio;
    audio.sample = GeneratedAudioFiles::sine(220.0, audio.sampleRate, 0.5f);
    ASSERT_TRUE(GeneratedAudioFiles::writeWav(wav, audio));
    ASSERT_TRUE(impl().replacePadSampleWithUndo(source, wav, "Amen Loop").ok);
    const auto stepsBefore = undoNames().size();

    const auto foldersBefore = downloadFolders();
    // The PADS page's editor shows the pad (the replacement selected it): it says that it runs.
    auto* details = Access::ui(impl()).lowerWorkspaceHost.padsWorkspace().getPadDetails();
    ASSERT_NE(details, nullptr);
    impl().requestPadStemSeparation(source, ui::StemSeparationTarget::vocal);
    EXPECT_EQ(details->getWaveform().operationOverlayLabel(), "SEPARATING STEMS...");
    ASSERT_TRUE(dispatchMessagesUntil([this] { return !Access::stemWorkerBusy(impl()).load(); }, 180s)) << status();
    EXPECT_EQ(status(), "STEMS LOADED TO TWO PADS");
    ASSERT_TRUE(dispatchMessagesUntil([this] { return Access::lalalSourceDeletes(impl()).pendingCount() == 0; }, 180s));

    const auto* vocal = session().findPadTrack(pad2)->audioSampleSource();
    const auto* rest = session().findPadTrack(pad3)->audioSampleSource();
    ASSERT_NE(vocal, nullptr);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(vocal->asset.displayName, "Amen Loop VOCAL");
    EXPECT_EQ(rest->asset.displayName, "Amen Loop NO VOCAL");
    ASSERT_EQ(undoNames().size(), stepsBefore + 1);
    EXPECT_EQ(undoNames().back(), "Separate VOCAL for AMEN LOOP");

    // The uploaded source was asked to go; the refusal is only logged.
    ASSERT_EQ(server.requestsTo(FakeLalalServer::api("/delete/")).size(), 1u);
    EXPECT_EQ(log.linesStartingWith("Nolk Studio LALAL.AI: "),
              std::vector<juce::String> { "Nolk Studio LALAL.AI: remote source delete failed - Source is gone." });
    for (const auto& line : log.lines())
        EXPECT_FALSE(line.contains(sentinel)) << line;
    for (const auto& name : undoNames())
        EXPECT_FALSE(name.contains(sentinel)) << name;
    // No download folder is left in the private temporary folder.
    EXPECT_EQ(downloadFolders(), foldersBefore);

    const auto saved = session().saveCurrentProjectAs("Stem Split", &core().sessionSequencer);
    ASSERT_TRUE(saved.ok) << saved.message;
    const auto package = session().getCurrentProjectLocation();
    for (const auto* sample : { vocal, rest })
    {
        const juce::String path(sample->asset.packageRelativeAssetPath);
        EXPECT_TRUE(package.getChildFile(path).existsAsFile() || package.getChildFile("assets/" + path).existsAsFile())
            << path;
    }

    runtime::ProjectSession reloaded(domain::createDefaultDesktopProject());
    const auto loaded = reloaded.loadProjectFromLocation(package);
    ASSERT_TRUE(loaded.ok) << loaded.message;
    for (const auto& pad : { pad2, pad3 })
    {
        const auto* stored = reloaded.findPadTrack(pad)->audioSampleSource();
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->asset, session().findPadTrack(pad)->audioSampleSource()->asset);
    }
    EXPECT_FALSE(settingsFile.loadFileAsString().contains(sentinel));
}

} // namespace
} // namespace nolk::test
