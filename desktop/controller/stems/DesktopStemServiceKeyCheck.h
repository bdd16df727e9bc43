#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace nolk::desktop
{

class DesktopBackgroundWorkers;
class DesktopStemServiceKeyStore;

// What a minutes check hands from the worker to the message thread.
struct AiStemsMinutesResult
{
    bool ok = false;
    bool connectionFailed = false;
    int httpStatus = 0;
    double minutesLeft = 0.0;
    juce::String message;
};

// The stems page's SAVE KEY, TEST KEY and MINUTES LEFT. The key goes into its private key file
// only (never the shared settings, the undo history or the log). A check asks the service for
// the minutes left on the stem worker; it shares the operation flag with the separations, so
// one service operation runs at a time. Message thread only, except the request itself.
class DesktopStemServiceKeyCheck
{
public:
    struct Ports
    {
        DesktopStemServiceKeyStore& keyStore;
        DesktopBackgroundWorkers& workers;
        std::atomic<bool>& stemWorkerBusy;
        std::function<juce::String()> apiBaseUrl;
        // The page's field and status from the stored key.
        std::function<void()> refreshSettingsAiStems;
        std::function<void(const juce::String&, bool isWarning)> setStatus;
        std::function<void(bool)> setButtonsEnabled;
        // How long a request may wait for the connection and, once connected, for data.
        int requestTimeoutMs = defaultRequestTimeoutMs;
    };

    static constexpr int defaultRequestTimeoutMs = 15000;
    static constexpr const char* minutesLeftPath = "/limits/minutes_left/";

    explicit DesktopStemServiceKeyCheck(Ports ports);

    // SAVE KEY with the field's text.
    void recordAiStemsLicenseKeyChange(const juce::String& key);
    // Stores the cleaned key and shows it; false when the key file could not be written.
    bool applyAiStemsLicenseKeySetting(const juce::String& key);
    // TEST KEY and MINUTES LEFT with the field's text and their progress text.
    void runAiStemsMinutesCheck(const juce::String& key, const juce::String& progressText);
    // The blocking request (any thread); the key never appears in the message.
    static AiStemsMinutesResult fetchLalalMinutesLeft(const juce::String& apiBaseUrl, const juce::String& key,
                                                      int timeoutMs = defaultRequestTimeoutMs);
    void finishAiStemsMinutesCheck(const AiStemsMinutesResult& result);

private:
    Ports ports;
};

} // namespace nolk::desktop
