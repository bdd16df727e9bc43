#pragma once

#include "link/NolkTransferDiscovery.h"

#include <string>

namespace nolk::link
{

// What the phone knows of one desktop it found by browsing.
struct NolkTransferDiscoveryService
{
    std::string name;
    // Kept as the browsing side gave it; nothing here reads it.
    std::string detail;
    std::string host;
    std::string deviceName;
    std::string platform;
    std::string appVersion;
    int port { 0 };
    bool compatible { false };
    std::string statusText;
    NolkTransferTxtRecords txt;
};

// Compatible when the port is set, the host known and the record speaks this protocol;
// otherwise the status says why: a newer protocol, resume or security version, or only
// the manual way in.
NolkTransferDiscoveryService makeTransferDiscoveryService(const std::string& name, const std::string& detail, const std::string& host,
                                                          int port, const NolkTransferTxtRecords& txt);

} // namespace nolk::link
