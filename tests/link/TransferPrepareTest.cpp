/*
 * Checks how the desktop answers a transferPrepare frame: which manifests it refuses unasked, what
 * it stores for an accepted one, and how its published states follow. The tests drive a server
 * through a ReceiveHarness, with a paired phone on one side and the state recorder on the other.
 * They compare the phone's answer, the recorded states and the entries under the transfer root,
 * since a refusal has to agree in all three. Where a receiver is reused, the recorder's count is
 * often taken before a step and the wait starts from there, so that older states do not match.
 */
#include "link/NolkResumeState.h"
#include "link/NolkTransferFolders.h"
#include "link/NolkTransferJson.h"
#include "link/NolkTransferUtilities.h"
#include "project/PackageFileSystem.h"
#include "project/json/JsonDocumentText.h"
#include "project/json/JsonValueWriters.h"
#include "tests/link/ReceiveHarness.h"

#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>

namespace nolk::link
{
namespace
{
using test::ReceiveHarness;
using test::serverGuardMs;
using test::TestPackage;
using State = NolkProjectTransferServerState;

// 64 * 1024 * 1024, the room that has to stay free beyond the package itself.
constexpr std::int64_t headroomBytes = 67'108'864;

// For requests the server answers without asking the user. If it did ask, no one here would accept
// or reject, and readAnswer would be left waiting for the decision to run out.
juce::var sendPrepareWithoutDecision(test::TestPhone& phone, const NolkTransferManifest& manifest)
{
    EXPECT_TRUE(phone.sendRequest(NolkTransferFrameType::transferPrepare, manifestToJson(manifest)));
    return phone.readAnswer(NolkTransferFrameType::transferPrepareResult);
}

// Uses lstat, so a symbolic link is described itself and not its target. The mask keeps the
// permission bits along with set-user, set-group and sticky, so a stray one of those fails a
// comparison with 0700. A file that cannot be examined gives -1, which equals no mode.
int modeOf(const juce::File& file)
{
    struct stat status {};
    return ::lstat(file.getFullPathName().toRawUTF8(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

TEST(TransferPrepare, ManifestsNoResumableTransferCanHaveAreRefusedBeforeTheUserIsAsked)
{
    const auto package = TestPackage::ofSize(1000);
    struct Case
    {
        const char* what;
        std::function<void(NolkTransferManifest&)> spoil;
    };
    // Each entry breaks one field of an otherwise acceptable manifest, so the refusal can be put
    // down to that field. The chunk case goes one byte past the limit, the smallest value that has
    // to fail.
    const std::vector<Case> cases {
        { "protocol 1", [](auto& manifest) { manifest.protocol = 1; } },
        { "transfer protocol 5", [](auto& manifest) { manifest.transferProtocol = 5; } },
        { "no bytes", [](auto& manifest) { manifest.packageBytes = 0; } },
        { "no hash", [](auto& manifest) { manifest.packageSha256.clear(); } },
        { "hash in capitals", [](auto& manifest) { manifest.packageSha256 = juce::String(manifest.packageSha256).toUpperCase().toStdString(); } },
        { "hash too short", [](auto& manifest) { manifest.packageSha256.pop_back(); } },
        { "chunks no frame carries", [](auto& manifest) { manifest.chunkSize = maximumChunkDataBytes + 1; } },
        { "more bytes than JSON numbers hold", [](auto& manifest) { manifest.packageBytes = 2 * maximumPackageBytes; } },
    };

    // One receiver serves all cases, which also shows that a refusal leaves the server able to
    // pair the next phone.
    ReceiveHarness receiver;
    receiver.start();

    for (const auto& c : cases)
    {
        auto manifest = test::manifestFor(package);
        c.spoil(manifest);
        // Taken before the prepare: every case ends in the same "Import failed" text, and without
        // this starting point the wait below could be met by the case before.
        const auto from = receiver.server->recorder.count();
        const auto phone = receiver.pairedPhone();
        const auto answer = sendPrepareWithoutDecision(*phone, manifest);

        // The fallback is the opposite of what is expected, so an answer without the key fails
        // too.
        EXPECT_FALSE(jsonBoolProperty(answer, "accepted", true)) << c.what;
        EXPECT_EQ(jsonStringProperty(answer, "reason", {}), "invalid_manifest") << c.what;

        const auto failed = receiver.server->recorder.waitFor(
            [](const State& state) { return state.connectionText == "Import failed" && state.lastMessage == "Invalid transfer manifest."; }, from);
        ASSERT_TRUE(failed) << c.what;
        EXPECT_EQ(failed->connectionText, "Import failed");

        // Looks through all states published so far and not just the latest, because a question
        // put to the user and withdrawn at once would be a failure as well.
        for (const auto& copy : receiver.server->recorder.published())
            EXPECT_FALSE(copy.state.awaitingDecision) << c.what;

        EXPECT_TRUE(ReceiveHarness::entryNames(receiver.transferRoot()).empty()) << c.what;
        // The session goes on with the same code.
        EXPECT_TRUE(receiver.server->recorder.waitFor([](const State& state) { return state.connectionText == "Waiting for app"; }, from));
    }
}

TEST(TransferPrepare, RightAfterThePrepareResumeJsonIsOneLineWithNothingStoredAndThirtyMinutesToLive)
{
    ReceiveHarness receiver;
    receiver.start();
    const auto package = TestPackage::ofSize(1000);
    const auto manifest = test::manifestFor(package, "a1b2c3", "nolkstudio");
    const auto phone = receiver.pairedPhone();
    const auto answer = receiver.prepare(*phone, manifest);

    EXPECT_TRUE(jsonBoolProperty(answer, "accepted", false));
    EXPECT_EQ(jsonStringProperty(answer, "mode", {}), "new");
    // 99 stands for an absent key here; a fallback of 0 would hide it.
    EXPECT_EQ(jsonUint64Property(answer, "committedOffset", 99), 0u);
    const auto token = jsonStringProperty(answer, "resumeToken", {});
    EXPECT_EQ(token.size(), 44u);

    const auto folder = receiver.transferFolder("a1b2c3");
    const auto text = test::readWholeFile(folder.getChildFile("resume.json"));
    // One line: the only line end is the one closing it.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // find searches from the front, so a first line feed at the last index means there is none
    // before it.
    EXPECT_EQ(text.find('\n'), text.size() - 1);

    const auto json = project::parseJsonObjectText(text);
    ASSERT_TRUE(json);
    std::vector<std::string> keys;

    for (const auto& property : json->getDynamicObject()->getProperties())
        keys.push_back(property.name.toString().toStdString());

    // The vector comparison checks the order of the keys as well as their names, since a
    // DynamicObject keeps its properties in the order they were set.
    EXPECT_EQ(keys, (std::vector<std::string> { "version", "transferId", "projectId", "projectName", "sourceFormat", "packageBytes",
                                                "packageSha256", "chunkSize", "committedOffset", "lastAckedChunk", "tempFilePath",
                                                "resumeTokenHash", "createdAt", "updatedAt", "expiresAt" }));

    const auto packageFile = folder.getChildFile("package.nolkstudioprojpkg.partial");
    EXPECT_EQ(static_cast<int>((*json)["version"]), 1);
    EXPECT_EQ(jsonStringProperty(*json, "transferId", {}), "a1b2c3");
    EXPECT_EQ(jsonUint64Property(*json, "packageBytes", 0), 1000u);
    EXPECT_EQ(jsonStringProperty(*json, "packageSha256", {}), package.sha256);
    EXPECT_EQ(jsonUint64Property(*json, "chunkSize", 0), 1'048'576u);
    EXPECT_EQ(jsonUint64Property(*json, "committedOffset", 99), 0u);
    // Chunks count from 0, so -1 says that none is stored yet. It is read as an int because
    // jsonUint64Property would turn the negative number into 0.
    EXPECT_EQ(static_cast<int>((*json)["lastAckedChunk"]), -1);
    EXPECT_EQ(jsonStringProperty(*json, "tempFilePath", {}), packageFile.getFullPathName().toStdString());
    // The file holds just the hash of the token; the token itself goes to the phone in the answer.
    EXPECT_EQ(jsonStringProperty(*json, "resumeTokenHash", {}), sha256Hex(token));
    EXPECT_EQ(millisecondsFromIsoText(jsonStringProperty(*json, "createdAt", {})), ReceiveHarness::startMs);
    // 30 minutes * 60 * 1000 = 1'800'000 milliseconds, counted from the harness clock and not from
    // real time.
    EXPECT_EQ(millisecondsFromIsoText(jsonStringProperty(*json, "expiresAt", {})), ReceiveHarness::startMs + 1'800'000);
    EXPECT_EQ(jsonStringProperty(answer, "resumeExpiresAt", {}), jsonStringProperty(*json, "expiresAt", {}));

    // Received files stay private: the root and the transfer folder for this user alone, the
    // package file made new and empty for this user.
    EXPECT_EQ(modeOf(receiver.transferRoot()), 0700);
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(modeOf(packageFile), 0600);
    EXPECT_EQ(packageFile.getSize(), 0);

    const auto state = receiver.server->recorder.waitFor([](const State& s) { return s.resumeAvailable; });
    ASSERT_TRUE(state);
    EXPECT_EQ(state->resumeText, "Resume available");
    EXPECT_EQ(state->resumeExpiresAt, jsonStringProperty(*json, "expiresAt", {}));
    EXPECT_EQ(state->transferId, "a1b2c3");
    EXPECT_EQ(state->resumeChunkIndex, -1);
}

TEST(TransferPrepare, AnIdLosesSlashesDotsAndBlanksInItsFolderNameAndOneMadeOnlyOfThemGetsAUuid)
{
    // Dots, slashes and blanks are dropped and the rest is joined, so "a b.c" closes up to "abc",
    // while the underscore and the hyphen stay.
    EXPECT_EQ(transferFolderName("../a b.c/d_e-f"), "abcd_e-f");
    EXPECT_EQ(transferFolderName(std::string(200, 'x')), juce::String::repeatedString("x", 96));

    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    const auto first = transferFolderName("/. /..");
    EXPECT_TRUE(std::regex_match(first.toStdString(), uuid)) << first;
    // A second call must give another UUID, so two such ids do not end up in one folder.
    EXPECT_NE(transferFolderName("/. /.."), first);

    ReceiveHarness receiver;
    receiver.start();
    const auto package = TestPackage::ofSize(10);

    for (const auto* id : { "../x y", "/. /.." })
    {
        const auto phone = receiver.pairedPhone();
        EXPECT_TRUE(jsonBoolProperty(receiver.prepare(*phone, test::manifestFor(package, id)), "accepted", false)) << id;
        const auto folders = ReceiveHarness::entryNames(receiver.transferRoot());
        // Exactly one entry in the second round too, so the folder of the first round must have
        // gone with its cancel.
        ASSERT_EQ(folders.size(), 1u) << id;

        if (std::string(id) == "../x y")
            EXPECT_EQ(folders[0], "xy");
        else
            EXPECT_TRUE(std::regex_match(folders[0], uuid)) << folders[0];

        // Nothing lies outside the root.
        EXPECT_EQ(ReceiveHarness::entryNames(receiver.operationsFolder()), std::vector<std::string> { "Nolk Studio Transfers" });

        // The phone gives up; the next prepare starts afresh.
        EXPECT_TRUE(phone->sendRequest(NolkTransferFrameType::cancel, project::makeJsonObject()));
        // Waiting for the close lets the server finish with this phone before the next one pairs.
        EXPECT_TRUE(phone->seesConnectionClosed());
    }
}

TEST(TransferPrepare, FreeSpaceMustExceedThePackageAndSixtyFourMebibytes)
{
    const auto package = TestPackage::ofSize(1000);
    const auto bytes = static_cast<std::int64_t>(package.bytes.size());
    struct Case
    {
        std::int64_t freeBytes;
        bool accepted;
    };
    // With 1000 bytes the sum is 67'109'864: exactly that much is refused and one byte more is
    // enough. 0 and -1 are let through, so a reading that is not positive does not block a
    // transfer, whereas a small positive one such as 5 does.
    const Case cases[] { { bytes + headroomBytes, false }, { bytes + headroomBytes + 1, true }, { 0, true }, { -1, true }, { 5, false } };

    ReceiveHarness receiver;
    receiver.start();

    for (const auto& c : cases)
    {
        receiver.freeBytes = c.freeBytes;
        const auto from = receiver.server->recorder.count();
        const auto phone = receiver.pairedPhone();
        const auto answer = receiver.prepare(*phone, test::manifestFor(package));

        EXPECT_EQ(jsonBoolProperty(answer, "accepted", ! c.accepted), c.accepted) << c.freeBytes;

        if (c.accepted)
        {
            // An accepted transfer has to be given up, or the next case would meet it still open.
            EXPECT_TRUE(phone->sendRequest(NolkTransferFrameType::cancel, project::makeJsonObject()));
        }
        else
        {
            EXPECT_EQ(jsonStringProperty(answer, "reason", {}), "not_enough_space");
            const auto failed = receiver.server->recorder.waitFor(
                [](const State& s) { return s.connectionText == "Import failed" && s.lastMessage == "Not enough disk space."; }, from);
            ASSERT_TRUE(failed);
            EXPECT_EQ(failed->connectionText, "Import failed");
            EXPECT_TRUE(ReceiveHarness::entryNames(receiver.transferRoot()).empty());
        }

        EXPECT_TRUE(phone->seesConnectionClosed()) << c.freeBytes;
    }
}

// A file system on which resume.json can never be put in place.
class NoStateFileSystem final : public project::PackageFileSystem
{
public:
    bool moveReplacing(const juce::File& from, const juce::File& to) const override
    {
        // The name is tested first, so for resume.json the move fails without touching the disk,
        // while every other move behaves as usual.
        return to.getFileName() != "resume.json" && PackageFileSystem::moveReplacing(from, to);
    }
};

TEST(TransferPrepare, AStateThatCannotBeWrittenIsRefusedAndLeavesNothingToResume)
{
    ReceiveHarness receiver([](auto& options) { options.libraryOptions.fileSystem = std::make_shared<NoStateFileSystem>(); });
    receiver.start();
    const auto phone = receiver.pairedPhone();
    const auto from = receiver.server->recorder.count();
    const auto answer = receiver.prepare(*phone, test::manifestFor(TestPackage::ofSize(1000)));

    EXPECT_FALSE(jsonBoolProperty(answer, "accepted", true));
    EXPECT_EQ(jsonStringProperty(answer, "reason", {}), "write_failed");
    const auto failed = receiver.server->recorder.waitFor(
        [](const State& s) { return s.connectionText == "Import failed" && s.lastMessage == "File write failed."; }, from);
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->resumeAvailable);
    EXPECT_TRUE(failed->resumeText.empty());
    // An empty root means that whatever was made before the failure has been cleared away.
    EXPECT_TRUE(ReceiveHarness::entryNames(receiver.transferRoot()).empty());
}

TEST(TransferPrepare, AnotherTransferIsBusyWhileOneWaitsAndTheSameOneStartsOver)
{
    ReceiveHarness receiver;
    receiver.start();
    const auto package = TestPackage::ofSize(5000);
    const auto waiting = test::manifestFor(package, "waiting-one");

    {
        const auto phone = receiver.pairedPhone();
        ASSERT_TRUE(jsonBoolProperty(receiver.prepare(*phone, waiting), "accepted", false));
        // The chunks are acknowledged before the phone closes, so 2000 of the 5000 bytes are
        // stored and there is something worth resuming.
        ASSERT_TRUE(phone->sendChunksWithAcks(package.bytes, 0, 2000));
        phone->close();
    }

    // The server notices the lost connection in its own time; a second phone may only come once
    // the transfer is parked.
    ASSERT_TRUE(receiver.server->recorder.waitFor([](const State& s) { return s.statusText == "Waiting for reconnect"; }));

    {
        const auto from = receiver.server->recorder.count();
        const auto phone = receiver.pairedPhone();
        const auto answer = sendPrepareWithoutDecision(*phone, test::manifestFor(package, "another-one"));
        EXPECT_FALSE(jsonBoolProperty(answer, "accepted", true));
        EXPECT_EQ(jsonStringProperty(answer, "reason", {}), "busy");

        const auto busy = receiver.server->recorder.waitFor([](const State& s) { return s.connectionText == "Desktop is busy"; }, from);
        ASSERT_TRUE(busy);
        EXPECT_EQ(busy->lastMessage, "A resumable transfer is waiting. Resume or cancel it first.");
        EXPECT_EQ(ReceiveHarness::entryNames(receiver.transferRoot()), std::vector<std::string> { "waiting-one" });
    }

    // The waiting transfer itself may start over: from offset 0, after the user's IMPORT.
    const auto phone = receiver.pairedPhone();
    const auto answer = receiver.prepare(*phone, waiting);
    EXPECT_TRUE(jsonBoolProperty(answer, "accepted", false));
    // 0 although 2000 bytes were stored: a new prepare drops them, whereas a resume would go on
    // from there.
    EXPECT_EQ(jsonUint64Property(answer, "committedOffset", 99), 0u);

    const auto folder = receiver.transferFolder("waiting-one");
    const auto json = project::parseJsonObjectText(test::readWholeFile(folder.getChildFile("resume.json")));
    ASSERT_TRUE(json);
    EXPECT_EQ(jsonUint64Property(*json, "committedOffset", 99), 0u);
    EXPECT_EQ(static_cast<int>((*json)["lastAckedChunk"]), -1);
    EXPECT_EQ(folder.getChildFile("package.nolkstudioprojpkg.partial").getSize(), 0);
}

// A transfer nobody accepted in time was not accepted: the phone hears "user_rejected" either way.
TEST(TransferPrepare, NoDecisionInTimeAndRejectAreBothRejections)
{
    const auto package = TestPackage::ofSize(1000);

    for (const bool timeOut : { true, false })
    {
        ReceiveHarness receiver([timeOut](auto& options) {
            if (timeOut)
                options.timeLimits.decisionMs = 50;
        });
        receiver.start();
        const auto phone = receiver.pairedPhone();
        // Sent directly and not through receiver.prepare, since the decision has to stay open
        // here.
        ASSERT_TRUE(phone->sendRequest(NolkTransferFrameType::transferPrepare, manifestToJson(test::manifestFor(package))));

        const auto asked = receiver.server->recorder.waitFor([](const State& s) { return s.awaitingDecision; });
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->connectionText, "Waiting for import confirmation");
        EXPECT_EQ(asked->statusText, "Preparing transfer");
        EXPECT_EQ(asked->totalBytes, 1000u);

        // The wait above made sure that the question is open before it is rejected.
        if (! timeOut)
            receiver.server->server->rejectImport();

        const auto answer = phone->readAnswer(NolkTransferFrameType::transferPrepareResult);
        EXPECT_FALSE(jsonBoolProperty(answer, "accepted", true));
        EXPECT_EQ(jsonStringProperty(answer, "reason", {}), "user_rejected");
        EXPECT_TRUE(phone->seesConnectionClosed());

        if (timeOut)
        {
            const auto failed = receiver.server->recorder.waitFor([](const State& s) { return s.lastMessage == "Import confirmation timed out."; });
            ASSERT_TRUE(failed);
            EXPECT_FALSE(failed->awaitingDecision);
            EXPECT_EQ(failed->connectionText, "Import failed");
            // A timeout keeps the pairing code, so the phone can try again, while a reject clears
            // it.
            EXPECT_FALSE(receiver.server->server->state().pairingCode.empty());
        }
        else
        {
            // A refusal ends the session.
            ASSERT_TRUE(receiver.server->server->waitForSessionThreadToEnd(serverGuardMs));
            EXPECT_TRUE(receiver.server->server->state().pairingCode.empty());
            EXPECT_EQ(receiver.server->server->state().statusText, "Server stopped");
            EXPECT_EQ(receiver.server->server->state().connectionText, "Import rejected");
        }

        EXPECT_TRUE(ReceiveHarness::entryNames(receiver.transferRoot()).empty());
    }
}

} // namespace
} // namespace nolk::link
