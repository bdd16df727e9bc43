#pragma once

// Shared set-up of the stem-separation client's end-to-end tests: a fake web service, a
// source WAV, an output folder, recorded progress and a logger that keeps every line.
#include "tests/support/FakeLalalServer.h"

#include "audio/samples/LalalAiStemSeparationService.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace nolk::audio::test
{
// The fake service's address of an API path, short for the many scripted answers.
inline std::string api(const std::string& path)
{
    return FakeLalalServer::api(path);
}

class CapturingLogger : public juce::Logger
{
public:
    void logMessage(const juce::String& message) override
    {
        std::lock_guard<std::mutex> guard(lock);
        lines.add(message);
    }

    juce::StringArray captured() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return lines;
    }

private:
    mutable std::mutex lock;
    juce::StringArray lines;
};

class StemServiceFixture : public ::testing::Test
{
protected:
    using Service = LalalAiStemSeparationService;

    static constexpr const char* testKey = "test-license-key";

    void SetUp() override
    {
        server.scriptHappyJob();
        // Test processes run side by side, so the folder name must be unique to this one.
        workFolder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                         .getChildFile("nolk-stem-service-test-" + juce::Uuid().toString());
        ASSERT_TRUE(workFolder.createDirectory().wasOk());
        sourceFile = workFolder.getChildFile("pad source.wav");
        const auto bytes = smallWavBytes(2048);
        ASSERT_TRUE(sourceFile.replaceWithData(bytes.data(), bytes.size()));
        outputFolder = workFolder.getChildFile("stems");
        juce::Logger::setCurrentLogger(&logger);
    }

    void TearDown() override
    {
        juce::Logger::setCurrentLogger(nullptr);
        workFolder.deleteRecursively();
    }

    static Service::Options fastOptions()
    {
        Service::Options options;
        options.waitScale = 0.01;
        return options;
    }

    Service::Request request(const juce::String& stem = "vocals", const juce::String& stemLabel = "VOCAL") const
    {
        return {server.baseUrl(), testKey, sourceFile, outputFolder, stem, stemLabel};
    }

    Service::Result run(Service& service, const Service::Request& runRequest)
    {
        progress.clear();
        return service.separate(runRequest, [this](const Service::Progress& step) { progress.push_back(step); });
    }

    Service::Result run(const Service::Request& runRequest)
    {
        return run(service, runRequest);
    }

    Service::Result run()
    {
        return run(request());
    }

    juce::Array<juce::File> outputFiles() const
    {
        return outputFolder.findChildFiles(juce::File::findFiles, false);
    }

    FakeLalalServer server;
    Service service{fastOptions()};
    CapturingLogger logger;
    juce::File workFolder;
    juce::File sourceFile;
    juce::File outputFolder;
    std::vector<Service::Progress> progress;
};
} // namespace nolk::audio::test
