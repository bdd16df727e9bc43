/*
 * Tests the mixer routing first as a value and then as something handed from a publisher to the
 * audio thread. The value tests cover the identity key of an insert, the question whether a
 * routing needs device input, and the room that insert chains take up. The publication tests play
 * both threads in turn on one thread: they publish, take a routing through the test access, check
 * its slot and release it. A take has to be paired with a release, because the held slot is closed
 * to the publisher until then.
 */
#include "tests/audio/MixerTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

namespace nolk::audio::test
{
namespace
{

// A copy of the constant kept apart from the code under test, so a changed fold there makes the
// expected keys differ.
constexpr std::uint64_t goldenRatio = 0x9e3779b97f4a7c15ULL;

// The values of std::hash differ between standard libraries, so expected keys are computed here
// and not written as numbers.
std::uint64_t stringHash(const std::string& text)
{
    return std::hash<std::string> {}(text);
}

// Unsigned arithmetic wraps at 64 bits, which the fold relies on. The shifts of h make the order
// of the folds matter. With h = 0 and x = 1 the result is goldenRatio + 1.
std::uint64_t foldedByHand(std::uint64_t h, std::uint64_t x)
{
    return h ^ (x + goldenRatio + (h << 6) + (h >> 2));
}

// The three parameters are the fields that enter the key; the name is the same for all and does
// not.
domain::ExternalPluginInsertState plugin(const std::string& identifier, const std::string& format,
                                         const std::string& file)
{
    domain::ExternalPluginInsertState state;
    state.name = "Plate";
    state.identifier = identifier;
    state.formatName = format;
    state.fileOrIdentifier = file;
    return state;
}

TEST(MixerInsertIdentityKey, FoldsThePluginIdentityIntoTheEffectIdHash)
{
    const auto external = plugin("com.maker.plate", "VST3", "/plugins/Plate.vst3");

    // A built-in insert is its effect id alone; the plug-in fields do not count.
    EXPECT_EQ(mixerInsertIdentityKey("fx-1", false, external), stringHash("fx-1"));
    EXPECT_EQ(mixerInsertIdentityKey("fx-1", false, {}), mixerInsertIdentityKey("fx-1", false, external));

    // A hosted plug-in folds identifier, format and file in, in that order.
    std::uint64_t expected = stringHash("fx-1");
    expected = foldedByHand(expected, stringHash("com.maker.plate"));
    expected = foldedByHand(expected, stringHash("VST3"));
    expected = foldedByHand(expected, stringHash("/plugins/Plate.vst3"));
    EXPECT_EQ(mixerInsertIdentityKey("fx-1", true, external), expected);

    // Another plug-in on the same insert id is another instance, whatever field differs.
    EXPECT_NE(mixerInsertIdentityKey("fx-1", true, plugin("com.maker.hall", "VST3", "/plugins/Plate.vst3")),
              expected);
    EXPECT_NE(mixerInsertIdentityKey("fx-1", true, plugin("com.maker.plate", "AudioUnit", "/plugins/Plate.vst3")),
              expected);
    EXPECT_NE(mixerInsertIdentityKey("fx-1", true, plugin("com.maker.plate", "VST3", "/other/Plate.vst3")),
              expected);
    // Saved state is not identity: a new preset keeps the instance.
    auto withState = external;
    withState.stateBase64 = "AAAA";
    EXPECT_EQ(mixerInsertIdentityKey("fx-1", true, withState), expected);
}

TEST(MixerInsertIdentityKey, AFoldThatEndsAtZeroGivesOne)
{
    // x = -goldenRatio keeps h = 0 through each fold.
    const std::uint64_t cancelsTheFold = 0 - goldenRatio;
    // Without the external flag the three hashes are ignored: 0 becomes 1, while 42 below stays
    // 42.
    EXPECT_EQ(foldMixerInsertIdentityKey(0, false, 5, 6, 7), 1u);
    EXPECT_EQ(foldMixerInsertIdentityKey(0, true, cancelsTheFold, cancelsTheFold, cancelsTheFold), 1u);
    EXPECT_EQ(foldMixerInsertIdentityKey(42, false, 5, 6, 7), 42u);
    // A start of 0 is folded as 0. The change to 1 applies to the end result alone; done at the
    // start, it would give another key here.
    EXPECT_EQ(foldMixerInsertIdentityKey(0, true, 1, 2, 3),
              foldedByHand(foldedByHand(foldedByHand(0, 1), 2), 3));
}

struct NeedsAudioInputCase
{
    const char* name;
    // Edits a default routing, which by itself needs no input, so the answer comes from the edit.
    std::function<void(MixerRoutingSnapshot&)> edit;
    bool needsInput;
};

void PrintTo(const NeedsAudioInputCase& row, std::ostream* out)
{
    *out << row.name;
}


class MixerRoutingNeedsAudioInput : public ::testing::TestWithParam<NeedsAudioInputCase>
{
};

TEST_P(MixerRoutingNeedsAudioInput, AsTheRoutingSays)
{
    auto routing = makeRouting();
    GetParam().edit(*routing);
    EXPECT_EQ(PadAuditionEngine::mixerRoutingSnapshotNeedsAudioInput(*routing), GetParam().needsInput);
}

// Fills a track slot but leaves audioTrackRouteCount alone, so each case decides whether the slot
// is in use. An index past the slots throws.
void monitoredTrack(MixerRoutingSnapshot& routing, int index, std::uint64_t trackId, int inputChannel)
{
    auto& track = routing.audioTrackRoutes.at(static_cast<std::size_t>(index));
    track.trackId = trackId;
    track.inputMonitoring = true;
    track.inputChannel = inputChannel;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixerRoutingNeedsAudioInput,
    ::testing::Values(
        NeedsAudioInputCase { "default", [](MixerRoutingSnapshot&) {}, false },
        NeedsAudioInputCase { "midiPadWithAudioReturn",
                              [](MixerRoutingSnapshot& r) { r.padRoutes[37].audioInputChannel = 2; }, true },
        NeedsAudioInputCase { "audioReturnOfAnUnroutedPad",
                              [](MixerRoutingSnapshot& r) {
                                  r.padRoutes[37].audioInputChannel = 2;
                                  // The groups are 0 to 7, so 8 is the first index without a
                                  // group. The pad's input is the same as in the case before, and
                                  // the missing group alone turns the answer to false.
                                  r.padRoutes[37].groupIndex = 8;
                              },
                              false },
        NeedsAudioInputCase { "monitoredTrackWithInput",
                              [](MixerRoutingSnapshot& r) {
                                  // The track sits in slot 1, so the count has to be 2 to include
                                  // it. Its input channel 0 is a real channel, not a mark for
                                  // "none".
                                  r.audioTrackRouteCount = 2;
                                  monitoredTrack(r, 1, 7, 0);
                              },
                              true },
        NeedsAudioInputCase { "monitoredTrackWithoutInput",
                              [](MixerRoutingSnapshot& r) {
                                  r.audioTrackRouteCount = 1;
                                  // A channel of -1 means no input; monitoring alone does not ask
                                  // for one.
                                  monitoredTrack(r, 0, 7, -1);
                              },
                              false },
        NeedsAudioInputCase { "unmonitoredTrackWithInput",
                              [](MixerRoutingSnapshot& r) {
                                  r.audioTrackRouteCount = 1;
                                  monitoredTrack(r, 0, 7, 0);
                                  // The helper switches monitoring on, so it is switched off again
                                  // afterwards; the id and the channel stay valid.
                                  r.audioTrackRoutes[0].inputMonitoring = false;
                              },
                              false },
        NeedsAudioInputCase { "trackIdZeroIsSkipped",
                              [](MixerRoutingSnapshot& r) {
                                  r.audioTrackRouteCount = 1;
                                  // An id of 0 marks a slot without a track, even within the count
                                  // and with monitoring on.
                                  monitoredTrack(r, 0, 0, 0);
                              },
                              false },
        NeedsAudioInputCase { "trackBeyondTheCount",
                              [](MixerRoutingSnapshot& r) {
                                  r.audioTrackRouteCount = 1;
                                  // Slot 1 lies outside a count of 1, so what it holds must not be
                                  // read as a track.
                                  monitoredTrack(r, 1, 7, 0);
                              },
                              false },
        NeedsAudioInputCase { "countAboveTheCapacityReadsAll",
                              [](MixerRoutingSnapshot& r) {
                                  // A count of 1000 has to be cut to the 64 slots. The monitored
                                  // track is in slot 63, the last one, so the scan must reach it
                                  // and stop there.
                                  r.audioTrackRouteCount = 1000;
                                  monitoredTrack(r, 63, 7, 4);
                              },
                              true }),
    [](const auto& info) { return std::string(info.param.name); });

// Only strips with inserts hold room for them: a routing stays small, reads the same as one with
// room everywhere, and copying into a routing that already has the room (as publishing into a
// slot again does) reuses it.
TEST(MixerInsertRoom, OnlyStripsWithInsertsHoldRoomAndCopiesReuseIt)
{
    auto routing = std::make_unique<MixerRoutingSnapshot>();
    EXPECT_LT(sizeof(MixerRoutingSnapshot), 64u * 1024u);
    // Writing through a non-const index gives a strip its room, as the master shows below. The
    // const view makes sure that these reads cannot do the same.
    const auto& untouched = std::as_const(routing->padRoutes[5].route.inserts);
    EXPECT_FALSE(untouched.inserts.hasRoom());
    EXPECT_EQ(untouched.inserts[31].processorIndex, -1) << "a strip without room reads defaults";
    EXPECT_EQ(untouched.inserts[0].effectType, MixerInsertDescriptor {}.effectType);
    // The limit of 32 inserts holds for a strip without room as well: 31 reads defaults and 32
    // throws.
    EXPECT_THROW((void) untouched.inserts.at(32), std::out_of_range);

    auto& master = routing->masterRoute.inserts;
    // The first write makes room for the whole chain, so entry 0 can be read afterwards too. The
    // count does not follow from it and is set by hand.
    master.inserts[1].effectId = "fx-2";
    master.inserts[1].processorIndex = 4;
    master.count = 2;
    EXPECT_TRUE(master.inserts.hasRoom());
    EXPECT_EQ(master.inserts[0].processorIndex, -1) << "the rest of a new room holds defaults";
    EXPECT_FALSE(routing->groupRoutes[0].inserts.inserts.hasRoom());

    auto published = std::make_unique<MixerRoutingSnapshot>(*routing);
    EXPECT_EQ(published->masterRoute.inserts.inserts[1].effectId, "fx-2");
    EXPECT_FALSE(published->padRoutes[5].route.inserts.inserts.hasRoom());
    // Kept to compare after the assignment: an equal address shows that the entries were
    // overwritten in place.
    const auto* room = &published->masterRoute.inserts.inserts[0];
    // Changed after the first copy, so the 9 found in the published routing below can only come
    // from the second one.
    master.inserts[1].processorIndex = 9;
    {
        // Lives just for the assignment, so that building the two routings is not counted.
        nolk::test::AllocationCounter counter;
        *published = *routing;
        EXPECT_EQ(counter.allocations(), 0u) << "publishing again reuses the slot's room";
    }
    EXPECT_EQ(&published->masterRoute.inserts.inserts[0], room);
    EXPECT_EQ(published->masterRoute.inserts.inserts[1].processorIndex, 9);

    *published = MixerRoutingSnapshot {};
    // The old room is gone after this assignment, so the pointer taken above must not be used any
    // more.
    EXPECT_FALSE(published->masterRoute.inserts.inserts.hasRoom()) << "a routing without inserts frees the room";
}

TEST(MixerRoutingPublication, AFreshEngineHasTheDefaultRoutingPublished)
{
    auto engine = makeEngine();
    // Nothing was published by the test, so a routing here has to come from building the engine;
    // the audio side need not wait for a first publication.
    const auto* routing = Access::takeMixerRoutingForAudio(*engine);
    ASSERT_NE(routing, nullptr);
    EXPECT_EQ(routing->padRoutes[127].groupIndex, 0);
    EXPECT_EQ(routing->masterRoute.gain, 1.0f);
    EXPECT_EQ(routing->audioTrackRouteCount, 0);
    Access::releaseMixerRoutingForAudio(*engine);
}

// The audio thread takes the newest routing; the slot it holds is never written, however
// often the publisher publishes meanwhile.
TEST(MixerRoutingPublication, TheAudioThreadTakesTheNewestAndItsSlotIsNeverWritten)
{
    auto engine = makeEngine();
    auto routing = makeRouting();
    // Each call edits and publishes the same object. The routing taken below keeps its gain
    // through later calls, which shows that publishing copies into a slot.
    const auto publishWithMasterGain = [&](float gain) {
        routing->masterRoute.gain = gain;
        engine->publishMixerRoutingSnapshot(*routing, false);
    };

    publishWithMasterGain(0.1f);
    // The 0.1 before it is never taken: the reader goes straight to the newest routing and does
    // not work through a queue.
    publishWithMasterGain(0.2f);
    const auto* taken = Access::takeMixerRoutingForAudio(*engine);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->masterRoute.gain, 0.2f);

