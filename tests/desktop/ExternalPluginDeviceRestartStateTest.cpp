// A device restart releases every hosted plug-in and prepares them again from the states the
// engine keeps, which the project captures only at its own operations: what the user changed in
// a plug-in since must come back with it, and reach a save made while the device is down, unless
// the project itself gave the insert another state in between (an undo, a load).
#include "tests/desktop/HostedPluginFixture.h"

#include <thread>

namespace nolk::test
{
namespace
{

class ExternalPluginDeviceRestartStateTest : public HostedPluginTest
{
protected:
    enum class Release
    {
        onMessageThread,
        // A sound server's death: detached on its notice thread, finished by the next prepare.
        elsewhere,
        // The same, finished by the message thread's tick before the device starts again.
        elsewhereThenTick,
    };

    void release(Release how)
    {
        if (how == Release::onMessageThread)
        {
            host.releaseExternalPluginInserts();
            return;
        }
        std::thread elsewhere([this] { host.releaseExternalPluginInserts(); });
        elsewhere.join();
        if (how == Release::elsewhereThenTick)
            desktop::DesktopExternalPluginHostTestAccess::tick(host);
    }

    float gainOf(const std::string& effectId)
    {
        auto* slot = slotOf(effectId);
        if (slot == nullptr || slot->instance == nullptr)
            return -1.0f;
        return slot->instance->getParameters()[0]->getValue();
    }

    void setGain(const std::string& effectId, float value)
    {
        auto* slot = slotOf(effectId);
        ASSERT_NE(slot, nullptr);
        ASSERT_NE(slot->instance, nullptr);
        slot->instance->getParameters()[0]->setValueNotifyingHost(value);
    }

    // One block of a steady 0.5 through the insert at bank 0, position 0.
    float processedLevel(const std::string& effectId)
    {
        auto buffer = filled(2, 512, 0.5f);
        host.processExternalPluginInsert(0, 0, effectId, buffer);
        return buffer.getMagnitude(0, 0, 512);
    }

    // Test Gain's saved state at the gain, as the project would keep it.
    domain::ExternalPluginInsertState savedAt(float value)
    {
        EXPECT_TRUE(prepareInsert("fx-saver", gainState, 0, 1));
        setGain("fx-saver", value);
        auto saved = host.captureStateForEffectId("fx-saver");
        impl().retainExternalPluginInserts({});
        EXPECT_TRUE(saved.has_value());
        return saved.value_or(gainState);
    }
};

TEST_F(ExternalPluginDeviceRestartStateTest, AnEditSinceTheLoadComesBackUnlessTheProjectChangedTheState)
{
    const auto loaded = savedAt(0.8f);
    const auto changedByProject = savedAt(0.4f);
    struct Case
    {
        const char* name;
        Release release;
        bool edited; // the user turned the gain to 0.25 in the live plug-in
        bool projectChanged; // the next prepare brings the project's state at 0.4
        float expectedGain;
    };
    const Case cases[] = {
        { "here, edited", Release::onMessageThread, true, false, 0.25f },
        { "here, not edited", Release::onMessageThread, false, false, 0.8f },
        { "here, project changed", Release::onMessageThread, true, true, 0.4f },
        { "elsewhere, edited", Release::elsewhere, true, false, 0.25f },
        { "elsewhere, not edited", Release::elsewhere, false, false, 0.8f },
        { "elsewhere, project changed", Release::elsewhere, true, true, 0.4f },
        { "elsewhere and tick, edited", Release::elsewhereThenTick, true, false, 0.25f },
        { "elsewhere and tick, not edited", Release::elsewhereThenTick, false, false, 0.8f },
        { "elsewhere and tick, project changed", Release::elsewhereThenTick, true, true, 0.4f },
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        ASSERT_TRUE(prepareInsert("fx-1", loaded));
        ASSERT_FLOAT_EQ(gainOf("fx-1"), 0.8f);
        if (each.edited)
            setGain("fx-1", 0.25f);

        release(each.release);
        ASSERT_EQ(slotOf("fx-1"), nullptr);
        ASSERT_TRUE(prepareInsert("fx-1", each.projectChanged ? changedByProject : loaded));

        EXPECT_FLOAT_EQ(gainOf("fx-1"), each.expectedGain);
        EXPECT_NEAR(processedLevel("fx-1"), 0.5f * each.expectedGain, 1.0e-5f);
        // What a save captures now is what plays.
        const auto captured = host.captureStateForEffectId("fx-1");
        ASSERT_TRUE(captured.has_value());
        EXPECT_EQ(captured->stateBase64 == loaded.stateBase64, each.expectedGain == 0.8f);
        impl().retainExternalPluginInserts({});
    }
}

// A save made while the device is down (no instance loaded) writes what the user changed too,
// unless the project stores another state by then; what it writes is what plays once the device
// is back.
TEST_F(ExternalPluginDeviceRestartStateTest, ASaveWhileTheDeviceIsDownWritesTheEditUnlessTheProjectChangedTheState)
{
    const auto loaded = savedAt(0.8f);
    const auto changedByProject = savedAt(0.4f);
    struct Case
    {
        const char* name;
        Release release;
        bool edited;
        bool projectChanged; // the project stores the state at 0.4 when it saves
    };
    const Case cases[] = {
        { "here, edited", Release::onMessageThread, true, false },
        { "here, not edited", Release::onMessageThread, false, false },
        { "here, project changed", Release::onMessageThread, true, true },
        { "elsewhere, edited", Release::elsewhere, true, false },
        { "elsewhere, project changed", Release::elsewhere, true, true },
        { "elsewhere and tick, edited", Release::elsewhereThenTick, true, false },
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        ASSERT_TRUE(prepareInsert("fx-1", loaded));
        if (each.edited)
            setGain("fx-1", 0.25f);
        const auto live = host.captureStateForEffectId("fx-1");
        ASSERT_TRUE(live.has_value());

        release(each.release);
        ASSERT_EQ(slotOf("fx-1"), nullptr);
        const auto stored = each.projectChanged ? changedByProject : loaded;
        const auto saved = host.captureStateForSave("fx-1", stored);
        if (each.projectChanged)
        {
            EXPECT_FALSE(saved.has_value()) << "the project's own state is kept";
        }
        else
        {
            ASSERT_TRUE(saved.has_value());
            EXPECT_EQ(saved->stateBase64, live->stateBase64);
        }

        // The device comes back with the state the project now stores.
        ASSERT_TRUE(prepareInsert("fx-1", saved.value_or(stored)));
        const float expected = each.projectChanged ? 0.4f : (each.edited ? 0.25f : 0.8f);
        EXPECT_FLOAT_EQ(gainOf("fx-1"), expected);
        impl().retainExternalPluginInserts({});
    }
}

} // namespace
} // namespace nolk::test
