#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <vector>

namespace nolk::audio
{
/** Client of the LALAL.AI stem-separation web service.

    `separate` runs one whole remote job in a blocking call on the caller's worker thread:
    it checks the account's minutes, uploads the WAV, starts a split task, polls it and
    downloads the resulting stems into a folder. Progress arrives on the calling thread;
    `cancel` may be called from any thread and takes effect at the next check. The license
    key is sent only to the API and never appears in a message this class produces. */
class LalalAiStemSeparationService
{
public:
    struct Request
    {
        juce::String apiBaseUrl;
        juce::String apiKey;
        juce::File sourceFile;
        juce::File outputDirectory;
        juce::String stem;
        juce::String stemLabel;
    };

    struct Progress
    {
        // The steps of one run, in the order they happen; cancelling and deleting follow a cancel.
        enum Stage : int
        {
            checkingMinutes = 0,
            uploading = 1,
            startingSplit = 2,
            polling = 3,
            downloading = 4,
            cancelling = 5,
            deleting = 6,
        };

        int stage = checkingMinutes;
        juce::String message;
        double fraction = -1.0;
        int percent = -1;
    };

    struct Track
    {
        juce::String type;
        juce::String label;
        juce::String url;
        juce::File file;
    };

    struct Result
    {
        bool succeeded = false;
        bool cancelled = false;
        bool connectionFailed = false;
        bool rateLimited = false;
        bool noMinutes = false;
        bool instrumentNotDetected = false;
        int httpStatus = 0;
        double minutesLeft = 0.0;
        int sourceDurationSeconds = 0;
        juce::String sourceId;
        juce::String taskId;
        juce::String message;
        std::vector<Track> tracks;
    };

    struct HttpResponse
    {
        bool connectionFailed = false;
        int statusCode = 0;
        juce::String body;
        juce::var json;
        juce::String error;
    };

    struct DeleteResult
    {
        bool succeeded = false;
        bool connectionFailed = false;
        int statusCode = 0;
        juce::String message;
    };

    using ProgressCallback = std::function<void(const Progress&)>;

    static constexpr const char* defaultApiBaseUrl = "https://www.lalal.ai/api/v1";
    static constexpr int connectionTimeoutMs = 30000;
    static constexpr int defaultMaximumPolls = 720;
    static constexpr int progressWaitMs = 2600;
    static constexpr int rateLimitWaitMs = 5200;
    /** Far above any stem the service returns; stops a hostile answer from filling the disk. */
    static constexpr juce::int64 defaultMaximumDownloadBytes = juce::int64(4) << 30;
    /** JSON answers are a few kilobytes; anything this large is not a real answer. */
    static constexpr int maximumAnswerBytes = 1 << 20;

    struct Options
    {
        juce::int64 maximumDownloadBytes = defaultMaximumDownloadBytes;
        /** Multiplies the waits between polls (tests shorten them; 0 polls at once). */
        double waitScale = 1.0;
        /** Checks of one task before the run gives up on it. */
        int maximumPolls = defaultMaximumPolls;
    };

    LalalAiStemSeparationService();
    explicit LalalAiStemSeparationService(Options options);

    Result separate(const Request& request, const ProgressCallback& progress);

    void cancel();
    void resetCancel();
    bool isCancelRequested() const;

    DeleteResult deleteSource(const juce::String& baseUrl, const juce::String& apiKey, const juce::String& sourceId);

    static juce::String normalisedApiBaseUrl(const juce::String& baseUrl);
    static juce::String safeFileStem(const juce::String& name);
    static juce::String responseErrorMessage(const juce::var& answer);
    static bool isNoMinutesError(const juce::String& code, const juce::String& message);
    static bool isInstrumentNotDetectedError(const juce::String& code, const juce::String& message);

    /** The refusal for a key the HTTP layer could not send safely, or an empty text. */
    static juce::String licenseKeyProblem(const juce::String& trimmedKey);
    /** `text` with every occurrence of the key hidden. */
    static juce::String withoutKey(const juce::String& text, const juce::String& trimmedKey);

private:
    struct Run;

    bool checkMinutes(Run& run) const;
    bool uploadSource(Run& run) const;
    bool separateUploadedSource(Run& run);
    bool startSplit(Run& run) const;
    bool pollUntilFinished(Run& run, juce::var& task);
    bool collectTracks(Run& run, const juce::var& task) const;
    bool downloadTracks(Run& run) const;
    /** Marks the run cancelled; always false, so a step can `return failCancelled(run);`. */
    bool failCancelled(Run& run) const;
    /** True after marking the run cancelled when the flag is set. */
    bool failedAsCancelled(Run& run) const;

    HttpResponse postJson(const juce::String& baseUrl, const juce::String& path, const juce::var& body,
                          const juce::String& apiKey) const;
    HttpResponse postBinaryFile(const juce::String& baseUrl, const juce::String& path, const juce::File& file,
                                const juce::String& apiKey) const;
    HttpResponse sendApiRequest(const juce::String& address, const juce::MemoryBlock& body,
                                const juce::String& headers, const juce::String& noConnectionError,
                                const juce::String& unreadableJsonPrefix) const;
    Result failFromHttp(const HttpResponse& response, const juce::String& fallback) const;
    bool downloadTrack(const juce::String& url, const juce::String& normalisedBase, const juce::File& target,
                       juce::String& error) const;
    bool waitForCancelOrTimeout(int milliseconds) const;
    void cancelTaskBestEffort(Run& run);
    void deleteSourceBestEffort(Run& run);
    void report(Run& run, const Progress& progress) const;

    Options options;
    std::atomic<bool> cancelRequested{false};
};
} // namespace nolk::audio
