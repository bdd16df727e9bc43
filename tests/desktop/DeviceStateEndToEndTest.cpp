// The real application on a private display with a JACK server of the test's own: while the
// server is gone, PLAY and the pads are silent, and the transport says so in a line above its
// buttons (no dialog); when the server is back and the application has its device again, the
// line goes.
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/ScreenshotColourProbes.h"

#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;

TEST(DeviceStateEndToEndTest, TheTransportSaysTheDeviceIsGoneAndStopsSayingItOnReconnection)
{
    ApplicationUnderTest app({ "1280x720x24", true, 256 });
    ASSERT_EQ(app.problem(), "");
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";

    const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(app.content().withZeroOrigin(), 0.5f, false);
    const auto transport = metrics.transport + app.content().getPosition();
    // The line above the buttons, in the colour of what is wrong.
    const auto lineArea = transport.withHeight(13);
    const auto warning = role(nolk::ui::ThemeColourRole::transportRecordArmedText);
    const auto saysNoDevice = [&] { return countNear(app.capture(), lineArea, warning, 40) > 20; };

    // Once the device plays, nothing is said.
    ASSERT_TRUE(waitUntil([&] { return !saysNoDevice(); }, 60s)) << "the device never opened";
    app.screenshot("device-state-playing.png");

    auto* jack = app.jack();
    ASSERT_TRUE(jack->kill()) << "jackd did not end";
    ASSERT_TRUE(waitUntil(saysNoDevice, 60s)) << "the transport did not say the device is gone";
    app.screenshot("device-state-gone.png");

    ASSERT_TRUE(jack->restart()) << jack->problem();
    ASSERT_TRUE(waitUntil([&] { return !saysNoDevice(); }, 90s)) << "the line stayed after the server was back";
    app.screenshot("device-state-back.png");
    EXPECT_EQ(app.stop(), std::optional<int> { 0 });
}

} // namespace
