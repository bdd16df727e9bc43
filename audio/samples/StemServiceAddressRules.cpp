/*
 * Splits web addresses into scheme, authority, host and port, and decides from those parts which
 * ones may be contacted. parse does the strict reading, and the other checks build on its result
 * instead of searching the text themselves. The rule is https to any host, or plain http to this
 * machine only. resolveRedirect turns a redirect's location into a full address, which
 * isAllowedDownloadAddress can then judge.
 */
#include "audio/samples/StemServiceAddressRules.h"

namespace nolk::audio
{
namespace
{
// Leaves printable ASCII without the space. The backslash is excluded because some URL readers
// treat it as a slash and would see a different host.
bool isPlainAddressCharacter(juce::juce_wchar c)
{
    return c > 0x20 && c < 0x7f && c != '\\';
}

// A scheme starts with a letter; digits and the three signs may only follow. The address has
// already been limited to ASCII, so no other alphabets reach these letter tests.
bool isSchemeCharacter(juce::juce_wchar c, bool first)
{
    if (juce::CharacterFunctions::isLetter(c))
        return true;
    return !first && (juce::CharacterFunctions::isDigit(c) || c == '+' || c == '-' || c == '.');
}

bool isHostNameCharacter(juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit(c) || c == '-' || c == '.';
}

bool isIpv6Character(juce::juce_wchar c)
{
    return juce::CharacterFunctions::getHexDigitValue(c) >= 0 || c == ':' || c == '.';
}

/** A decimal number 0..65535 without a sign; -1 when the text is anything else. */
int parsePort(const juce::String& text)
{
    if (text.isEmpty() || text.length() > 5 || !text.containsOnly("0123456789"))
        return -1;
    // The five-digit limit keeps the value within an int before its range is tested; both 0 and
    // 65536 give -1.
    const int value = text.getIntValue();
    return value >= 1 && value <= 65535 ? value : -1;
}

/** 127.x.y.z with four decimal parts 0..255 and no leading zeros, which the HTTP layer would
    otherwise read as octal and so reach another host than the one checked here. */
bool isLoopbackIpv4(const juce::String& host)
{
    juce::StringArray parts;
    parts.addTokens(host, ".", "");
    // Shortened forms with fewer than four parts, which some resolvers expand, do not count as
    // loopback.
    if (parts.size() != 4)
        return false;
    for (const auto& part : parts)
    {
        if (part.isEmpty() || part.length() > 3 || !part.containsOnly("0123456789"))
            return false;
        if (part.length() > 1 && part.startsWithChar('0'))
            return false;
        if (part.getIntValue() > 255)
            return false;
    }
    return parts[0] == "127";
}
} // namespace

// Every refusal returns the result before any field is filled, so callers need to look only at
// valid. The path and query are checked for plain characters but not kept.
StemServiceAddressRules::WebAddress StemServiceAddressRules::parse(const juce::String& address)
{
    WebAddress result;
    for (auto p = address.getCharPointer(); !p.isEmpty(); ++p)
        if (!isPlainAddressCharacter(*p))
            return result;

    const int schemeEnd = address.indexOf("://");
    if (schemeEnd <= 0)
        return result;
    const auto scheme = address.substring(0, schemeEnd);
    for (int i = 0; i < scheme.length(); ++i)
        if (!isSchemeCharacter(scheme[i], i == 0))
            return result;

    const auto afterScheme = address.substring(schemeEnd + 3);
    const int authorityEnd = afterScheme.indexOfAnyOf("/?#");
    const auto authority = authorityEnd < 0 ? afterScheme : afterScheme.substring(0, authorityEnd);
    // Text before an @ is login data and the real host follows it, so such an address could be
    // mistaken for another host.
    if (authority.isEmpty() || authority.containsChar('@'))
        return result;

    juce::String host;
    juce::String portText;
    bool hasPort = false;
    if (authority.startsWithChar('['))
    {
        const int close = authority.indexOfChar(']');
        // Covers both a missing closing bracket (-1) and empty brackets (1).
        if (close < 2)
            return result;
        host = authority.substring(1, close);
        for (auto p = host.getCharPointer(); !p.isEmpty(); ++p)
            if (!isIpv6Character(*p))
                return result;
        const auto rest = authority.substring(close + 1);
        if (rest.isNotEmpty())
        {
            if (!rest.startsWithChar(':'))
                return result;
            hasPort = true;
            portText = rest.substring(1);
        }
    }
    else
    {
        const int colon = authority.indexOfChar(':');
        host = colon < 0 ? authority : authority.substring(0, colon);
        if (colon >= 0)
        {
            // Remembered separately so that a colon with nothing after it is refused, while no
            // colon at all leaves the port at -1. A second colon ends up in the port text and
            // fails there, so IPv6 needs its brackets.
            hasPort = true;
            portText = authority.substring(colon + 1);
        }
        if (host.isEmpty())
            return result;
        for (auto p = host.getCharPointer(); !p.isEmpty(); ++p)
            if (!isHostNameCharacter(*p))
                return result;
    }

    int port = -1;
    if (hasPort)
    {
        port = parsePort(portText);
        if (port < 0)
            return result;
    }

    // An authority of LocalHost:8080 keeps that spelling for rebuilding addresses, while host
    // becomes localhost and port 8080.
    result.valid = true;
    result.scheme = scheme.toLowerCase();
    result.authority = authority;
    result.host = host.toLowerCase();
    result.port = port;
    return result;
}

bool StemServiceAddressRules::isLoopbackHost(const juce::String& host)
{
    const auto lower = host.toLowerCase();
    // Expects the host without brackets, as parse gives it. Of the IPv6 spellings only the short
    // ::1 matches.
    return lower == "localhost" || lower == "::1" || isLoopbackIpv4(lower);
}

bool StemServiceAddressRules::isAllowedApiBase(const juce::String& normalisedBase)
{
    const auto base = parse(normalisedBase);
    if (!base.valid)
        return false;
    return base.scheme == "https" || (base.scheme == "http" && isLoopbackHost(base.host));
}

bool StemServiceAddressRules::isAllowedDownloadAddress(const juce::String& address,
                                                       const juce::String& normalisedBase)
{
    const auto target = parse(address);
    if (!target.valid)
        return false;
    if (target.scheme == "https")
        return true;
    if (target.scheme != "http" || !isLoopbackHost(target.host))
        return false;
    // Plain http on this machine is accepted only when the service itself runs here; a remote
    // service cannot point a download at a local one.
    const auto base = parse(normalisedBase);
    return base.valid && isLoopbackHost(base.host);
}

juce::String StemServiceAddressRules::resolveRedirect(const juce::String& currentAddress,
                                                      const juce::String& location)
{
    const auto trimmed = location.trim();
    if (parse(trimmed).valid)
        return trimmed;

    const auto current = parse(currentAddress);
    if (!current.valid)
        return {};
    // Tested before the single slash, which would match as well and wrongly put the current
    // authority in front of a new host.
    if (trimmed.startsWith("//"))
        return current.scheme + ":" + trimmed;
    // The authority includes the port, so a path on the same server keeps it.
    if (trimmed.startsWithChar('/'))
        return current.scheme + "://" + current.authority + trimmed;
    // A path relative to the current one is not resolved; the empty text means there is no address
    // to follow.
    return {};
}
} // namespace nolk::audio
