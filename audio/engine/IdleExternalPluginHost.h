#pragma once

#include "audio/engine/ExternalPluginInsertProcessor.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nolk::audio
{

// A plug-in host that hosts nothing: every preparation and every process fails, every figure
// is zero and every state is empty. The application uses it until a real host is built; test
// hosts derive from it and override only the calls they are about.
class IdleExternalPluginHost : public ExternalPluginInsertProcessor
{
public:
    bool prepareExternalPluginInsert(int, int, const std::string&, const domain::ExternalPluginInsertState&,
                                     std::uint64_t, double, int, int) override
    {
        return false;
    }
    void retainExternalPluginInserts(const std::vector<std::string>&) override {}
    bool processExternalPluginInsert(int, int, const std::string&, juce::AudioBuffer<float>&) override
    {
        return false;
    }
    int externalPluginLatencySamples(int, int, const std::string&) override { return 0; }
    std::uint64_t externalPluginLatencyRevision() const override { return 0; }
    ExternalPluginProcessMetrics externalPluginProcessMetrics() const override { return {}; }
    void resetExternalPluginProcessMetrics() override {}
    std::optional<domain::ExternalPluginInsertState> captureStateForEffectId(const std::string&) override
    {
        return std::nullopt;
    }
    void prepareExternalInstrument(const std::string&, const domain::ExternalPluginInsertState&, double, int,
                                   int) override
    {
    }
    void noteOnExternalInstrument(const std::string&, int, int, int) override {}
    void noteOffExternalInstrument(const std::string&, int, int) override {}
    bool processExternalInstrument(const std::string&, juce::AudioBuffer<float>&, int, int) override { return false; }
    void releaseExternalPluginInserts() override {}
    // A render's own host hosts nothing either, so renders go on as the live engine plays.
    std::unique_ptr<ExternalPluginInsertProcessor> createOfflineRenderHost() override
    {
        return std::make_unique<IdleExternalPluginHost>();
    }
};

} // namespace nolk::audio
