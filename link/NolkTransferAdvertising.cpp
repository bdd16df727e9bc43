#include "link/NolkTransferAdvertising.h"

#include "link/NolkTransferStatePublisher.h"

namespace nolk::link
{
namespace
{
// The link version a browsing phone reads in the record.
const char* const advertisedLinkVersion = "0.1.0";
const char* const discoveryUnavailable = "Discovery unavailable";
} // namespace

NolkTransferAdvertising::NolkTransferAdvertising(NolkAdvertiserFactory factory, NolkTransferStatePublisher& statePublisher,
                                                 const std::atomic<bool>& cancel)
    : makeAdvertiser(std::move(factory)), publisher(statePublisher), cancelRequested(cancel)
{
}

NolkTransferAdvertising::~NolkTransferAdvertising()
{
    if (advertiser != nullptr)
        advertiser->stop();
}

void NolkTransferAdvertising::startAdvertising(const juce::String& deviceName)
{
    const auto session = publisher.state();

    if (session.port <= 0)
        return;

    const auto txt = makeTransferTxtRecords(deviceName, currentTransferPlatformName(), session.sessionId, advertisedLinkVersion);
    auto started = makeAdvertiser ? makeAdvertiser() : nullptr;

    if (started == nullptr || ! started->start(session.serviceName, transferBonjourServiceType, session.port, txt))
    {
        auto hint = started != nullptr ? started->lastError() : std::string();

        if (hint.empty())
            hint = "Use manual IP and port if this desktop is not listed.";

        publisher.publish([&hint](auto& state) {
            state.discoveryText = discoveryUnavailable;
            state.discoveryHint = hint;
        });
        return;
    }

    bool kept = false;

    {
        const juce::ScopedLock scoped(advertiserLock);

        // Checked under the lock that stopAdvertising takes after setting the flag, so a
        // registration never outlives a stop that ran meanwhile.
        if (! cancelRequested.load())
        {
            std::swap(advertiser, started);
            kept = true;
        }
    }

    // Now the earlier registration, or the new one when the session is being stopped.
    if (started != nullptr)
        started->stop();

    started.reset();

    if (! kept)
        return;

    // A stop that came after the registration publishes "Discovery stopped"; this text must
    // not land after it.
    publisher.publish([this](auto& state) {
        if (cancelRequested.load())
            return;

        state.discoveryText = "Advertising encrypted transfer";
        state.discoveryHint.clear();
    });
}

void NolkTransferAdvertising::stopAdvertising()
{
    std::unique_ptr<NolkLocalNetworkAdvertiser> removed;

    {
        const juce::ScopedLock scoped(advertiserLock);
        std::swap(removed, advertiser);
    }

    if (removed != nullptr)
        removed->stop();

    removed.reset();

    publisher.publish([](auto& state) {
        if (state.discoveryText != discoveryUnavailable)
            state.discoveryText = "Discovery stopped";
    });
}

} // namespace nolk::link
