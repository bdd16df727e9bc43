// The address rules are checked here without connecting anywhere.
#include "audio/samples/StemServiceAddressRules.h"

#include <gtest/gtest.h>

namespace nolk::audio
{
namespace
{
struct DownloadCase
{
    const char* address;
    const char* apiBase;
    bool allowed;
};

TEST(StemServiceAddressRulesTest, DownloadAddressesAreAllowedOnlyOverHttpsOrLoopbackHttpFromALoopbackApi)
{
    const char* remoteBase = "https://www.lalal.ai/api/v1";
    const char* loopbackBase = "http://127.0.0.1:8080/api/v1";
    const DownloadCase cases[] = {
        {"https://d.lalal.ai/media/split/a.wav?x=1", remoteBase, true},
        {"HTTPS://D.LALAL.AI/a.wav", remoteBase, true},
        {"https://d.lalal.ai:8443/a.wav", remoteBase, true},
        {"https://[2001:db8::1]/a.wav", remoteBase, true},
        {"https://d.lalal.ai/a.wav", loopbackBase, true},
        {"http://127.0.0.1:9000/a.wav", loopbackBase, true},
        {"http://localhost:9000/a.wav", loopbackBase, true},
        {"http://[::1]:9000/a.wav", loopbackBase, true},
        {"http://127.1.2.3/a.wav", loopbackBase, true},
        // Plain http leaves this machine, or the API itself is remote.
        {"http://d.lalal.ai/a.wav", remoteBase, false},
        {"http://127.0.0.1:9000/a.wav", remoteBase, false},
        {"http://192.168.1.10/a.wav", loopbackBase, false},
        {"http://10.0.0.1/a.wav", loopbackBase, false},
        // Forms that read as loopback here but reach another host in the HTTP layer.
        {"http://127.0.0.1@192.168.1.10/a.wav", loopbackBase, false},
        {"http://127.0.0.1.evil.example/a.wav", loopbackBase, false},
        {"http://0127.0.0.1/a.wav", loopbackBase, false},
        {"http://2130706433/a.wav", loopbackBase, false},
        {"http://0x7f.0.0.1/a.wav", loopbackBase, false},
        {"https://user:secret@d.lalal.ai/a.wav", remoteBase, false},
        // Not web addresses at all, or malformed ones.
        {"file:///etc/passwd", loopbackBase, false},
        {"file://localhost/etc/passwd", loopbackBase, false},
        {"ftp://d.lalal.ai/a.wav", remoteBase, false},
        {"gopher://127.0.0.1/a", loopbackBase, false},
        {"/files/a.wav", loopbackBase, false},
        {"d.lalal.ai/a.wav", remoteBase, false},
        {"https:///a.wav", remoteBase, false},
        {"https://d.lalal.ai:0/a.wav", remoteBase, false},
        {"https://d.lalal.ai:99999/a.wav", remoteBase, false},
        {"https://d.lalal.ai/a b.wav", remoteBase, false},
        {"https://d.lalal.ai\\@127.0.0.1/a.wav", remoteBase, false},
        {"https://d.lalal.ai/a.wav\r\nX-Injected: 1", remoteBase, false},
        {"", remoteBase, false},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(StemServiceAddressRules::isAllowedDownloadAddress(testCase.address, testCase.apiBase),
                  testCase.allowed)
            << testCase.address << " with API " << testCase.apiBase;
}

TEST(StemServiceAddressRulesTest, ApiBaseMustUseHttpsUnlessItIsThisMachine)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://www.lalal.ai/api/v1", true},
        {"https://127.0.0.1:8443/api/v1", true},
        {"http://127.0.0.1:8080/api/v1", true},
        {"http://localhost/api", true},
        {"http://[::1]:8080", true},
        {"http://www.lalal.ai/api/v1", false},
        {"http://192.168.1.2/api/v1", false},
        {"http://127.0.0.1@www.lalal.ai/api/v1", false},
        {"ftp://www.lalal.ai/api/v1", false},
        {"file:///tmp/api", false},
        {"www.lalal.ai/api/v1", false},
        {"", false},
    };
    for (const auto& [base, allowed] : cases)
        EXPECT_EQ(StemServiceAddressRules::isAllowedApiBase(base), allowed) << base;
}

TEST(StemServiceAddressRulesTest, RedirectLocationsResolveAgainstTheCurrentAddress)
{
    const char* current = "http://127.0.0.1:9000/files/a.wav";
    const std::pair<const char*, const char*> cases[] = {
        {"https://cdn.example/b.wav", "https://cdn.example/b.wav"},
        {" /other/b.wav ", "http://127.0.0.1:9000/other/b.wav"},
        {"//127.0.0.1:9001/b.wav", "http://127.0.0.1:9001/b.wav"},
        {"b.wav", ""},
        {"../b.wav", ""},
        {"file:///etc/passwd", ""},
        {"", ""},
    };
    for (const auto& [location, expected] : cases)
        EXPECT_EQ(StemServiceAddressRules::resolveRedirect(current, location), juce::String(expected)) << location;
}
} // namespace
} // namespace nolk::audio
