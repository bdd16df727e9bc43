#include "audio/samples/AudioAssetImporter.h"

#include "audio/samples/AudioAssetStore.h"
#include "audio/samples/AudioImportConverter.h"

#include <cmath>
#include <exception>
#include <optional>

namespace nolk::audio
{

namespace
{

void logImport(const juce::String& message)
{
    juce::Logger::writeToLog("Nolk Studio audio import: " + message);
}

domain::AudioSampleMetadata metadataOf(const AudioFileProbeResult& probed)
{
    domain::AudioSampleMetadata metadata;
    metadata.sampleRate = probed.sampleRate;
    metadata.numChannels = probed.numChannels;
    metadata.lengthInSamples = probed.lengthInSamples;
    metadata.durationSeconds = probed.durationSeconds;
    return metadata;
}

// Deletes a file on scope exit while it is armed.
class FileRemover
{
public:
    FileRemover() = default;
    ~FileRemover()
    {
        if (file.has_value() && file->existsAsFile())
            file->deleteFile();
    }

    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;

    void arm(const juce::File& fileToRemove) { file = fileToRemove; }
    void disarm() { file.reset(); }

private:
    std::optional<juce::File> file;
};

} // namespace

AudioAssetImportResult AudioAssetImporter::import(const juce::File& source, const AudioAssetStore& store,
                                                  AudioAssetImportOptions options) const
{
    const auto sourceName = source.getFileName();
    logImport("candidate validation started name=" + sourceName
              + " ext=" + AudioFileProbe::lowerCaseExtensionOf(source));

    AudioAssetImportResult result;

    const auto probed = fileProbe.probe(source);
    if (! probed.has_value())
    {
        logImport("no registered decoder accepted file name=" + sourceName);
        result.errorMessage = "Selected file could not be decoded as audio.";
        return result;
    }
    if (probed->truncated)
    {
        logImport("truncated file refused name=" + sourceName);
        result.errorMessage = AudioFileProbe::truncatedFileMessage;
        return result;
    }

    // The converted temporary file goes in every outcome; a stored copy goes unless the
    // import succeeds.
    FileRemover convertedFileRemover;
    FileRemover storedFileRemover;

    try
    {
        auto fileToStore = source;
        auto extensionToStore = probed->fileExtension;

        const double targetRate = options.targetSampleRateFor(probed->sampleRate);
        const bool convert = options.bitDepth != 0 || std::abs(targetRate - probed->sampleRate) >= 1.0;

        if (convert)
        {
            const auto conversion = AudioImportConverter().convert(source, options);
            if (! conversion.succeeded)
            {
                result.errorMessage = conversion.errorMessage.isNotEmpty()
                    ? conversion.errorMessage
                    : juce::String("Could not convert audio for import.");
                return result;
            }

            convertedFileRemover.arm(conversion.temporaryFile);
            fileToStore = conversion.temporaryFile;
            extensionToStore = "wav";
            logImport("converted managed copy name=" + sourceName
                      + " targetSampleRate=" + juce::String(conversion.sampleRate)
                      + " targetBitDepth=" + juce::String(conversion.bitsPerSample));
        }

        const auto stored = store.importAudioAsset(fileToStore, extensionToStore);
        storedFileRemover.arm(stored.storedFile);

        result.sampleSource.asset = stored.reference;
        result.sampleSource.asset.displayName = source.getFileNameWithoutExtension().toStdString();
        result.sampleSource.asset.fileExtension = extensionToStore.toStdString();
        result.sampleSource.metadata = metadataOf(*probed);
        result.storedFile = stored.storedFile;

        const auto storedProbe = fileProbe.probe(stored.storedFile);
        if (! storedProbe.has_value())
        {
            logImport("post-copy decoder validation failed name=" + sourceName);
            result.errorMessage = "Imported audio file could not be decoded after copying.";
            return result;
        }

        result.sampleSource.metadata = metadataOf(*storedProbe);
        result.succeeded = true;
        storedFileRemover.disarm();
        return result;
    }
    catch (const std::exception& error)
    {
        logImport("managed copy failed name=" + sourceName);
        result.succeeded = false;
        result.errorMessage = juce::String::fromUTF8(error.what());
        return result;
    }
}

} // namespace nolk::audio
