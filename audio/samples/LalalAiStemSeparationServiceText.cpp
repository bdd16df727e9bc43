// The service's text helpers: addresses, file names, error texts and their classification.
#include "audio/samples/LalalAiStemSeparationService.h"

#include "audio/samples/LalalAiAnswerFields.h"

namespace nolk::audio
{
namespace
{
using Fields = LalalAiAnswerFields;

/** A "detail" value: a string as it is, a list of {"msg"} entries joined, an object's "msg". */
juce::String detailText(const juce::var& detail)
{
    // Any other kind of value, such as a number or a missing field, falls through all three cases
    // and gives an empty text.
    if (detail.isString())
        return detail.toString();

    if (const auto* entries = detail.getArray())
    {
        juce::StringArray parts;
        for (const auto& entry : *entries)
        {
            juce::String part;
            if (entry.hasProperty("msg"))
                part = Fields::text(Fields::property(entry, "msg"));
            else
                part = entry.isObject() || entry.isArray() ? juce::JSON::toString(entry, true) : Fields::text(entry);
            // Empty parts are dropped so that no stray separator appears: messages "a", "" and "b"
            // become "a; b".
            if (part.isNotEmpty())
                parts.add(part);
        }
        return parts.joinIntoString("; ");
    }

    if (detail.isObject())
    {
        const auto message = Fields::text(Fields::property(detail, "msg"));
        return message.isNotEmpty() ? message : juce::JSON::toString(detail, true);
    }
    return {};
}
} // namespace

juce::String LalalAiStemSeparationService::normalisedApiBaseUrl(const juce::String& baseUrl)
{
    auto normalised = baseUrl.trim();
    // "host//" becomes "host"; input of nothing but blanks and slashes ends up empty and so gives
    // the default address.
    while (normalised.endsWithChar('/'))
        normalised = normalised.dropLastCharacters(1);
    return normalised.isEmpty() ? juce::String(defaultApiBaseUrl) : normalised;
}

juce::String LalalAiStemSeparationService::safeFileStem(const juce::String& name)
{
    auto stem = name.trim();
    if (stem.isEmpty())
        return {};
    // Characters are swapped by position, so both strings must keep the same length.
    stem = stem.replaceCharacters("\\/:*?\"<>| \t\r\n", "_____________");
    // One pass only halves a run, hence the loop: "a / b" becomes "a___b", then "a__b", then
    // "a_b".
    while (stem.contains("__"))
        stem = stem.replace("__", "_");
    // A name made only of replaced characters comes out empty, just as a blank one does, so
    // callers must expect an empty stem.
    return stem.trimCharactersAtStart("_").trimCharactersAtEnd("_");
}

juce::String LalalAiStemSeparationService::responseErrorMessage(const juce::var& answer)
{
    if (!answer.isObject())
        return {};

    const auto detail = Fields::property(answer, "detail");
    // A detail of one of these kinds decides the result alone; error and code are read only when
    // it is absent or of another kind.
    if (detail.isString() || detail.isArray() || detail.isObject())
        return detailText(detail);

    const auto code = Fields::text(Fields::property(answer, "code"));
    const auto error = Fields::property(answer, "error");
    if (error.isString())
        return error.toString();
    if (error.isObject())
    {
        const auto errorDetail = detailText(Fields::property(error, "detail"));
        // Only the object's own detail is used here; without any text in it the answer's top-level
        // code stands in.
        return errorDetail.isNotEmpty() ? errorDetail : code;
    }
    return code;
}

bool LalalAiStemSeparationService::isNoMinutesError(const juce::String& code, const juce::String& message)
{
    const auto lowerCode = code.trim().toLowerCase();
    const auto lowerMessage = message.trim().toLowerCase();
    // These are substring matches on lower-cased text, so a code such as "Exceeded_Duration_X"
    // counts, and so does any message that mentions minutes.
    return lowerCode.contains("exceeded_duration") || lowerCode.contains("max_duration")
        || lowerCode.contains("exceeded_size") || lowerMessage.contains("minutes")
        || lowerMessage.contains("duration");
}

bool LalalAiStemSeparationService::isInstrumentNotDetectedError(const juce::String& code, const juce::String& message)
{
    const auto lowerMessage = message.trim().toLowerCase();
    // The code must match as a whole here, unlike the message, where a fragment is enough.
    return code.trim().toLowerCase() == "inference_error" || lowerMessage.contains("unable to detect")
        || lowerMessage.contains("not detect");
}

// An empty result means no problem was found, which includes an empty key. The key must be trimmed
// beforehand, since a trailing line break would be reported as invalid.
juce::String LalalAiStemSeparationService::licenseKeyProblem(const juce::String& trimmedKey)
{
    // A line break would let the key add header lines of its own to every request.
    for (auto p = trimmedKey.getCharPointer(); !p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return "The LALAL.AI license key contains invalid characters.";
    return {};
}

juce::String LalalAiStemSeparationService::withoutKey(const juce::String& text, const juce::String& trimmedKey)
{
    // With no key there is nothing to mask, and an empty search text must not reach the
    // replacement.
    if (trimmedKey.isEmpty())
        return text;
    return text.replace(trimmedKey, "***");
}
} // namespace nolk::audio
