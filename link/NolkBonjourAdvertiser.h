#pragma once

#include "link/NolkLocalNetworkAdvertiser.h"

#include <memory>

namespace nolk::link
{

// DNS-SD registration through the platform's Bonjour interface (on Linux, the Avahi
// daemon's compatibility library). The registration lives as long as it is held; nothing
// reads its results.
class NolkBonjourAdvertiser final : public NolkLocalNetworkAdvertiser
{
public:
    NolkBonjourAdvertiser();
    ~NolkBonjourAdvertiser() override;

    NolkBonjourAdvertiser(const NolkBonjourAdvertiser&) = delete;
    NolkBonjourAdvertiser& operator=(const NolkBonjourAdvertiser&) = delete;

    // Registers in the default domain on every interface. A refusal stores
    // "DNSServiceRegister failed: " and the platform's error number.
    bool start(const std::string& name, const std::string& serviceType, int port, const NolkTransferTxtRecords& txt) override;
    void stop() override;
    bool isRunning() const override;
    std::string lastError() const override;

private:
    class Registration;
    std::unique_ptr<Registration> registration;
    bool running { false };
    std::string error;
};

} // namespace nolk::link
