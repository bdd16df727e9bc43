// The SEND A, SEND B and MASTER block: what it shows of the values pushed in, and how the
// edits on its strips reach its owner tagged with their send.
#include "desktop/mixer/DesktopMixerOutputSection.h"

#include "audio/engine/MixerStereoPeak.h"
#include "domain/MixerChannelState.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using nolk::desktop::DesktopMixerOutputSection;
using Strip = nolk::desktop::DesktopChannelStripComponent;
using EditKind = Strip::EditKind;
using Target = nolk::runtime::MixerInsertTarget;

// Holds one output section with no callbacks set, so a test first sees its starting state and then
// adds the callbacks it wants to watch.
class DesktopMixerOutputSectionTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse: JUCE has to be up before the
    // section is made and must stay up until it is gone.
    juce::ScopedJuceInitialiser_GUI juce;
    nolk::ui::ThemeSettings theme;
    // The section is built on the theme above, which therefore has to be declared first and
    // outlive it.
    DesktopMixerOutputSection section { theme };
    std::vector<std::string> log;
};

TEST_F(DesktopMixerOutputSectionTest, StartsAsThreeOutputStripsInTheirSection)
{
    const struct
    {
        DesktopMixerOutputSection::StripIndex index;
        const char* name;
        Strip::ChannelKind kind;
        float volume;
        Target::Kind target;
        bool divider;
    } cases[] = {
        { DesktopMixerOutputSection::sendAStrip, "SEND A", Strip::ChannelKind::send, -3.0f, Target::Kind::SendA, true },
        { DesktopMixerOutputSection::sendBStrip, "SEND B", Strip::ChannelKind::send, -3.0f, Target::Kind::SendB, true },
        { DesktopMixerOutputSection::masterStrip, "MASTER", Strip::ChannelKind::master, 0.0f, Target::Kind::Master, false },
    };
    // A width of 322 gives three strips of 100 px from x = 11 with 11 px left over on the right;
    // the loop moves x on by 100 for each.
    section.setBounds(0, 0, 322, 400);
    int x = 11;
    for (const auto& c : cases)
    {
        auto& strip = section.strip(c.index);
        EXPECT_EQ(strip.channelName(), c.name);
        EXPECT_EQ(strip.getComponentID(), c.name);
        EXPECT_EQ(strip.channelKind(), c.kind);
        EXPECT_FLOAT_EQ(strip.volumeDecibels(), c.volume);
        ASSERT_TRUE(strip.insertTarget().has_value());
        EXPECT_EQ(strip.insertTarget()->kind, c.target);
        EXPECT_EQ(strip.showsDivider(), c.divider);
        EXPECT_EQ(strip.insertCount(), 0);
        EXPECT_TRUE(strip.isAddInsertEnabled());
        EXPECT_FALSE(strip.hasSends());
        EXPECT_EQ(strip.getBounds(), juce::Rectangle<int>(x, 9, 100, 382)) << c.name;
        x += 100;
    }
    // A section too narrow for its margins must empty the bounds it gave out before, not leave the
    // strips where they were.
    section.setBounds(0, 0, 20, 400);
    EXPECT_TRUE(section.strip(DesktopMixerOutputSection::masterStrip).getBounds().isEmpty());
}

TEST_F(DesktopMixerOutputSectionTest, ShowsPushedValuesClampedAndIgnoresUnknownSends)
{
    nolk::domain::MixerChannelState master;
    // Each value lies outside its range on purpose: -120 dB is shown as -96, a pan of 2 as 1, and
    // the left peak of 1.5 as 1.
    master.levelDecibels = -120.0;
    master.pan = 2.0;
    // Solo is pushed in together with mute, but only mute may show, because the master strip does
    // not take on a solo state.
    master.soloed = true;
    master.muted = true;
    section.setMasterMix(master, { 1.5f, 0.25f });
    const auto& m = section.strip(DesktopMixerOutputSection::masterStrip);
    EXPECT_FLOAT_EQ(m.volumeDecibels(), -96.0f);
    EXPECT_FLOAT_EQ(m.pan(), 1.0f);
    EXPECT_FLOAT_EQ(m.meterLeft(), 1.0f);
    EXPECT_FLOAT_EQ(m.meterRight(), 0.25f);
    EXPECT_TRUE(m.isMuted());
    EXPECT_FALSE(m.isSoloed());

    nolk::domain::MixerChannelState send;
    send.levelDecibels = -10.0;
    // Only 0 and 1 name a send, so these are the nearest wrong indexes on either side.
    for (const int index : { 2, -1 })
    {
        section.setSendMix(index, send);
        section.setSendInsertEffects(index, { { "Reverb", false, "fx" } });
    }
    // Still at the starting -3 dB and without inserts: a wrong index must not fall through to
    // either send.
    for (auto index : { DesktopMixerOutputSection::sendAStrip, DesktopMixerOutputSection::sendBStrip })
    {
        EXPECT_FLOAT_EQ(section.strip(index).volumeDecibels(), -3.0f);
        EXPECT_EQ(section.strip(index).insertCount(), 0);
    }
    // The same values with a valid index do arrive, which proves that the index and not the data
    // was turned down above.
    section.setSendMix(1, send);
    section.setSendInsertEffects(1, { { "Reverb", false, "fx" } });
    EXPECT_FLOAT_EQ(section.strip(DesktopMixerOutputSection::sendBStrip).volumeDecibels(), -10.0f);
    EXPECT_EQ(section.strip(DesktopMixerOutputSection::sendBStrip).insertCount(), 1);
}

