/*
 * Checks what an engine is like before any device has started: how many voices it gets from its
 * options, and that it has no commands, playing voices or buses. The last test covers the offline
 * renderer's check of whether a project can be rendered at all. Engine internals are read through
 * the Access helper, while the pool size is also asked of the free function that computes it.
 */
#include "tests/audio/PadAuditionEngineTestHelpers.h"

#include "audio/engine/OfflineRenderer.h"
#include "domain/ProjectModel.h"

#include <gtest/gtest.h>

#include <iostream>
#include <limits>

namespace nolk::audio::test
{
namespace
{

struct VoicePoolCase
{
    std::int32_t mode;
    std::size_t maxVoices;
    std::size_t expectedVoices;
};

TEST(PadAuditionEngineConstruction, VoicePoolFollowsModeAndRequest)
{
    // A request of 0 means the mode picks the size: 256 for mode 1 and 64 for the others,
    // including an unknown -1. Any other request is taken as it is up to a ceiling of 512, so 1000
    // becomes 512 and 3 stays 3 in every mode.
    const VoicePoolCase cases[] = {
        { 1, 1000, 512 }, { 0, 1000, 512 }, { 0, 512, 512 }, { 0, 3, 3 }, { 1, 3, 3 }, { 2, 3, 3 },
        { 1, 0, 256 },    { 0, 0, 64 },     { 2, 0, 64 },     { -1, 0, 64 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", maxVoices " << c.maxVoices);
        PadAuditionEngineOptions options;
        options.mode = c.mode;
        options.maxVoices = c.maxVoices;
        EXPECT_EQ(voicePoolSize(options), c.expectedVoices);
        // The constructed engine must agree with the function, so the two cannot drift apart.
        EXPECT_EQ(Access::voiceCount(*makeEngine(options)), c.expectedVoices);
    }
}

// The engine's fixed tables are why it lives on the heap: the figure is printed for the record.
TEST(PadAuditionEngineConstruction, ReportsItsSize)
{
    std::cout << "sizeof(PadAuditionEngine) = " << sizeof(PadAuditionEngine) << " bytes\n";
    EXPECT_GT(sizeof(PadAuditionEngine), sizeof(PadAuditionEngine::SequencerPadTable));
}

TEST(PadAuditionEngineConstruction, FreshEngineHasNothingToPlay)
{
    auto engine = makeEngine();
    EXPECT_EQ(Access::pendingCommandCount(*engine), 0u);
    EXPECT_EQ(Access::activeVoiceCount(*engine), 0u);
    // No channels and no block size mean the buses stay empty until they are prepared. The rate
    // already has a usable default.
    EXPECT_EQ(Access::buses(*engine).channels(), 0);
    EXPECT_EQ(Access::buses(*engine).blockSize(), 0);
    EXPECT_DOUBLE_EQ(Access::sampleRate(*engine), 44100.0);
}

domain::ProjectModel projectWith(const std::string& id, double tempo)
{
    return domain::ProjectModel(domain::ProjectId(id), "Song", tempo, {}, domain::PlaybackTarget::defaultTarget(), {},
                                {}, {}, {}, {}, {});
}

TEST(OfflineRenderer, WantsAValidIdAndATempoOf20To320)
{
    // Both tempo limits are included and are tried from each side. The NaN case matters because
    // comparisons with NaN are false, so a check written as "below 20 or above 320" would let it
    // through.
    const struct
    {
        std::string id;
        double tempo;
        bool renderable;
    } cases[] = {
        { "project-1", 120.0, true }, { "project-1", 20.0, true },   { "project-1", 320.0, true },
        { "project-1", 19.99, false }, { "project-1", 320.01, false }, { "", 120.0, false },
        { "project-1", std::numeric_limits<double>::quiet_NaN(), false },
    };
    const OfflineRenderer renderer;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "id '" << c.id << "', tempo " << c.tempo);
        EXPECT_EQ(renderer.canRender(projectWith(c.id, c.tempo)), c.renderable);
    }
}

} // namespace
} // namespace nolk::audio::test