    // The slot number while a routing is held; -1 stands for no slot, as after the release below.
    const int held = Access::readingMixerRoutingSlot(*engine);
    ASSERT_NE(held, -1);
    for (int publication = 3; publication < 10; ++publication)
    {
        // Asked before each publication, when the choice decides which slot is about to be
        // overwritten. Seven publications, with gains from 0.3 to 0.9, pass while the same slot is
        // held.
        EXPECT_NE(engine->chooseWritableMixerRoutingSnapshot(), held);
        publishWithMasterGain(0.1f * static_cast<float>(publication));
        EXPECT_NE(Access::publishedMixerRoutingSlot(*engine), held);
        EXPECT_EQ(taken->masterRoute.gain, 0.2f);
        EXPECT_EQ(&Access::mixerRoutingSlot(*engine, held), taken);
    }
    Access::releaseMixerRoutingForAudio(*engine);
    EXPECT_EQ(Access::readingMixerRoutingSlot(*engine), -1);

    // The release alone does not change the routing; the next take brings the last publication,
    // 0.1 * 9. That product may differ from 0.9f in its last bit, hence the float comparison.
    taken = Access::takeMixerRoutingForAudio(*engine);
    ASSERT_NE(taken, nullptr);
    EXPECT_FLOAT_EQ(taken->masterRoute.gain, 0.9f);
    EXPECT_FLOAT_EQ(Access::latestMixerRouting(*engine).masterRoute.gain, 0.9f);
    Access::releaseMixerRoutingForAudio(*engine);
}

TEST(MixerRoutingPublication, PublishingRecordsWhetherTheRoutingNeedsDeviceInput)
{
    auto engine = makeEngine();
    auto routing = makeRouting();
    // Channel 0 is a valid input, so a test for a channel above zero would miss it.
    routing->padRoutes[3].audioInputChannel = 0;
    engine->publishMixerRoutingSnapshot(*routing, false);
    EXPECT_TRUE(Access::routingNeedsAudioInput(*engine));
    // The second publication has to clear the answer of the first; a flag that was only ever set
    // would fail here.
    engine->publishMixerRoutingSnapshot(*makeRouting(), false);
    EXPECT_FALSE(Access::routingNeedsAudioInput(*engine));
}

TEST(MixerRoutingPublication, ProducersFindATrackBusByTrackId)
{
    auto engine = makeEngine();
    auto routing = makeRouting();
    routing->audioTrackRouteCount = 3;
    routing->audioTrackRoutes[0].trackId = 40;
    // Slot 1 is left without an id, so the search for 42 has to go past a gap and give the slot
    // number 2, not the second place among the used tracks.
    routing->audioTrackRoutes[2].trackId = 42;
    routing->audioTrackRoutes[3].trackId = 43; // beyond the count
    engine->publishMixerRoutingSnapshot(*routing, false);

    EXPECT_EQ(Access::audioTrackRouteIndexForId(*engine, 42), -1); // no routing taken yet
    // The lookup reads the routing that the audio side has taken, so publishing alone is not
    // enough. The routing stays taken until all lookups are done.
    ASSERT_NE(Access::takeMixerRoutingForAudio(*engine), nullptr);
    EXPECT_EQ(Access::audioTrackRouteIndexForId(*engine, 40), 0);
    EXPECT_EQ(Access::audioTrackRouteIndexForId(*engine, 42), 2);
    EXPECT_EQ(Access::audioTrackRouteIndexForId(*engine, 43), -1);
    // An id of 0 names no track, so it finds nothing, although slot 1 lies within the count and
    // was given no id.
    EXPECT_EQ(Access::audioTrackRouteIndexForId(*engine, 0), -1);
    Access::releaseMixerRoutingForAudio(*engine);
}

} // namespace
} // namespace nolk::audio::test
