#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace juce
{
class String;
}

namespace nolk::link
{

// What the desktop tells a browsing phone about itself, key to value, in key order.
using NolkTransferTxtRecords = std::map<std::string, std::string>;

// The DNS-SD service type the desktop registers.
inline constexpr const char* transferBonjourServiceType = "_nolkstudio-transfer._tcp";

// The same type as a browser asks for it, with the trailing ".".
std::string transferBonjourBrowserType();

// "Nolk Studio - " and the first 42 characters of the trimmed name; an empty name takes the
// trimmed computer name, and an empty computer name "Desktop".
std::string makeTransferServiceName(const juce::String& name);
std::string makeTransferServiceName(const juce::String& name, const juce::String& computerName);

// Trimmed, line feeds and carriage returns turned into blanks, at most 180 characters.
std::string sanitizedTxtToken(const juce::String& text);

// The record the desktop advertises: fixed protocol keys plus the four cleaned values.
NolkTransferTxtRecords makeTransferTxtRecords(const juce::String& deviceName, const juce::String& platform,
                                              const juce::String& sessionId, const juce::String& appVersion);

// The name of the platform this build runs on, as the phone shows it.
std::string currentTransferPlatformName();

// The record's wire form (RFC 6763, section 6): per key, in key order, one length byte and
// "key=value" in UTF-8, cut at a character boundary to at most 255 bytes.
std::vector<std::uint8_t> makeDnsSdTxtRecord(const NolkTransferTxtRecords& txt);

// The value of `key`; empty when the record lacks it.
std::string transferTxtValue(const NolkTransferTxtRecords& txt, const std::string& key);

// True when the record names a desktop that speaks this link's protocol, security and
// resume. The "discovery" key is not looked at.
bool isCompatibleTransferTxt(const NolkTransferTxtRecords& txt);

} // namespace nolk::link
