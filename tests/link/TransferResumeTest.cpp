/*
 * Checks how an interrupted transfer is taken up again after the phone has lost its connection.
 * InterruptedTransfer brings a receiver into the waiting state and keeps the manifest and token,
 * from which the tests build their resume requests. The desktop compares such a request with the
 * resume.json and package file on disk, and either answers with the offset to go on from or names
 * a reason for refusing. The last test plants those files itself, to check that their content and
 * links do not lead bytes out of the transfer's folder.
 */
#include "link/NolkResumeState.h"
#include "link/NolkTransferJson.h"
#include "link/NolkTransferUtilities.h"
#include "project/json/JsonDocumentText.h"
#include "project/json/JsonValueWriters.h"
#include "tests/link/LinkTestBytes.h"
#include "tests/link/ReceiveHarness.h"

#include <gtest/gtest.h>

namespace nolk::link
{
namespace
{
using test::ReceiveHarness;
using test::serverGuardMs;
using test::TestPackage;
using State = NolkProjectTransferServerState;

using test::mebibyte;

juce::var resumeAnswer(test::TestPhone& phone, const juce::var& request)
{
    EXPECT_TRUE(phone.sendRequest(NolkTransferFrameType::resumeRequest, request));
    return phone.readAnswer(NolkTransferFrameType::resumeResult);
}

// Gives a void var when the text holds no JSON object, and the property readers then return their
// fallbacks.
juce::var resumeJson(const juce::File& folder)
{
    return project::parseJsonObjectText(test::readWholeFile(folder.getChildFile("resume.json"))).value_or(juce::var());
}

// A transfer whose phone stored `storedBytes` of the package and then lost its connection.
struct InterruptedTransfer
{
    // Pairs a phone, has the transfer accepted, sends the first storedBytes and drops the
    // connection, then waits until the server has parked the transfer. The checks are EXPECT
    // because the ASSERT macros return from the function and cannot be used in a constructor, so a
    // test has to look at waiting before it reads through it.
    InterruptedTransfer(ReceiveHarness& receiver, const TestPackage& packageToSend, const NolkTransferManifest& manifestToUse,
                        std::uint64_t storedBytes, std::size_t chunkSize = mebibyte)
        : package(packageToSend), manifest(manifestToUse)
    {
        const auto phone = receiver.pairedPhone();
        token = jsonStringProperty(receiver.prepare(*phone, manifest), "resumeToken", {});
        EXPECT_EQ(token.size(), 44u);
        // Waiting for the acknowledgements matters: closing with chunks still on their way would
        // leave the stored size to chance.
        EXPECT_TRUE(phone->sendChunksWithAcks(package.bytes, 0, storedBytes, chunkSize));
        phone->close();
        waiting = receiver.server->recorder.waitFor([](const State& s) { return s.statusText == "Waiting for reconnect"; });
        EXPECT_TRUE(waiting);
    }