TEST_F(DesktopMixerOutputSectionTest, EditsArriveTaggedWithTheirSend)
{
    // Unset callbacks: every edit changes only the strip's own display.
    auto& sendA = section.strip(DesktopMixerOutputSection::sendAStrip);
    auto& sendB = section.strip(DesktopMixerOutputSection::sendBStrip);
    auto& master = section.strip(DesktopMixerOutputSection::masterStrip);
    // The strips' callbacks are called here without a check, so the section must have set them
    // itself and must cope with its own being empty.
    for (auto* strip : { &sendA, &sendB, &master })
    {
        strip->onPanChanged(0.5f);
        strip->onInsertMoved(0, 2);
        strip->onMapMidi(EditKind::pan);
        strip->onEditGestureEnded();
    }
    // Edits that an output strip does not offer are left unset on it, such as a send level on a
    // send or a name on the master.
    EXPECT_FALSE(sendA.onSendAChanged);
    EXPECT_FALSE(master.onSoloChanged);
    EXPECT_FALSE(master.onNameCommitted);
    EXPECT_FALSE(master.onEditAutomation);

    // The pan goes through juce::String because std::to_string would write -0.500000 where the
    // expected log has -0.5.
    section.onSendPanChanged = [this](int send, float pan) { log.push_back("pan " + std::to_string(send) + " " + juce::String(pan).toStdString()); };
    section.onMasterPanChanged = [this](float pan) { log.push_back("master pan " + juce::String(pan).toStdString()); };
    section.onSendInsertMoved = [this](int send, int from, int to) {
        log.push_back("moved " + std::to_string(send) + " " + std::to_string(from) + " " + std::to_string(to));
    };
    section.onSendInsertDropped = [this](int send, Strip::InsertDragPayload payload, int index) {
        log.push_back("dropped " + std::to_string(send) + " " + payload.effectId + " " + std::to_string(index));
    };
    section.onMasterInsertDropped = [this](Strip::InsertDragPayload payload, int index) {
        log.push_back("master dropped " + payload.effectId + " " + std::to_string(index));
    };
    section.onSendEditGestureStarted = [this](int send, EditKind kind) {
        log.push_back("start " + std::to_string(send) + " " + Strip::editKindText(kind).toStdString());
    };
    section.onMasterEditGestureStarted = [this](EditKind kind) { log.push_back("master start " + Strip::editKindText(kind).toStdString()); };
    // The end of a gesture carries no send number and is shared with the master, so an owner has
    // to remember which start it belongs to.
    section.onEditGestureEnded = [this] { log.push_back("end"); };
    section.onSendMapMidi = [this](int send, EditKind) { log.push_back("map " + std::to_string(send)); };
    section.onMasterMapMidi = [this](EditKind) { log.push_back("master map"); };

    // The payload names the master, yet its drop on SEND B is logged with 1: the tag comes from
    // the strip that received the drop.
    const Strip::InsertDragPayload payload { Target::master(), "fx-1", "Reverb", 0 };
    sendA.onEditGestureStarted(EditKind::pan);
    sendA.onPanChanged(-0.5f);
    sendA.onEditGestureEnded();
    sendA.onInsertMoved(1, 3);
    sendB.onInsertDropped(payload, 2);
    sendB.onMapMidi(EditKind::volume);
    master.onEditGestureStarted(EditKind::volume);
    master.onPanChanged(0.25f);
    master.onEditGestureEnded();
    master.onInsertDropped(payload, 0);
    master.onMapMidi(EditKind::mute);
    // Comparing the whole log also checks the order and that each of the eleven calls arrived
    // exactly once, with nothing sent to both a send and the master.
    EXPECT_EQ(log, (std::vector<std::string> { "start 0 PAN", "pan 0 -0.5", "end", "moved 0 1 3", "dropped 1 fx-1 2",
                                                "map 1", "master start VOLUME", "master pan 0.25", "end",
                                                "master dropped fx-1 0", "master map" }));
}

} // namespace
