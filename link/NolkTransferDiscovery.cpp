/*
 * Builds and checks the description a desktop advertises over DNS-SD. For advertising, free text
 * is cleaned into a key-value map, which is then flattened into length-prefixed bytes; for
 * browsing, the same kind of map is compared with the required values. The functions keep no
 * state. The two directions repeat the same literals, so a protocol value changed in
 * makeTransferTxtRecords must change in isCompatibleTransferTxt as well, or the two stop matching.
 */
#include "link/NolkTransferDiscovery.h"

#include "link/NolkSecureLabels.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace nolk::link
{
namespace
{
constexpr int maximumServiceNameCharacters = 42;
constexpr int maximumTxtTokenCharacters = 180;
constexpr std::size_t maximumTxtEntryBytes = 255;

// UTF-8 continuation bytes have the top bits 10. In "é" (C3 A9), A9 masked with C0 gives 80 and
// matches, while the lead byte C3 gives C0 and does not.
bool isUtf8ContinuationByte(char byte) noexcept
{
    return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u;
}

// The longest start of the entry that fits a DNS-SD string and ends between characters.
std::string cutTxtEntry(std::string entry)
{
    if (entry.size() <= maximumTxtEntryBytes)
        return entry;

    auto cut = maximumTxtEntryBytes;

    // entry[cut] is the first byte to be dropped, so a continuation byte there means the cut would
    // split a character. With a three-byte character at bytes 254 to 256, cut moves from 255 to
    // 254 and the whole character goes.
    while (cut > 0 && isUtf8ContinuationByte(entry[cut]))
        --cut;

    entry.resize(cut);
    return entry;
}
} // namespace

std::string transferBonjourBrowserType()
{
    std::string type(transferBonjourServiceType);
    type += '.';
    return type;
}

std::string makeTransferServiceName(const juce::String& name)
{
    return makeTransferServiceName(name, juce::SystemStats::getComputerName());
}

std::string makeTransferServiceName(const juce::String& name, const juce::String& computerName)
{
    auto base = name.trim();

    if (base.isEmpty())
        base = computerName.trim();

    if (base.isEmpty())
        base = "Desktop";

    // The prefix adds 14 characters, so the result has at most 56. The limit counts characters,
    // not UTF-8 bytes.
    return ("Nolk Studio - " + base.substring(0, maximumServiceNameCharacters)).toStdString();
}

std::string sanitizedTxtToken(const juce::String& text)
{
    // replaceCharacters pairs the two strings by position, so the second needs one blank for each
    // character in the first. Trimming comes first, so outer blanks do not use up the limit.
    return text.trim().replaceCharacters("\n\r", "  ").substring(0, maximumTxtTokenCharacters).toStdString();
}

NolkTransferTxtRecords makeTransferTxtRecords(const juce::String& deviceName, const juce::String& platform,
                                              const juce::String& sessionId, const juce::String& appVersion)
{
    return {
        { "app", "NolkStudio" },
        { "role", "desktop" },
        { "proto", "2" },
        { "transferProtocol", "4" },
        { "discovery", "2" },
        { "secure", "1" },
        { "resume", "1" },
        { "ack", "1" },
        { "crypto", std::string(secureLabels::cryptoSuite) },
        { "pairing", "code" },
        { "requiresCode", "1" },
        { "deviceName", sanitizedTxtToken(deviceName) },
        { "platform", sanitizedTxtToken(platform) },
        { "sessionId", sanitizedTxtToken(sessionId) },
        { "appVersion", sanitizedTxtToken(appVersion) },
    };
}

std::string currentTransferPlatformName()
{
#if defined(__APPLE__)
    return "macos";
#else
    return "linux";
#endif
}

std::vector<std::uint8_t> makeDnsSdTxtRecord(const NolkTransferTxtRecords& txt)
{
    std::vector<std::uint8_t> record;

    for (const auto& [key, value] : txt)
    {
        const auto entry = cutTxtEntry(key + "=" + value);
        // cutTxtEntry has capped the entry at 255 bytes, so its size fits this one byte. "ack=1"
        // is written as 5 followed by its five bytes.
        record.push_back(static_cast<std::uint8_t>(entry.size()));
        record.insert(record.end(), entry.begin(), entry.end());
    }

    return record;
}

std::string transferTxtValue(const NolkTransferTxtRecords& txt, const std::string& key)
{
    // A missing key and an empty value look the same to the caller.
    const auto found = txt.find(key);
    return found == txt.end() ? std::string() : found->second;
}

bool isCompatibleTransferTxt(const NolkTransferTxtRecords& txt)
{
    const std::pair<const char*, std::string> required[] = {
        { "app", "NolkStudio" },   { "role", "desktop" }, { "proto", "2" },
        { "transferProtocol", "4" }, { "secure", "1" },      { "resume", "1" },
        { "ack", "1" },            { "crypto", std::string(secureLabels::cryptoSuite) },
        { "pairing", "code" },     { "requiresCode", "1" },
    };

    // A missing key reads as empty and so fails against the literal values above. Extra keys do no
    // harm.
    return std::all_of(std::begin(required), std::end(required),
                       [&txt](const auto& entry) { return transferTxtValue(txt, entry.first) == entry.second; });
}

} // namespace nolk::link
