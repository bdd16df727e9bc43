/*
 * Checks how a desktop announces itself on the local network and how a found announcement is
 * judged. The tests follow the data outwards: a service name is made, then a key and value record,
 * then the record's bytes. The judging tests start from the same record builder and alter single
 * keys, so a change to the record also reaches them. The last test registers with no discovery
 * daemon at hand and expects a reported failure.
 */
#include "link/NolkBonjourAdvertiser.h"
#include "link/NolkSecureLabels.h"
#include "link/NolkTransferDiscovery.h"
#include "link/NolkTransferDiscoveryService.h"
#include "tests/link/IsolatedDiscovery.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace nolk::link
{
namespace
{
TEST(TransferDiscovery, ServiceNamesFollowTheNameThenTheComputerThenDesktop)
{
    // The expected name keeps the first 42 of these, A to Z and a to p, behind a prefix of 14
    // characters, 56 in all.
    const juce::String sixtyCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz01234567";
    ASSERT_EQ(sixtyCharacters.length(), 60);

    struct Case
    {
        juce::String name;
        juce::String computer;
        std::string expected;
    };
    // A name that is blank after trimming counts as missing, so the computer's name is tried next
    // and "Desktop" last.
    const Case cases[] = {
        { sixtyCharacters, "Studio Mac", "Nolk Studio - " + sixtyCharacters.substring(0, 42).toStdString() },
        { "  Beat Lab  ", "Studio Mac", "Nolk Studio - Beat Lab" },
        { "", "  Studio Mac ", "Nolk Studio - Studio Mac" },
        { " \t ", "", "Nolk Studio - Desktop" },
        { "", "", "Nolk Studio - Desktop" },
        // Characters, not bytes: 42 two-byte letters stay whole.
        { juce::String::repeatedString(juce::CharPointer_UTF8("\xc3\xa9"), 50), "", "Nolk Studio - " + juce::String::repeatedString(juce::CharPointer_UTF8("\xc3\xa9"), 42).toStdString() },
    };

    for (const auto& c : cases)
        EXPECT_EQ(makeTransferServiceName(c.name, c.computer), c.expected) << c.name << " / " << c.computer;
}

TEST(TransferDiscovery, TxtRecordsCarryTheProtocolAndTheCleanedValues)
{
    // The inner line break becomes a space while the outer blanks and the carriage return vanish;
    // the 200 character version is cut to 180.
    const auto txt = makeTransferTxtRecords(" Studio\nMac\r ", "linux", "session-1", std::string(200, 'v'));

    const NolkTransferTxtRecords expected {
        { "ack", "1" },
        { "app", "NolkStudio" },
        { "appVersion", std::string(180, 'v') },
        { "crypto", std::string(secureLabels::cryptoSuite) },
        { "deviceName", "Studio Mac" },
        { "discovery", "2" },
        { "pairing", "code" },
        { "platform", "linux" },
        { "proto", "2" },
        { "requiresCode", "1" },
        { "resume", "1" },
        { "role", "desktop" },
        { "secure", "1" },
        { "sessionId", "session-1" },
        { "transferProtocol", "4" },
    };
    EXPECT_EQ(txt, expected);
    // The map above takes the suite from the shared constant and would follow a change to it; this
    // literal pins the text sent to other devices.
    EXPECT_EQ(txt.at("crypto"), "spake2-ristretto255-hkdf-sha256-chacha20poly1305-v1");
    EXPECT_EQ(currentTransferPlatformName(), "linux");
    EXPECT_TRUE(isCompatibleTransferTxt(txt));
}

TEST(TransferDiscovery, RecordBytesAreLengthPrefixedEntriesInKeyOrder)
{
    EXPECT_TRUE(makeDnsSdTxtRecord({}).empty());

    // The length byte counts key, equals sign and value but not itself: "ack=1" gives 5. An empty
    // value keeps its equals sign, so "a" gives 2.
    const auto bytes = makeDnsSdTxtRecord({ { "b", "2" }, { "a", "" }, { "ack", "1" } });
    const std::vector<std::uint8_t> expected { 2, 'a', '=', 5, 'a', 'c', 'k', '=', '1', 3, 'b', '=', '2' };
    EXPECT_EQ(bytes, expected);
}

TEST(TransferDiscovery, LongEntriesAreCutBetweenCharactersWithinTheByteLimit)
{
    // 180 three-byte characters survive the token cleaning; "deviceName=" and 540 bytes do
    // not fit one entry.
    const auto euro = juce::String::repeatedString(juce::CharPointer_UTF8("\xe2\x82\xac"), 300);
    const auto txt = makeTransferTxtRecords(euro, "linux", "s", "1");
    const auto bytes = makeDnsSdTxtRecord({ { "deviceName", txt.at("deviceName") } });

    // The first byte is read next, so an empty result has to end the test here.
    ASSERT_FALSE(bytes.empty());
    const auto length = bytes[0];
    // One length byte and one entry: the text that did not fit is dropped, not carried into a
    // second entry.
    EXPECT_EQ(bytes.size(), 1u + length);
    EXPECT_LE(length, 255);
    // "deviceName=" is 11 bytes; whole euro signs fill the rest.
    EXPECT_EQ((length - 11) % 3, 0);
    // 255 - 11 leaves 244 bytes, room for 81 signs of three bytes (243). The entry ends at 254,
    // one byte short of the limit.
    EXPECT_EQ(length, 11 + 3 * 81);

    const std::string entry(bytes.begin() + 1, bytes.end());
    EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(entry.data(), static_cast<int>(entry.size())));
}

TEST(TransferDiscovery, FoundServicesAreCompatibleOnlyWithAPortAHostAndTheSameProtocol)
{
    const auto desktop = makeTransferTxtRecords("Mac", "linux", "s", "0.1.0");
    // Both helpers change a copy, so each case departs from the valid record in one key and the
    // cases cannot affect each other.
    auto without = [&desktop](const std::string& key) {
        auto txt = desktop;
        txt.erase(key);
        return txt;
    };
    auto with = [&desktop](const std::string& key, const std::string& value) {
        auto txt = desktop;
        txt[key] = value;
        return txt;
    };

    struct Case
    {
        const char* what;
        std::string host;
        int port;
        NolkTransferTxtRecords txt;
        bool compatible;
        const char* status;
    };
    // The first two rows show what is accepted, including a record with no discovery key. A
    // different suite, a zero port and an empty host share the fallback status, so the text alone
    // does not tell them apart.
    const Case cases[] = {
        { "the desktop's record", "192.168.1.20", 49320, desktop, true, "Compatible" },
        { "no discovery key", "192.168.1.20", 49320, without("discovery"), true, "Compatible" },
        { "a newer protocol", "192.168.1.20", 49320, with("proto", "3"), false, "Update required" },
        { "a newer resume protocol", "192.168.1.20", 49320, with("transferProtocol", "5"), false, "Resume transfer update required" },
        { "no security", "192.168.1.20", 49320, with("secure", "0"), false, "Secure transfer required" },
        { "another suite", "192.168.1.20", 49320, with("crypto", "x25519-hkdf-sha256-chacha20poly1305-v1"), false,
          "Manual fallback available" },
        { "port 0", "192.168.1.20", 0, desktop, false, "Manual fallback available" },
        { "no host", "", 49320, desktop, false, "Manual fallback available" },
    };

    for (const auto& c : cases)
    {
        const auto service = makeTransferDiscoveryService("Nolk Studio - Mac", "local.", c.host, c.port, c.txt);
        EXPECT_EQ(service.compatible, c.compatible) << c.what;
        EXPECT_EQ(service.statusText, c.status) << c.what;
        EXPECT_EQ(service.detail, "local.");
        // This comes from the record's deviceName; the service name passed in was "Nolk Studio -
        // Mac".
        EXPECT_EQ(service.deviceName, "Mac");
    }

    // When several versions differ, the last check wins.
    auto both = with("proto", "3");
    // Alone, the changed proto gives "Update required", as in the table; the security status
    // replaces it here.
    both["secure"] = "0";
    EXPECT_EQ(makeTransferDiscoveryService("n", "", "h", 1, both).statusText, "Secure transfer required");
    EXPECT_EQ(transferBonjourBrowserType(), "_nolkstudio-transfer._tcp.");
    EXPECT_EQ(transferTxtValue(desktop, "missing"), "");
}

TEST(BonjourAdvertiser, WithoutADiscoveryDaemonRegistrationFailsWithThePlatformError)
{
    // Declared before the advertiser so that the isolation is in place for its whole life, its
    // destruction included.
    test::IsolatedDiscovery noDaemon;
    NolkBonjourAdvertiser advertiser;

    EXPECT_FALSE(advertiser.start("Nolk Studio - Test", transferBonjourServiceType, 49320, makeTransferTxtRecords("Test", "linux", "s", "0.1.0")));
    EXPECT_FALSE(advertiser.isRunning());
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the platform's error code open.
    EXPECT_EQ(advertiser.lastError().rfind("DNSServiceRegister failed: ", 0), 0u) << advertiser.lastError();

    // Stopping after a failed start must be harmless and leave the advertiser not running.
    advertiser.stop();
    EXPECT_FALSE(advertiser.isRunning());
}

} // namespace
} // namespace nolk::link
