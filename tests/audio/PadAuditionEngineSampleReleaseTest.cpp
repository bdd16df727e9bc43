#include "tests/audio/PadAuditionEngineTestHelpers.h"

#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/RecordingAudioCommandHandlers.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace nolk::audio::test
{
namespace
{

using nolk::test::FakeAudioDeviceSetup;
using nolk::test::FakeAudioIODevice;
using nolk::test::GeneratedSampleFiles;
using nolk::test::OfflineAudioDriver;
using nolk::test::RecordingAudioCommandHandlers;
using nolk::test::TemporaryFolder;

// Which thread freed each decoded buffer.
struct ReleaseLog
{
    std::mutex mutex;
    std::vector<std::thread::id> freedOn;

    std::size_t count()
    {
        const std::lock_guard lock(mutex);
        return freedOn.size();
    }
};

// Decodes as the engine does, into a buffer whose deleter writes to the log.
SampleFileDecoder recordingDecoder(std::shared_ptr<ReleaseLog> log)
{
    return [log](const juce::File& file, std::int64_t maximumFrames) {
        auto decoded = decodeWholeSampleFile(file, maximumFrames);
        if (decoded.audio != nullptr)
            decoded.audio = SharedSampleBuffer(new juce::AudioBuffer<float>(*decoded.audio),
                                               [log](const juce::AudioBuffer<float>* buffer) {
                                                   {
                                                       const std::lock_guard lock(log->mutex);
                                                       log->freedOn.push_back(std::this_thread::get_id());
                                                   }
                                                   delete buffer;
                                               });
        return decoded;
    };
}

// A voice (here the recording handler) still plays a sample when the cache drops it; when the
// voice lets go on the audio thread, the buffer must survive until the message thread frees it.
TEST(PadAuditionEngineSampleRelease, ABufferDroppedByTheCacheIsFreedOnTheMessageThreadOnly)
{
    TemporaryFolder folder;
    const auto a = folder.file("a.wav");
    const auto b = folder.file("b.wav");
    ASSERT_TRUE(GeneratedSampleFiles::writeNoiseWav(a, 48000.0, 2, 4800));
    ASSERT_TRUE(GeneratedSampleFiles::writeNoiseWav(b, 48000.0, 2, 4800, 0.5f, 2));

    auto log = std::make_shared<ReleaseLog>();
    PadAuditionEngineOptions options;
    options.preparedAudio.memoryBudgetBytes = 2 * 4800 * sizeof(float); // room for one file
    options.preparedAudio.decoder = recordingDecoder(log);
    auto engine = makeEngine(options);
    RecordingAudioCommandHandlers voice;
    Access::setCommandHandlers(*engine, &voice);
    FakeAudioIODevice device(FakeAudioDeviceSetup { 48000.0, 256, 2, 0 });
    OfflineAudioDriver driver(*engine, device);
    driver.start();

    const auto renderOnAudioThread = [&](int blocks) {
        std::thread audioThread([&] {
            HeapUseCounter counter;
            driver.renderBlocks(blocks, 256);
            EXPECT_EQ(counter.deallocations(), 0u) << "the audio thread freed memory";
        });
        audioThread.join();
    };

    // A preview id is not kept for the sequencer, so only the ring and the voice hold A.
    ASSERT_EQ(engine->audition(sampleRequest(a, 4800, "browser-preview")), PadAuditionEngine::auditionPosted);
    renderOnAudioThread(2);
    ASSERT_NE(voice.heldAudio, nullptr);
    const std::weak_ptr<const juce::AudioBuffer<float>> aBuffer = voice.heldAudio;

    ASSERT_EQ(engine->audition(sampleRequest(b, 4800, "browser-preview")), PadAuditionEngine::auditionPosted);
    EXPECT_EQ(Access::preparedAudioCache(*engine).decodedFileCount(), 1u); // A was dropped
    renderOnAudioThread(1); // the voice now plays B; A is let go on the audio thread

    AudioCommand stop;
    stop.type = AudioCommandType::stopPad;
    stop.padTrackId = domain::PadTrackId("browser-preview");
    ASSERT_TRUE(engine->postAudioCommand(stop));
    renderOnAudioThread(1);
    EXPECT_EQ(voice.heldAudio, nullptr);
    EXPECT_FALSE(aBuffer.expired());
    EXPECT_EQ(log->count(), 0u);

    // The ring's old slot still refers to A until producers overwrite it.
    for (std::size_t n = 0; n < PadAuditionEngine::commandRingCapacity; ++n)
        ASSERT_TRUE(engine->postAudioCommand(stop));
    renderOnAudioThread(1);
    EXPECT_EQ(log->count(), 0u);

    engine->releaseRetiredSampleBuffers();
    EXPECT_TRUE(aBuffer.expired());
    ASSERT_EQ(log->count(), 1u);
    EXPECT_EQ(log->freedOn[0], std::this_thread::get_id());
    EXPECT_EQ(Access::preparedAudioCache(*engine).retiredBufferCount(), 0u);
}

} // namespace
} // namespace nolk::audio::test
