/*
 * Announces a service over DNS-SD and holds at most one registration, which lasts as long as its
 * owning object. Starting withdraws any earlier announcement, registers the new one and takes over
 * its reference; stopping or destroying the advertiser releases it. No callback is passed, so
 * success means that the request was accepted, not that the name was free.
 */
#include "link/NolkBonjourAdvertiser.h"

#include <arpa/inet.h>
#include <dns_sd.h>

namespace nolk::link
{

// Owns the platform's registration reference and releases it once.
class NolkBonjourAdvertiser::Registration
{
public:
    explicit Registration(DNSServiceRef referenceToOwn) : reference(referenceToOwn) {}
    ~Registration() { DNSServiceRefDeallocate(reference); }

    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    DNSServiceRef reference;
};

NolkBonjourAdvertiser::NolkBonjourAdvertiser() = default;

NolkBonjourAdvertiser::~NolkBonjourAdvertiser()
{
    stop();
}

bool NolkBonjourAdvertiser::start(const std::string& name, const std::string& serviceType, int port, const NolkTransferTxtRecords& txt)
{
    // Withdrawn first, so a start that fails leaves nothing registered and isRunning() false.
    stop();

    const auto record = makeDnsSdTxtRecord(txt);
    DNSServiceRef reference = nullptr;
    // The port must be in network byte order. The null domain and host select the defaults.
    const auto result = DNSServiceRegister(&reference, 0, kDNSServiceInterfaceIndexAny, name.c_str(), serviceType.c_str(), nullptr,
                                           nullptr, htons(static_cast<std::uint16_t>(port)), static_cast<std::uint16_t>(record.size()),
                                           record.empty() ? nullptr : record.data(), nullptr, nullptr);

    if (result != kDNSServiceErr_NoError)
    {
        error = "DNSServiceRegister failed: " + std::to_string(result);
        return false;
    }

    registration = std::make_unique<Registration>(reference);
    running = true;
    error.clear();
    return true;
}

void NolkBonjourAdvertiser::stop()
{
    registration.reset();
    running = false;
}

bool NolkBonjourAdvertiser::isRunning() const
{
    return running;
}

std::string NolkBonjourAdvertiser::lastError() const
{
    return error;
}

} // namespace nolk::link
