#pragma once

// The stem service's stand-in on 127.0.0.1 for the controller and end-to-end tests: a whole
// successful job whose two stems are real WAV files, and answers held until the test says.
#include "tests/support/FakeLalalServer.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <tuple>

namespace nolk::test
{

// Holds the stand-in's answers until the test opens it, or at most `limit`.
class HeldAnswers
{
public:
    void hold(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, limit, [this] { return released; });
    }
    void release()
    {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    bool isReleased()
    {
        const std::lock_guard lock(mutex);
        return released;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
};

// Real audio for the two stems the happy job returns.
struct StemServiceWithRealStems
{
    StemServiceWithRealStems()
    {
        server.scriptHappyJob();
        for (const auto& [path, level] : { std::pair<const char*, float> { "/files/stem.wav", 0.6f },
                                           { "/files/back.wav", 0.2f } })
        {
            const auto file = stems.file(juce::String(path).fromLastOccurrenceOf("/", false, false));
            GeneratedAudio audio;
            audio.sampleRate = 48000.0;
            audio.numFrames = 24000;
            audio.sample = GeneratedAudioFiles::constant(level);
            EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
            juce::MemoryBlock bytes;
            EXPECT_TRUE(file.loadFileAsData(bytes));
            server.setDefault(path, audio::test::ScriptedAnswer::bytes(
                                        std::string(static_cast<const char*>(bytes.getData()), bytes.getSize())));
        }
    }

    // The check's answer: a task still running, so the job polls until cancelled.
    void keepTaskRunning()
    {
        server.setDefault(audio::test::FakeLalalServer::api("/check/"),
                          audio::test::ScriptedAnswer::json(
                              R"({"status": "success", "result": {"task-1": {"status": "progress", "progress": 40}}})"));
    }
    // A finished task with the given tracks ("type", "label", file path or "" for no address).
    void finishTaskWith(const std::vector<std::tuple<std::string, std::string, std::string>>& tracks)
    {
        std::string list;
        for (const auto& [type, label, path] : tracks)
            list += std::string(list.empty() ? "" : ", ") + R"({"type": ")" + type + R"(", "label": ")" + label
                    + R"(", "url": ")" + (path.empty() ? std::string() : server.address(path)) + R"("})";
        server.setDefault(audio::test::FakeLalalServer::api("/check/"),
                          audio::test::ScriptedAnswer::json(R"({"status": "success", "result": {"task-1": )"
                                                            R"({"status": "success", "result": {"tracks": [)"
                                                            + list + "]}}}}"));
    }
    std::size_t deletesOf(const std::string& sourceId) const
    {
        std::size_t count = 0;
        for (const auto& request : server.requestsTo(audio::test::FakeLalalServer::api("/delete/")))
            count += request.json().getProperty("source_id", {}).toString().toStdString() == sourceId ? 1 : 0;
        return count;
    }

    TemporaryFolder stems;
    audio::test::FakeLalalServer server;
};

} // namespace nolk::test
