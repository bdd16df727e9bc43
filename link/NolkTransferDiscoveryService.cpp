/*
 * Turns one browsing result into the record the phone keeps, by copying the given fields, looking
 * up the descriptive ones and judging the rest. The compatible flag and the status text are worked
 * out separately: the flag needs every condition met, while the text names a version mismatch if
 * there is one.
 */
#include "link/NolkTransferDiscoveryService.h"

namespace nolk::link
{
namespace
{
// True when the record holds the key with a value other than `expected`.
bool differsWhenPresent(const NolkTransferTxtRecords& txt, const std::string& key, const std::string& expected)
{
    const auto value = transferTxtValue(txt, key);
    // An absent key is no mismatch, so an empty record keeps the general fallback text.
    return ! value.empty() && value != expected;
}
} // namespace

NolkTransferDiscoveryService makeTransferDiscoveryService(const std::string& name, const std::string& detail, const std::string& host,
                                                          int port, const NolkTransferTxtRecords& txt)
{
    NolkTransferDiscoveryService service;
    service.name = name;
    service.detail = detail;
    service.host = host;
    service.deviceName = transferTxtValue(txt, "deviceName");
    service.platform = transferTxtValue(txt, "platform");
    service.appVersion = transferTxtValue(txt, "appVersion");
    service.port = port;
    service.txt = txt;
    service.compatible = port > 0 && isCompatibleTransferTxt(txt) && ! host.empty();
    // A compatible service keeps its text, since isCompatibleTransferTxt has already required the
    // values tested below. With proto "3" and transferProtocol "5", the second check overwrites
    // the first.
    service.statusText = service.compatible ? "Compatible" : "Manual fallback available";

    // When several versions differ, the last check that applies gives the text.
    if (differsWhenPresent(txt, "proto", "2"))
        service.statusText = "Update required";

    if (differsWhenPresent(txt, "transferProtocol", "4"))
        service.statusText = "Resume transfer update required";

    if (differsWhenPresent(txt, "secure", "1"))
        service.statusText = "Secure transfer required";

    return service;
}

} // namespace nolk::link
