// The service's lifecycle: token, ports, the discovery file and restarts.
#include "McpHostFixture.h"
#include "mcp/McpJson.h"
#include "tests/support/PortHolder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace nolk::mcp::test
{
namespace
{
// The tests take a service through start, stop, token change and destruction, and compare what its
// getters say with the discovery file on disk and with the status a ping gets over HTTP. The
// fixture sets up the config folder before the host, so the file each service writes can be found
// through that folder. The two bounds are the lowest and highest port a start may settle on. They
// also tell the later tests which ports to occupy, so they must stay equal to the range the
// service itself searches.
constexpr int firstPort = 55124;
constexpr int lastPort = 55139;

// Uses lstat, so a link would report its own mode and not that of its target. The mask drops the
// file-type bits: a regular file with mode 0100600 gives 0600. A missing file gives 0, which fails
// a comparison with 0600.
unsigned permissionsOf(const juce::File& file)
{
    struct stat status {};
    return ::lstat(file.getFullPathName().toRawUTF8(), &status) == 0 ? (status.st_mode & 07777u) : 0u;
}

// With stat the link would be followed and S_ISLNK could not hold. A missing entry also gives
// false, so after a stop this shows only that no link is left.
bool isSymbolicLink(const juce::File& file)
{
    struct stat status {};
    return ::lstat(file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISLNK(status.st_mode);
}

class DesktopMcpServiceTest : public ::testing::Test
{
protected:
    // Declared ahead of the host, because members are built in order: the first getInstance call
    // creates the manager and makes the calling thread the message thread.
    juce::MessageManager* messageManager = juce::MessageManager::getInstance();
    // Must stay above the host: members are destroyed in reverse order, so the folder outlives the
    // service that removes its file from it.
    nolk::test::ScopedConfigFolder config;
    HeadlessMcpHost host;

    desktop::DesktopMcpService& service() { return host.service(); }
    juce::File discoveryFile() const { return config.discoveryFile(); }

    // Builds a new exchange on every call, so it picks up the port of the moment even after a
    // restart, while the caller may pass a token that is no longer valid.
    int statusWithToken(const juce::String& token)
    {
        return McpHttpExchange(service().port(), token).post(rpcRequest(1, "ping")).status;
    }
};

TEST_F(DesktopMcpServiceTest, StartWritesAPrivateDiscoveryFileAndASecondStartChangesNothing)
{
    EXPECT_FALSE(service().isRunning());
    EXPECT_TRUE(service().token().isEmpty());
    EXPECT_TRUE(service().url().isEmpty());
    EXPECT_FALSE(discoveryFile().exists());

    ASSERT_TRUE(service().start());
    const auto port = service().port();
    const auto token = service().token();
    EXPECT_GE(port, firstPort);
    EXPECT_LE(port, lastPort);
    EXPECT_EQ(token.length(), 64);
    EXPECT_TRUE(token.containsOnly("0123456789abcdef")) << token;
    EXPECT_EQ(service().url(), "http://127.0.0.1:" + juce::String(port) + "/mcp");

    juce::MemoryBlock bytes;
    ASSERT_TRUE(discoveryFile().loadFileAsData(bytes));
    // The raw bytes are kept because JUCE's text loading would swallow a byte-order mark before it
    // could be seen.
    const std::string text(static_cast<const char*>(bytes.getData()), bytes.getSize());
    EXPECT_EQ(text.front(), '{') << "no byte-order mark";
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    // Catches line breaks converted twice, "\r\r\n", which the loop below would let through since
    // the line feed still follows a carriage return.
    EXPECT_EQ(text.find("\r\r"), std::string::npos);
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n')
        {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "every break is CR LF";
        }
    }

    const auto document = juce::JSON::parse(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
    // Both sides pass through the same writer, so the file's spacing doesn't matter, but an extra
    // member, another member order or a port stored as a string would show.
    EXPECT_EQ(json::toOneLineText(document),
              json::toOneLineText(json::object(
                  { { "transport", "http" }, { "url", service().url() }, { "port", port }, { "token", token } })));
    EXPECT_EQ(permissionsOf(discoveryFile()), 0600u);
    EXPECT_EQ(permissionsOf(discoveryFile().getParentDirectory()), 0700u);

    const auto firstText = discoveryFile().loadFileAsString();
    // Starting a running service reports success without a new port or token, and the ping shows
    // that the old token still works.
    EXPECT_TRUE(service().start());
    EXPECT_EQ(service().port(), port);
    EXPECT_EQ(service().token(), token);
    EXPECT_EQ(discoveryFile().loadFileAsString(), firstText);
    EXPECT_EQ(statusWithToken(token), 200);
}

TEST_F(DesktopMcpServiceTest, StopRemovesTheFileAndKeepsTheTokenForTheNextStart)
{
    ASSERT_TRUE(service().start());
    const auto token = service().token();

    service().stop();
    EXPECT_FALSE(service().isRunning());
    EXPECT_FALSE(discoveryFile().exists());
    EXPECT_EQ(service().port(), 0);
    EXPECT_TRUE(service().url().isEmpty());
    // Unlike the port and the URL, the token outlives the stop, so clients set up with it keep
    // working after the next start.
    EXPECT_EQ(service().token(), token);

    ASSERT_TRUE(service().start());
    EXPECT_EQ(service().token(), token);
    EXPECT_TRUE(discoveryFile().existsAsFile());
}

TEST_F(DesktopMcpServiceTest, ANewTokenWhileStoppedStartsNothing)
{
    ASSERT_TRUE(service().start());
    const auto oldToken = service().token();
    service().stop();

    // True here means the token was replaced, not that a server runs.
    EXPECT_TRUE(service().restartWithNewToken());
    EXPECT_NE(service().token(), oldToken);
    EXPECT_EQ(service().token().length(), 64);
    EXPECT_FALSE(service().isRunning());
    EXPECT_FALSE(discoveryFile().exists());
}

TEST_F(DesktopMcpServiceTest, ANewTokenWhileRunningLocksTheOldOneOut)
{
    ASSERT_TRUE(service().start());
    const auto oldToken = service().token();

    ASSERT_TRUE(service().restartWithNewToken());
    ASSERT_TRUE(service().isRunning());
    const auto newToken = service().token();
    EXPECT_NE(newToken, oldToken);
    // The server was restarted, so both pings ask for its port again. The 401 therefore concerns
    // the token and not a dead connection.
    EXPECT_EQ(statusWithToken(oldToken), 401);
    EXPECT_EQ(statusWithToken(newToken), 200);

    const auto document = juce::JSON::parse(discoveryFile());
    EXPECT_EQ(document["token"].toString(), newToken);
    EXPECT_EQ(static_cast<int>(document["port"]), service().port());
}

TEST_F(DesktopMcpServiceTest, AHeldPortIsSkippedEvenWhenItsHolderSharesPorts)
{
    const nolk::test::PortHolder holder(firstPort);

    ASSERT_TRUE(service().start());
    // Bounds and not exactly 55125, since another process on the machine may hold the next port
    // too.
    EXPECT_GT(service().port(), firstPort);
    EXPECT_LE(service().port(), lastPort);
    EXPECT_EQ(statusWithToken(service().token()), 200);

    // A second instance of the application takes the next port, never this one's.
    nolk::test::ScopedConfigFolder otherConfig;
    HeadlessMcpHost other;
    ASSERT_TRUE(other.service().start());
    EXPECT_GT(other.service().port(), service().port());
}

TEST_F(DesktopMcpServiceTest, WithEveryPortHeldStartFailsAndLeavesNoFile)
{
    // The holders live until the end of the test, so all 16 ports from 55124 to 55139 stay taken
    // during the start and the token change.
    std::vector<std::unique_ptr<nolk::test::PortHolder>> holders;
    for (int port = firstPort; port <= lastPort; ++port)
        holders.push_back(std::make_unique<nolk::test::PortHolder>(port));

    EXPECT_FALSE(service().start());
    EXPECT_FALSE(service().isRunning());
    EXPECT_EQ(service().port(), 0);
    EXPECT_FALSE(discoveryFile().exists());
    // Nothing was running, so a new token restarts nothing and succeeds.
    EXPECT_TRUE(service().restartWithNewToken());
    EXPECT_FALSE(service().isRunning());
}

TEST_F(DesktopMcpServiceTest, ALinkPlantedAtTheFileNameIsReplacedNotWrittenThrough)
{
    const nolk::test::TemporaryFolder elsewhere;
    const auto target = elsewhere.file("precious.txt");
    ASSERT_TRUE(target.replaceWithText("keep me"));
    // The service has not started yet, so the folder must be made here or symlink would have
    // nowhere to put the link.
    ASSERT_TRUE(discoveryFile().getParentDirectory().createDirectory());
    ASSERT_EQ(::symlink(target.getFullPathName().toRawUTF8(), discoveryFile().getFullPathName().toRawUTF8()), 0);

    ASSERT_TRUE(service().start());
    EXPECT_FALSE(isSymbolicLink(discoveryFile()));
    EXPECT_EQ(juce::JSON::parse(discoveryFile())["token"].toString(), service().token());
    EXPECT_EQ(target.loadFileAsString(), "keep me");

    // A link planted while it runs is removed by the stop; its target stays.
    ASSERT_TRUE(discoveryFile().deleteFile());
    ASSERT_EQ(::symlink(target.getFullPathName().toRawUTF8(), discoveryFile().getFullPathName().toRawUTF8()), 0);
    service().stop();
    EXPECT_FALSE(isSymbolicLink(discoveryFile()));
    EXPECT_EQ(target.loadFileAsString(), "keep me");
}

TEST_F(DesktopMcpServiceTest, DestroyingTheServiceRemovesTheFile)
{
    {
        nolk::test::ScopedConfigFolder ownConfig;
        auto own = std::make_unique<HeadlessMcpHost>();
        ASSERT_TRUE(own->service().start());
        ASSERT_TRUE(ownConfig.discoveryFile().existsAsFile());
        // No stop call comes before this: destruction alone must remove the file. The folder is
        // declared first, so it is still there for the check.
        own.reset();
        EXPECT_FALSE(ownConfig.discoveryFile().exists());
    }
}

} // namespace
} // namespace nolk::mcp::test
