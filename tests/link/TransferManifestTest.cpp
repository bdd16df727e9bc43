/*
 * Checks how a transfer manifest is read from JSON and written back to it. Reading fills absent
 * keys with fallbacks and pulls numbers into range, so it yields a manifest for all the inputs
 * tried here, even a var that is no object. Writing puts the package hash under two keys, and
 * reading prefers one of them. The round trip goes through real payload bytes, so the text form is
 * covered along with the values.
 */
#include "link/NolkTransferJson.h"
#include "link/NolkTransferManifest.h"
#include "tests/link/LinkTestJson.h"

#include <gtest/gtest.h>

namespace nolk::link
{
namespace
{
using test::parseJsonText;

TEST(TransferManifest, MissingKeysTakeTheirFallbacks)
{
    for (const auto& value : { parseJsonText("{}"), juce::var("not an object"), parseJsonText("{\"list\":[]}")["list"] })
    {
        const auto manifest = manifestFromJson(value);
        EXPECT_EQ(manifest.protocol, 1);
        EXPECT_EQ(manifest.transferProtocol, 4);
        EXPECT_EQ(manifest.projectName, "Nolk Studio Project");
        EXPECT_EQ(manifest.sourceFormat, "nolkstudio");
        EXPECT_EQ(manifest.chunkSize, 1'048'576u);
        EXPECT_EQ(manifest.packageBytes, 0u);
        EXPECT_EQ(manifest.packageSha256, "");
        EXPECT_EQ(manifest.fileCount, 0);
    }
}

TEST(TransferManifest, PackageSha256WinsOverSha256)
{
    EXPECT_EQ(manifestFromJson(parseJsonText(R"({"sha256":"aa"})")).packageSha256, "aa");
    EXPECT_EQ(manifestFromJson(parseJsonText(R"({"sha256":"aa","packageSha256":"bb"})")).packageSha256, "bb");
    EXPECT_EQ(manifestFromJson(parseJsonText(R"({"packageSha256":"bb"})")).packageSha256, "bb");
}

TEST(TransferManifest, RoundTripsThroughItsPayload)
{
    NolkTransferManifest manifest;
    manifest.protocol = 2;
    manifest.transferId = "t-1";
    manifest.projectId = "p-1";
    manifest.projectName = "Beat";
    manifest.deviceName = "Phone";
    manifest.appVersion = "3.2";
    // An empty format is not written as it is: manifestToJson puts "nolkstudio" in its place,
    // which is why the manifest read back differs from this one in that field.
    manifest.sourceFormat = "";
    // Five thousand million does not fit in 32 bits, so a narrowing on the way would show.
    manifest.packageBytes = 5'000'000'000ull;
    manifest.chunkSize = 65'536;
    manifest.packageSha256 = std::string(64, 'c');
    manifest.createdAt = "2024-01-02T03:04:05.678Z";
    manifest.fileCount = 12;

    const auto json = manifestToJson(manifest);
    EXPECT_EQ(json["sha256"].toString(), json["packageSha256"].toString());
    EXPECT_EQ(json["sourceFormat"].toString(), "nolkstudio");

    const auto payload = jsonPayload(json);
    const std::string text(payload.begin(), payload.end());
    EXPECT_LT(text.find("\"protocol\""), text.find("\"transferProtocol\""));
    EXPECT_LT(text.find("\"sha256\""), text.find("\"packageSha256\""));
    EXPECT_LT(text.find("\"createdAt\""), text.find("\"fileCount\""));

    const auto back = manifestFromJson(parseJsonPayload(payload));
    EXPECT_EQ(back.protocol, 2);
    EXPECT_EQ(back.transferProtocol, 4);
    EXPECT_EQ(back.transferId, "t-1");
    EXPECT_EQ(back.projectId, "p-1");
    EXPECT_EQ(back.projectName, "Beat");
    EXPECT_EQ(back.deviceName, "Phone");
    EXPECT_EQ(back.appVersion, "3.2");
    EXPECT_EQ(back.sourceFormat, "nolkstudio");
    EXPECT_EQ(back.packageBytes, 5'000'000'000ull);
    EXPECT_EQ(back.chunkSize, 65'536u);
    EXPECT_EQ(back.packageSha256, std::string(64, 'c'));
    EXPECT_EQ(back.createdAt, "2024-01-02T03:04:05.678Z");
    EXPECT_EQ(back.fileCount, 12);
}

TEST(TransferManifest, HostileNumbersAreClamped)
{
    const auto manifest = manifestFromJson(parseJsonText(R"({"protocol":1e20,"fileCount":-1e20,"packageBytes":-3,"chunkSize":"big"})"));
    EXPECT_EQ(manifest.protocol, 2147483647);
    // The smallest int is spelled as a subtraction because 2147483648 alone does not fit in an
    // int.
    EXPECT_EQ(manifest.fileCount, -2147483647 - 1);
    EXPECT_EQ(manifest.packageBytes, 0u);
    // The key is there but holds no number, so the result is 0 and not the 1'048'576 used for an
    // absent key.
    EXPECT_EQ(manifest.chunkSize, 0u);
}

} // namespace
} // namespace nolk::link
