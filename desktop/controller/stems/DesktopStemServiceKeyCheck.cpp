/*
 * Stores the license key and asks the service how many minutes are left. A check takes the shared
 * busy flag, sends the blocking request from the stem worker and posts the result back, where the
 * finish step drops the flag and enables the buttons again. Each path that took the flag must
 * reach that step, or later operations stay refused. The request is a static function working from
 * its arguments alone, so the worker needs none of the ports for it.
 */
#include "desktop/controller/stems/DesktopStemServiceKeyCheck.h"

#include "audio/samples/BoundedJsonReader.h"
#include "audio/samples/LalalAiAnswerFields.h"
#include "audio/samples/LalalAiStemSeparationService.h"
#include "audio/samples/StemServiceAddressRules.h"
#include "desktop/controller/DesktopBackgroundWorkers.h"
#include "desktop/controller/stems/DesktopStemServiceKeyStore.h"
#include "desktop/controller/stems/DesktopStemWorkerStart.h"

namespace nolk::desktop
{

namespace
{
using Fields = audio::LalalAiAnswerFields;
using Service = audio::LalalAiStemSeparationService;

const juce::String enterKeyFirst = "Enter a LALAL.AI license key first.";
const juce::String unreadable = "LALAL.AI returned an unreadable response.";

// The untouched defaults carry meaning: ok stays false and the HTTP status 0, as for a check that
// ended before a request went out.
AiStemsMinutesResult failure(const juce::String& message)
{
    AiStemsMinutesResult result;
    result.message = message;
    return result;
}
} // namespace

DesktopStemServiceKeyCheck::DesktopStemServiceKeyCheck(Ports portsToUse) : ports(std::move(portsToUse))
{
}

void DesktopStemServiceKeyCheck::recordAiStemsLicenseKeyChange(const juce::String& key)
{
    const auto cleaned = DesktopStemServiceKeyStore::cleanedKey(key);
    // Compares cleaned texts, so a key pasted with blanks or a line break around it counts as
    // unchanged and the file is not written again.
    if (cleaned == ports.keyStore.aiStemsLicenseKey())
    {
        ports.setStatus(cleaned.isNotEmpty() ? "LALAL.AI key is already saved." : "No LALAL.AI key is saved.", false);
        return;
    }
    // A credential is no preference: it stays out of the undo history, where its steps would
    // keep both keys in memory and show them to agents.
    applyAiStemsLicenseKeySetting(cleaned);
}

bool DesktopStemServiceKeyCheck::applyAiStemsLicenseKeySetting(const juce::String& key)
{
    const auto cleaned = DesktopStemServiceKeyStore::cleanedKey(key);
    // Storing comes before the refresh, because the page is filled from the stored key.
    if (!ports.keyStore.storeLicenseKey(cleaned))
    {
        ports.setStatus("Could not save the LALAL.AI key.", true);
        return false;
    }
    ports.refreshSettingsAiStems();
    ports.setStatus(cleaned.isNotEmpty() ? "LALAL.AI key saved. Use TEST KEY or MINUTES LEFT to verify it."
                                         : "LALAL.AI key removed. Enter a key to enable stem separation.",
                    false);
    return true;
}

void DesktopStemServiceKeyCheck::runAiStemsMinutesCheck(const juce::String& key, const juce::String& progressText)
{
    const auto cleaned = DesktopStemServiceKeyStore::cleanedKey(key);
    if (cleaned.isEmpty())
    {
        ports.setStatus(enterKeyFirst, true);
        return;
    }
    // The exchange sets the flag and returns its old value in one step. True means another
    // operation owns it, so this path leaves it set.
    if (ports.stemWorkerBusy.exchange(true))
    {
        ports.setStatus("A LALAL.AI key check is already running.", true);
        return;
    }
    ports.setButtonsEnabled(false);
    ports.setStatus(progressText.isNotEmpty() ? progressText : juce::String("Checking LALAL.AI key..."), false);

    auto* self = this;
    // The address and timeout are read here and captured by value. The completion calls back into
    // this object, which must therefore outlive the worker's jobs.
    const bool started = startStemServiceWorker(
        ports.workers, [self, base = ports.apiBaseUrl(), cleaned, timeout = ports.requestTimeoutMs](
                           const DesktopWorkerToken& token) {
            auto result = fetchLalalMinutesLeft(base, cleaned, timeout);
            token.postCompletion([self, result] { self->finishAiStemsMinutesCheck(result); });
        });
    // No job will post a completion in this case, so the finish step is called directly; otherwise
    // the flag would stay set and the buttons disabled.
    if (!started)
        finishAiStemsMinutesCheck(failure("A LALAL.AI key check is already running."));
}

AiStemsMinutesResult DesktopStemServiceKeyCheck::fetchLalalMinutesLeft(const juce::String& apiBaseUrl,
                                                                       const juce::String& key, int timeoutMs)
{
    const auto cleaned = DesktopStemServiceKeyStore::cleanedKey(key);
    if (cleaned.isEmpty())
        return failure(enterKeyFirst);
    // Ends with the stated problem before the key is placed in a request header.
    if (const auto problem = Service::licenseKeyProblem(cleaned); problem.isNotEmpty())
        return failure(problem);
    const auto base = Service::normalisedApiBaseUrl(apiBaseUrl);
    // The key goes only to the service itself, or to this machine.
    if (!audio::StemServiceAddressRules::isAllowedApiBase(base))
        return failure("LALAL.AI address must use https.");

    const juce::String body = "{}";
    const auto url = juce::URL::createWithoutParsing(base + minutesLeftPath)
                         .withPOSTData(juce::MemoryBlock(body.toRawUTF8(), body.getNumBytesAsUTF8()));
    int status = 0;
    // The timeout bounds the connection and, once connected, a stalled answer too: the HTTP
    // layer aborts a transfer that stays below a trickle for that long.
    const auto options = juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
                             .withExtraHeaders("Content-Type: application/json\r\nAccept: application/json\r\n"
                                               "X-License-Key: " + cleaned + "\r\n")
                             .withConnectionTimeoutMs(timeoutMs)
                             .withNumRedirectsToFollow(0)
                             .withStatusCode(&status);
    // No redirect is followed, so the key header does not travel on to a host the address check
    // has not seen; a 3xx answer counts as a failed check below.
    auto stream = url.createInputStream(options);

    AiStemsMinutesResult result;
    // Negative values become 0, so 0 alone stands for "no HTTP status" when the final message is
    // chosen.
    result.httpStatus = juce::jmax(0, status);
    if (stream == nullptr)
    {
        result.connectionFailed = true;
        result.message = "Could not connect to LALAL.AI.";
        return result;
    }

    juce::MemoryOutputStream answer;
    juce::HeapBlock<char> chunk(8192);
    while (!stream->isExhausted())
    {
        const int read = stream->read(chunk.get(), 8192);
        // A read that yields nothing ends the loop instead of spinning; what arrived before it is
        // still parsed.
        if (read <= 0)
            break;
        // Checked before the write, so the buffer stays within the limit; a total of exactly the
        // limit is accepted.
        if (answer.getDataSize() + static_cast<size_t>(read) > static_cast<size_t>(Service::maximumAnswerBytes))
        {
            result.message = unreadable;
            return result;
        }
        answer.write(chunk.get(), static_cast<size_t>(read));
    }
    const auto text = juce::String::fromUTF8(static_cast<const char*>(answer.getData()),
                                             static_cast<int>(answer.getDataSize()));
    juce::var json;
    if (audio::BoundedJsonReader::parse(text, json).failed())
    {
        result.message = unreadable;
        return result;
    }

    const auto minutes = Fields::property(json, "minutes_left");
    // Success needs a 2xx status and the minutes field together. A 200 answer that carries only an
    // error text goes on to the messages below.
    if (result.httpStatus >= 200 && result.httpStatus <= 299 && json.isObject() && !minutes.isVoid())
    {
        result.ok = true;
        // When no number can be read from the field, its text is converted instead; a value of
        // 12.5 shows as "12.50".
        result.minutesLeft = Fields::number(minutes).value_or(Fields::text(minutes).getDoubleValue());
        result.message = "LALAL.AI minutes left: " + juce::String(result.minutesLeft, 2);
        return result;
    }
    const auto serviceMessage = Fields::text(Fields::property(json, "message")).trim();
    const auto serviceError = Fields::text(Fields::property(json, "error")).trim();
    // The "message" field takes precedence over "error". Both pass through withoutKey, since a
    // service may repeat the key in its answer.
    if (serviceMessage.isNotEmpty())
        result.message = Service::withoutKey(serviceMessage, cleaned);
    else if (serviceError.isNotEmpty())
        result.message = Service::withoutKey(serviceError, cleaned);
    else
        result.message = result.httpStatus <= 0
                             ? juce::String("LALAL.AI key check failed.")
                             : "LALAL.AI rejected the key or request. HTTP " + juce::String(result.httpStatus);
    return result;
}

// Belongs to a check that took the flag, and is reached from the worker's completion or after a
// refused start. Calling it for a check turned away at the flag would release another operation's
// hold.
void DesktopStemServiceKeyCheck::finishAiStemsMinutesCheck(const AiStemsMinutesResult& result)
{
    ports.stemWorkerBusy = false;
    ports.setButtonsEnabled(true);
    auto text = result.message;
    if (text.isEmpty())
        text = result.ok ? "LALAL.AI key is valid." : "LALAL.AI key check failed.";
    ports.setStatus(text, !result.ok);
}

} // namespace nolk::desktop