    TestPackage package;
    NolkTransferManifest manifest;
    std::string token;
    std::optional<State> waiting;
};

TEST(TransferResume, ACutAfterTwoChunksWaitsThenResumesFromTheThirdAndVerifiesTheWhole)
{
    ReceiveHarness receiver;
    receiver.start();
    // Three and a half mebibytes give three full chunks and a half one, so the cut after two
    // leaves both kinds to send.
    const auto package = TestPackage::ofSize(3 * mebibyte + mebibyte / 2);
    const InterruptedTransfer cut(receiver, package, test::manifestFor(package, "cut-after-two"), 2 * mebibyte);

    ASSERT_TRUE(cut.waiting);
    EXPECT_EQ(cut.waiting->connectionText, "Resumable transfer available");
    EXPECT_EQ(cut.waiting->lastMessage, "Connection lost. Resume available.");
    EXPECT_EQ(cut.waiting->bytesReceived, 2 * mebibyte);
    EXPECT_EQ(cut.waiting->resumeOffset, 2 * mebibyte);
    EXPECT_TRUE(cut.waiting->resumeAvailable);
    EXPECT_EQ(cut.waiting->resumeText, "Resume available");

    const auto folder = receiver.transferFolder("cut-after-two");
    const auto stored = resumeJson(folder);
    EXPECT_EQ(jsonUint64Property(stored, "committedOffset", 0), 2'097'152u);
    // The index of the second chunk, counted from 0.
    EXPECT_EQ(static_cast<int>(stored["lastAckedChunk"]), 1);
    EXPECT_EQ(folder.getChildFile("package.nolkstudioprojpkg.partial").getSize(), 2'097'152);

    const auto from = receiver.server->recorder.count();
    const auto phone = receiver.pairedPhone();
    const auto answer = resumeAnswer(*phone, test::resumeRequestFor(cut.manifest, cut.token));
    EXPECT_TRUE(jsonBoolProperty(answer, "accepted", false));
    EXPECT_EQ(jsonUint64Property(answer, "committedOffset", 0), 2'097'152u);
    EXPECT_EQ(jsonUint64Property(answer, "nextChunkIndex", 0), 2u);
    EXPECT_EQ(jsonStringProperty(answer, "reason", {}), "resume_ready");

    const auto resumed = receiver.server->recorder.waitFor([](const State& s) { return s.connectionText == "Resume accepted"; }, from);
    ASSERT_TRUE(resumed);
    // 2'097'152 of 3'670'016 bytes is 57.14 percent, shown with one decimal.
    EXPECT_EQ(resumed->statusText, "Resuming from 57.1%");
    EXPECT_EQ(resumed->resumeText, "Resume accepted");
    EXPECT_EQ(resumed->bytesReceived, 2 * mebibyte);
    // The state carries the last chunk stored, 1, while the answer above carries the next one
    // wanted, 2.
    EXPECT_EQ(resumed->resumeChunkIndex, 1);
    EXPECT_EQ(resumed->totalBytes, package.bytes.size());
    EXPECT_EQ(resumed->manifest.transferId, "cut-after-two");

    // The file keeps its first two mebibytes; the rest follows from there.
    ASSERT_TRUE(phone->sendChunksWithAcks(package.bytes, 2 * mebibyte, package.bytes.size()));
    // Hashing the whole file covers the part from before the cut too, so a resume that overwrote
    // or shifted it would show.
    EXPECT_EQ(sha256FileHex(folder.getChildFile("package.nolkstudioprojpkg.partial")), package.sha256);

    // The bytes are whole and verified; they are no project, so the library refuses them.
    ASSERT_TRUE(phone->sendCommit(cut.manifest.transferId, package.bytes.size(), package.sha256));
    const auto result = phone->readAnswer(NolkTransferFrameType::commitResult);
    EXPECT_FALSE(jsonBoolProperty(result, "ok", true));
    EXPECT_EQ(jsonStringProperty(result, "reason", {}), "import_failed");
    // The folder goes even though the bytes were right, so a failed import leaves nothing to
    // resume.
    EXPECT_FALSE(folder.exists());
}

TEST(TransferResume, ARequestThatDoesNotMatchTheWaitingTransferIsRefusedWithItsReason)
{
    ReceiveHarness receiver;
    receiver.start();
    const auto package = TestPackage::ofSize(3000);
    // Two chunks of 1000 bytes are stored out of 3000; the requests below are measured against
    // this one transfer.
    const InterruptedTransfer cut(receiver, package, test::manifestFor(package, "refuse-me"), 2000, 1000);
    const auto folder = receiver.transferFolder("refuse-me");
    const auto storedBefore = test::readWholeFile(folder.getChildFile("package.nolkstudioprojpkg.partial"));
    ASSERT_EQ(storedBefore.size(), 2000u);

    struct Case
    {
        const char* reason;
        std::function<void(juce::var&)> spoil;
    };
    // Each entry changes one field of a matching request. A token that is absent is refused like a
    // wrong one, and an id with a slash or no characters is as unknown as a foreign one.
    const std::vector<Case> cases {
        { "token_invalid", [](juce::var& r) { r.getDynamicObject()->setProperty("resumeToken", std::string(44, 'A').c_str()); } },
        { "token_invalid", [](juce::var& r) { r.getDynamicObject()->removeProperty("resumeToken"); } },
        { "protocol_error", [](juce::var& r) { r.getDynamicObject()->setProperty("chunkSize", 2 * 1'048'576.0); } },
        { "hash_mismatch", [](juce::var& r) { r.getDynamicObject()->setProperty("packageSha256", std::string(64, 'c').c_str()); } },
        { "size_mismatch", [](juce::var& r) { r.getDynamicObject()->setProperty("packageBytes", 3001.0); } },
        { "unknown_transfer", [](juce::var& r) { r.getDynamicObject()->setProperty("transferId", "someone-else"); } },
        { "unknown_transfer", [](juce::var& r) { r.getDynamicObject()->setProperty("transferId", "refuse/me"); } },
        { "unknown_transfer", [](juce::var& r) { r.getDynamicObject()->setProperty("transferId", ""); } },
    };

    for (const auto& c : cases)
    {
        auto request = test::resumeRequestFor(cut.manifest, cut.token);
        c.spoil(request);
        const auto from = receiver.server->recorder.count();
        const auto phone = receiver.pairedPhone();
        const auto answer = resumeAnswer(*phone, request);

        EXPECT_FALSE(jsonBoolProperty(answer, "accepted", true)) << c.reason;
        // A refusal reports 0 although 2000 bytes are stored.
        EXPECT_EQ(jsonUint64Property(answer, "committedOffset", 99), 0u);
        EXPECT_EQ(jsonStringProperty(answer, "reason", {}), c.reason);

        const auto refused = receiver.server->recorder.waitFor([](const State& s) { return s.connectionText == "Resume rejected"; }, from);
        ASSERT_TRUE(refused) << c.reason;
        EXPECT_EQ(refused->resumeText, c.reason);
        EXPECT_TRUE(phone->seesConnectionClosed());
        // The waiting transfer is untouched.
        EXPECT_EQ(test::readWholeFile(folder.getChildFile("package.nolkstudioprojpkg.partial")), storedBefore) << c.reason;
    }

    // Thirty minutes after the prepare the transfer has expired, and goes.
    receiver.clockMs = ReceiveHarness::startMs + 1'800'000;
    const auto phone = receiver.pairedPhone();
    const auto answer = resumeAnswer(*phone, test::resumeRequestFor(cut.manifest, cut.token));
    EXPECT_EQ(jsonStringProperty(answer, "reason", {}), "expired");
    EXPECT_FALSE(folder.exists());
    EXPECT_TRUE(receiver.server->recorder.waitFor([](const State& s) { return s.resumeText == "expired"; }));
}

// resume.json lies in a folder of the user's own, but its content still decides nothing
// about where bytes go: the package file is always the one of the transfer's own folder.
TEST(TransferResume, WhatAPlantedStateNamesOutsideItsFolderIsNeverWritten)
{
    // The ways in which a planted folder points elsewhere: by the path in its state, by a linked
    // package file, or by being a link itself.
    enum class Planting
    {
        stateNamingACanary,
        packageFileLinkedToTheCanary,
        transferFolderLinkedOutside
    };
    const auto package = TestPackage::ofSize(100);
    const std::string token = "planted-token";

    for (const auto planting : { Planting::stateNamingACanary, Planting::packageFileLinkedToTheCanary, Planting::transferFolderLinkedOutside })
    {
        ReceiveHarness receiver;
        receiver.start();

        const auto outside = receiver.temporary.file("outside");
        const auto canary = outside.getChildFile("canary.bin");
        ASSERT_TRUE(test::writeWholeFile(canary, "CANARY"));

        NolkTransferRecord record;
        record.transferId = "planted";
        record.sourceFormat = "nolkstudio";
        record.packageSha256 = package.sha256;
        record.packageBytes = package.bytes.size();
        record.chunkSize = mebibyte;
        record.resumeTokenHash = sha256Hex(token);
        record.createdAt = ReceiveHarness::startMs;
        record.expiresAt = ReceiveHarness::startMs + 600'000;
        // The record is valid for the token and manifest used below; just the path it names, the
        // canary, lies outside the folder.
        const auto stateText = resumeStateText(record, canary);

        const auto folder = receiver.transferFolder("planted");
        const auto packageFile = folder.getChildFile("package.nolkstudioprojpkg.partial");

        if (planting == Planting::transferFolderLinkedOutside)
        {
            // The files behind the link are complete and would match the request, so the refusal
            // comes from the link.
            ASSERT_TRUE(test::writeWholeFile(outside.getChildFile("resume.json"), stateText));
            ASSERT_TRUE(test::writeWholeFile(outside.getChildFile("package.nolkstudioprojpkg.partial"), ""));
            ASSERT_TRUE(outside.createSymbolicLink(folder, true));
        }
        else
        {
            ASSERT_TRUE(test::writeWholeFile(folder.getChildFile("resume.json"), stateText));

            if (planting == Planting::packageFileLinkedToTheCanary)
                ASSERT_TRUE(canary.createSymbolicLink(packageFile, true));
            else
                ASSERT_TRUE(test::writeWholeFile(packageFile, ""));
        }

        NolkTransferManifest manifest = test::manifestFor(package, "planted");
        const auto phone = receiver.pairedPhone();
        const auto answer = resumeAnswer(*phone, test::resumeRequestFor(manifest, token));

        if (planting == Planting::stateNamingACanary)
        {
            // Accepted because the stored path is not used: the bytes go to the folder's own
            // package file, as the hash further down confirms. The state was written after the
            // server started, so it is read from disk when the request comes.
            ASSERT_TRUE(jsonBoolProperty(answer, "accepted", false));
            ASSERT_TRUE(phone->sendChunksWithAcks(package.bytes, 0, package.bytes.size()));
            phone->close();
            ASSERT_TRUE(receiver.server->recorder.waitFor([](const State& s) { return s.statusText == "Waiting for reconnect"; }));
            EXPECT_EQ(test::TestPackage::ofFile(packageFile).sha256, package.sha256);
            // The state the desktop writes names its own file again.
            EXPECT_EQ(jsonStringProperty(resumeJson(folder), "tempFilePath", {}), packageFile.getFullPathName().toStdString());
        }
        else
        {
            EXPECT_FALSE(jsonBoolProperty(answer, "accepted", true));
            EXPECT_EQ(jsonStringProperty(answer, "reason", {}),
                      planting == Planting::packageFileLinkedToTheCanary ? "temp_file_missing" : "unknown_transfer");
        }

        EXPECT_EQ(test::readWholeFile(canary), "CANARY");
        // Outside holds the canary alone, or with a linked folder also the planted resume.json and
        // package file, which makes three. Anything more would be a file the server wrote there.
        EXPECT_EQ(ReceiveHarness::entryNames(outside).size(), planting == Planting::transferFolderLinkedOutside ? 3u : 1u);
    }
}

} // namespace
} // namespace nolk::link
