// The process's count of server losses and of those a running server has ended since. An open
// or a listing reads the count before its client connects; a loss noted after that read (the
// server died between the connect and the activation) must stay noted, or the type's poll never
// sees that server come back.
#include "audio/devices/JackClientsOfProcess.h"

#include <gtest/gtest.h>

namespace nolk::audio::test
{
namespace
{

TEST(JackClientsOfProcessTest, AServerBackEndsOnlyTheLossesSeenBeforeItsClientConnected)
{
    struct Case
    {
        const char* what;
        int lossesBeforeTheRead;
        int lossesAfterTheRead;
        bool lostAfterwards;
    };
    const Case cases[] {
        { "no loss", 0, 0, false },
        { "a loss before the client connected", 1, 0, false },
        { "a loss between the connect and the activation", 0, 1, true },
        { "losses before and after", 2, 1, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        JackClientsOfProcess::noteServerBack(JackClientsOfProcess::serverLosses());
        ASSERT_FALSE(JackClientsOfProcess::serverLost());

        for (int loss = 0; loss < c.lossesBeforeTheRead; ++loss)
            JackClientsOfProcess::noteServerLost();
        const int seen = JackClientsOfProcess::serverLosses();
        for (int loss = 0; loss < c.lossesAfterTheRead; ++loss)
            JackClientsOfProcess::noteServerLost();
        JackClientsOfProcess::noteServerBack(seen);
        EXPECT_EQ(JackClientsOfProcess::serverLost(), c.lostAfterwards);

        // The poll's later listing ends them all; a late open that read an older count brings
        // none back.
        JackClientsOfProcess::noteServerBack(JackClientsOfProcess::serverLosses());
        JackClientsOfProcess::noteServerBack(seen);
        EXPECT_FALSE(JackClientsOfProcess::serverLost());
    }
}

} // namespace
} // namespace nolk::audio::test
