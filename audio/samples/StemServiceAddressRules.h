#pragma once

#include <juce_core/juce_core.h>

namespace nolk::audio
{
/** Which web addresses the stem-separation client may contact.

    API requests carry the user's license key, so the API base must use https unless it is
    this machine. Download addresses come from the service's answers: they are checked before
    anything connects to them, so a forged answer cannot make us read local files (the HTTP
    layer opens file:// addresses itself) or reach hosts on the local network over plain http. */
class StemServiceAddressRules
{
public:
    /** The parts of an absolute web address that the rules look at. */
    struct WebAddress
    {
        bool valid = false;
        juce::String scheme;    // lower-cased
        juce::String authority; // host and port as written
        juce::String host;      // lower-cased, IPv6 without its brackets
        int port = -1;          // -1 when none is written
    };

    /** Parses an absolute address strictly: a scheme, "://", a host with an optional port and
        no user name, and only printable ASCII without blanks or backslashes anywhere. */
    static WebAddress parse(const juce::String& address);

    /** True for "localhost", "::1" and 127.x.y.z written as four plain decimal numbers. */
    static bool isLoopbackHost(const juce::String& host);

    /** https anywhere, or http to this machine. */
    static bool isAllowedApiBase(const juce::String& normalisedBase);

    /** https anywhere, or http to this machine when the API base is on this machine too. */
    static bool isAllowedDownloadAddress(const juce::String& address, const juce::String& normalisedBase);

    /** The absolute address a redirect's Location names: absolute, scheme-relative ("//host/x")
        or root-relative ("/x") forms; empty for anything else. */
    static juce::String resolveRedirect(const juce::String& currentAddress, const juce::String& location);
};
} // namespace nolk::audio
