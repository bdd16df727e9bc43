// The service's requests: JSON posts, the upload, source deletion and stem downloads.
#include "audio/samples/LalalAiStemSeparationService.h"

#include "audio/samples/BoundedJsonReader.h"
#include "audio/samples/LalalAiAnswerFields.h"
#include "audio/samples/StemServiceAddressRules.h"

#include <memory>

namespace nolk::audio
{
namespace
{
using Fields = LalalAiAnswerFields;

// Five redirects mean at most six requests for one track. A sixth redirect is not followed, and
// its 3xx status then fails the success test.
constexpr int maximumDownloadRedirects = 5;
constexpr int downloadChunkBytes = 65536;
constexpr int downloadWriteBufferBytes = 32768;
constexpr const char* fallbackUploadName = "nolkstudio-stem-source.wav";

bool isSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

// Each header ends with its own line break, so a value must not contain one. uploadFileName takes
// care of that for the file name.
juce::String apiHeaders(const juce::String& contentType, const juce::String& apiKey,
                        const juce::String& contentDisposition = {})
{
    juce::String headers;
    headers << "Content-Type: " << contentType << "\r\n"
            << "Accept: application/json\r\n"
            << "X-License-Key: " << apiKey << "\r\n";
    if (contentDisposition.isNotEmpty())
        headers << "Content-Disposition: " << contentDisposition << "\r\n";
    return headers;
}

juce::String uploadFileName(const juce::File& file)
{
    // The name is placed between quotes in a header, so quotes and line breaks each become an
    // underscore: a"b.wav is sent as a_b.wav. The replacement text must stay as long as the list
    // of characters.
    const auto name = file.getFileName().replaceCharacters("\"\r\n", "___").trim();
    return name.isEmpty() ? juce::String(fallbackUploadName) : name;
}

/** Opens one request. API requests and downloads both follow no redirect by themselves: an API
    redirect would carry the key elsewhere, and a download checks every hop it follows. */
std::unique_ptr<juce::InputStream> openStream(const juce::URL& url, const juce::String& headers, int& status,
                                              juce::StringPairArray* responseHeaders)
{
    // Empty extra headers and a null header target are what the options hold by default.
    const auto options = juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
                             .withExtraHeaders(headers)
                             .withConnectionTimeoutMs(LalalAiStemSeparationService::connectionTimeoutMs)
                             .withNumRedirectsToFollow(0)
                             .withStatusCode(&status)
                             .withResponseHeaders(responseHeaders);
    // The result is null when no connection could be made. The status is written through the
    // pointer given above, so the caller's variable must be set beforehand.
    return url.createInputStream(options);
}
} // namespace

LalalAiStemSeparationService::HttpResponse
LalalAiStemSeparationService::postJson(const juce::String& baseUrl, const juce::String& path, const juce::var& body,
                                       const juce::String& apiKey) const
{
    const auto text = juce::JSON::toString(body, false, 15);
    // The size is counted in UTF-8 bytes, not characters, as one accented letter takes two bytes;
    // a character count would cut the body short.
    const juce::MemoryBlock data(text.toRawUTF8(), text.getNumBytesAsUTF8());
    return sendApiRequest(normalisedApiBaseUrl(baseUrl) + path, data, apiHeaders("application/json", apiKey),
                          "Could not connect to LALAL.AI.", "LALAL.AI returned unreadable JSON: ");
}

LalalAiStemSeparationService::HttpResponse
LalalAiStemSeparationService::postBinaryFile(const juce::String& baseUrl, const juce::String& path,
                                             const juce::File& file, const juce::String& apiKey) const
{
    juce::MemoryBlock data;
    // An empty body would turn the request into a GET, so an empty file counts as unreadable.
    if (!file.loadFileAsData(data) || data.isEmpty())
    {
        // No request was made, so the status stays 0 and connectionFailed stays false. The error
        // text alone makes uploadSource treat this as a failure and show the reason.
        HttpResponse response;
        response.error = "Could not read the temporary WAV for upload.";
        return response;
    }
    const auto disposition = "attachment; filename=\"" + uploadFileName(file) + "\"";
    return sendApiRequest(normalisedApiBaseUrl(baseUrl) + path, data,
                          apiHeaders("application/octet-stream", apiKey, disposition),
                          "Could not upload audio to LALAL.AI.", "LALAL.AI returned unreadable upload JSON: ");
}

LalalAiStemSeparationService::HttpResponse
LalalAiStemSeparationService::sendApiRequest(const juce::String& address, const juce::MemoryBlock& body,
                                             const juce::String& headers, const juce::String& noConnectionError,
                                             const juce::String& unreadableJsonPrefix) const
{
    HttpResponse response;
    int status = 0;
    // The address is used as it stands, and attaching the body is what makes the request a POST.
    const auto url = juce::URL::createWithoutParsing(address).withPOSTData(body);
    auto stream = openStream(url, headers, status, nullptr);
    response.statusCode = juce::jmax(0, status);
    if (stream == nullptr)
    {
        response.connectionFailed = true;
        response.error = noConnectionError;
        return response;
    }

    juce::MemoryOutputStream answer;
    juce::HeapBlock<char> chunk(8192);
    while (!stream->isExhausted())
    {
        const int read = stream->read(chunk.get(), 8192);
        if (read <= 0)
            break;
        // Checked before the chunk is stored, so the buffer never grows past the limit of 1048576
        // bytes; an answer of exactly that size still passes.
        if (answer.getDataSize() + static_cast<size_t>(read) > static_cast<size_t>(maximumAnswerBytes))
        {
            response.error = "LALAL.AI returned an answer that is too large.";
            return response;
        }
        answer.write(chunk.get(), static_cast<size_t>(read));
    }

    response.body = juce::String::fromUTF8(static_cast<const char*>(answer.getData()),
                                           static_cast<int>(answer.getDataSize()));
    // An empty body is not an error. The JSON stays void, and the callers then read every field as
    // missing.
    if (response.body.isNotEmpty())
    {
        const auto parsed = BoundedJsonReader::parse(response.body, response.json);
        // The status code is kept beside the error, so a 429 with an unreadable body is still
        // recognised as a rate limit.
        if (parsed.failed())
            response.error = unreadableJsonPrefix + parsed.getErrorMessage();
    }
    return response;
}

LalalAiStemSeparationService::Result
LalalAiStemSeparationService::failFromHttp(const HttpResponse& response, const juce::String& fallback) const
{
    Result failure;
    failure.connectionFailed = response.connectionFailed;
    failure.rateLimited = response.statusCode == 429;
    failure.httpStatus = response.statusCode;

    // An error set by the request layer comes first, then the message in the answer, and the
    // caller's fallback only when both are empty.
    const auto serviceMessage =
        response.error.isNotEmpty() ? response.error : responseErrorMessage(response.json);
    failure.message = serviceMessage.isNotEmpty() ? serviceMessage : fallback;

    // Only the service's own words are classified: our fallback texts mention "minutes"
    // themselves and would otherwise mark every failed minutes check as an empty account.
    const auto code = Fields::text(Fields::property(response.json, "code"));
    failure.noMinutes = isNoMinutesError(code, serviceMessage);
    failure.instrumentNotDetected = isInstrumentNotDetectedError(code, serviceMessage);
    return failure;
}

LalalAiStemSeparationService::DeleteResult
LalalAiStemSeparationService::deleteSource(const juce::String& baseUrl, const juce::String& apiKey,
                                           const juce::String& sourceId)
{
    // This can be called without a run, so it repeats the checks that separate makes. Each refusal
    // returns before any request, with a status of 0.
    DeleteResult result;
    const auto id = sourceId.trim();
    const auto key = apiKey.trim();
    const auto base = normalisedApiBaseUrl(baseUrl);
    if (id.isEmpty())
    {
        result.message = "Missing LALAL.AI source id.";
        return result;
    }
    if (const auto problem = licenseKeyProblem(key); problem.isNotEmpty())
    {
        result.message = problem;
        return result;
    }
    if (!StemServiceAddressRules::isAllowedApiBase(base))
    {
        result.message = "LALAL.AI address must use https.";
        return result;
    }

    auto* body = new juce::DynamicObject();
    body->setProperty("source_id", id);
    const auto response = postJson(base, "/delete/", juce::var(body), key);
    result.connectionFailed = response.connectionFailed;
    result.statusCode = response.statusCode;
    // Only the connection and the status decide. Unlike in the steps of a run, a 2xx answer with
    // an unreadable body still counts as deleted.
    result.succeeded = !response.connectionFailed && isSuccessStatus(response.statusCode);
    if (!result.succeeded)
        result.message = withoutKey(
            response.error.isNotEmpty() ? response.error : responseErrorMessage(response.json), key);
    return result;
}

bool LalalAiStemSeparationService::downloadTrack(const juce::String& url, const juce::String& normalisedBase,
                                                 const juce::File& target, juce::String& error) const
{
    const juce::String notAllowed = "LALAL.AI returned a download address that is not allowed.";
    auto address = url;
    int status = 0;
    std::unique_ptr<juce::InputStream> stream;

    // Follows redirects by hand so that every address, the first one included, passes the check
    // before it is opened.
    for (int redirects = 0;; ++redirects)
    {
        if (!StemServiceAddressRules::isAllowedDownloadAddress(address, normalisedBase))
        {
            error = notAllowed;
            return false;
        }
        // Cleared for each hop; otherwise a 302 from the previous hop could be taken for the
        // answer of a request that never connected.
        status = 0;
        juce::StringPairArray responseHeaders;
        stream = openStream(juce::URL::createWithoutParsing(address), {}, status, &responseHeaders);
        const auto location = responseHeaders.getValue("Location", {});
        const bool isRedirect = status >= 300 && status <= 399 && location.isNotEmpty();
        if (stream == nullptr || !isRedirect || redirects >= maximumDownloadRedirects)
            break;
        // The new address goes back through the check at the top of the loop before anything is
        // requested from it.
        address = StemServiceAddressRules::resolveRedirect(address, location);
    }

    if (stream == nullptr || !isSuccessStatus(status))
    {
        // A status of 0 means that no HTTP answer arrived, so the text speaks of the connection
        // instead.
        error = status > 0 ? "LALAL.AI download failed with HTTP " + juce::String(status) + "."
                           : juce::String("Could not connect to LALAL.AI download.");
        return false;
    }

    // JUCE gives -1 when the server announces no length. That passes this test, and the running
    // count in the loop enforces the limit instead.
    const auto announcedLength = stream->getTotalLength();
    if (announcedLength > options.maximumDownloadBytes)
    {
        error = "LALAL.AI download is too large.";
        return false;
    }

    // Opened only after the address, status and size tests, so a download refused by them leaves
    // no file behind.
    auto output = std::make_unique<juce::FileOutputStream>(target, downloadWriteBufferBytes);
    if (output->failedToOpen())
    {
        error = "Could not create LALAL.AI download file.";
        return false;
    }

    // From here on every failure must go through this, so that no partial file remains. The stream
    // is closed first because Windows does not delete a file that is still open.
    const auto failAfterOpening = [&](const juce::String& text) {
        output.reset();
        target.deleteFile();
        error = text;
        return false;
    };
    // downloadTracks searches the error for the word "cancelled", so that word has to stay in this
    // text.
    const juce::String cancelledText = "LALAL.AI separation cancelled.";

    if (isCancelRequested())
        return failAfterOpening(cancelledText);

    juce::HeapBlock<char> chunk(downloadChunkBytes);
    juce::int64 received = 0;
    while (!stream->isExhausted())
    {
        const int read = stream->read(chunk.get(), downloadChunkBytes);
        if (read <= 0)
            break;
        // Tested before writing, so the file stays within the limit even when the announced length
        // was missing or too small.
        if (received + read > options.maximumDownloadBytes)
            return failAfterOpening("LALAL.AI download is too large.");
        if (!output->write(chunk.get(), static_cast<size_t>(read)))
            return failAfterOpening("Could not write LALAL.AI download.");
        received += read;
        if (isCancelRequested())
            return failAfterOpening(cancelledText);
    }

    // Buffered data may reach the disk only at the flush, so the status is read after it, and
    // before the reset destroys the stream that holds it.
    output->flush();
    const bool written = output->getStatus().wasOk();
    output.reset();
    if (!written)
        return failAfterOpening("Could not write LALAL.AI download.");
    // A dropped connection ends the loop just like a normal end. Comparing the counts tells them
    // apart: 600 bytes received of 1000 announced is a failure.
    if (announcedLength > 0 && received < announcedLength)
        return failAfterOpening("LALAL.AI download ended before the whole file was read.");
    // Covers the case the test above cannot: no announced length and nothing received.
    if (!target.existsAsFile() || target.getSize() == 0)
        return failAfterOpening("LALAL.AI download was empty.");
    return true;
}
} // namespace nolk::audio
