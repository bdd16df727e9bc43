/*
 * Brings an audio file into an AudioAssetStore by one of two paths. import does everything in one
 * call: it probes the source, converts it when the options ask for another format, stores it and
 * probes the stored copy. The other path splits at the store: prepare probes, converts, hashes and
 * may copy, then adopt hands the outcome to the store with its content hash and does not decode it
 * again. Between the two steps a PreparedAudioAsset carries the file, whether that file is the
 * importer's own, its hash and its metadata, so adopt relies on what prepare filled in.
 */
#include "audio/samples/AudioAssetImporter.h"

#include "audio/files/PrivateTemporaryFolder.h"
#include "audio/samples/AudioAssetStore.h"
#include "audio/samples/AudioImportConverter.h"
#include "audio/samples/ContentHash.h"

#include <cmath>
#include <exception>
#include <new>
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

    // Holds one file at a time: arming again replaces the earlier file, which is then no longer
    // deleted.
    void arm(const juce::File& fileToRemove) { file = fileToRemove; }
    void disarm() { file.reset(); }

private:
    std::optional<juce::File> file;
};

// 1048576 bytes, used both as the read block and as the output buffer. It also bounds how much is
// copied between two calls of keepGoing, and so how soon a cancel takes effect.
constexpr int copyBlockBytes = 1 << 20;

// The part [from, to] of a whole: a stage's own fractions as the whole's.
std::function<bool(double)> stageOf(const std::function<bool(double)>& keepGoing, double from, double to)
{
    // An empty callback stays empty, so callers can still test the result for "nobody is asking".
    if (! keepGoing)
        return {};
    // Maps 0..1 of the stage linearly onto from..to: with 0.5 and 1.0, a stage that is half done
    // reports 0.5 + 0.5 * 0.5 = 0.75. keepGoing is captured by reference, so the returned function
    // must not outlive the callback it was made from.
    return [&keepGoing, from, to](double fraction) { return keepGoing(from + (to - from) * fraction); };
}

// The common exit for a preparation that failed or was cancelled. It discards the file first,
// while file and ownsFile still describe it, and only then clears them, so the returned value
// names no file. A cancelled preparation gets the converter's stopped message whatever message was
// passed in, which is why callers may pass an empty one.
PreparedAudioAsset preparationFailure(PreparedAudioAsset prepared, juce::String message, bool cancelled)
{
    prepared.discard();
    prepared.file = juce::File();
    prepared.ownsFile = false;
    prepared.succeeded = false;
    prepared.cancelled = cancelled;
    prepared.errorMessage = cancelled ? juce::String(AudioImportConverter::stoppedMessage) : std::move(message);
    return prepared;
}

// A copy of the source in the work folder, read in blocks so that the copy can be stopped.
std::optional<juce::File> copyIntoWorkFolder(const juce::File& source, const juce::File& workFolder,
                                             const juce::String& extension,
                                             const std::function<bool(double)>& keepGoing, bool& stopped)
{
    const auto created = PrivateTemporaryFolder(workFolder).createUniqueFile(extension);
    if (! created)
        return std::nullopt;
    // Declared before the streams, so it is destroyed after them: on an early return both files
    // are closed before the partial copy is deleted, which Windows needs for the deletion to work.
    FileRemover remover;
    remover.arm(*created);

    juce::FileInputStream input(source);
    // JUCE opens an existing file positioned at its end; this one was just created empty, so
    // writing starts at byte 0.
    juce::FileOutputStream output(*created, copyBlockBytes);
    if (! input.openedOk() || ! output.openedOk())
        return std::nullopt;
    const auto total = input.getTotalLength();
    juce::HeapBlock<char> block(copyBlockBytes);
    std::int64_t copied = 0;
    for (;;)
    {
        const int got = input.read(block.get(), copyBlockBytes);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        if (! output.write(block.get(), static_cast<size_t>(got)))
            return std::nullopt;
        copied += got;
        // An empty source has no total to divide by and counts as done. The stopped flag lets the
        // caller tell a cancel from a read or write failure, since both return nothing.
        if (keepGoing && ! keepGoing(total > 0 ? static_cast<double>(copied) / static_cast<double>(total) : 1.0))
        {
            stopped = true;
            return std::nullopt;
        }
    }
    // Up to a full buffer may still be unwritten here, so the status is read only after the flush;
    // otherwise a full disk could go unnoticed. Comparing the byte counts also refuses a source
    // whose length did not match what was read.
    output.flush();
    if (copied != total || output.getStatus().failed())
        return std::nullopt;
    remover.disarm();
    return created;
}

} // namespace

AudioAssetImportResult AudioAssetImporter::import(const juce::File& source, const AudioAssetStore& store,
                                                  AudioAssetImportOptions options) const
{
    // importChecked rethrows a lack of memory, and its file removers have already run by the time
    // it is caught here.
    try
    {
        return importChecked(source, store, options);
    }
    catch (const std::bad_alloc&)
    {
        logImport("out of memory name=" + source.getFileName());
        AudioAssetImportResult result;
        result.errorMessage = AudioImportConverter::outOfMemoryMessage;
        return result;
    }
}

AudioAssetImportResult AudioAssetImporter::importChecked(const juce::File& source, const AudioAssetStore& store,
                                                         AudioAssetImportOptions options) const
{
    const auto sourceName = source.getFileName();
    logImport("candidate validation started name=" + sourceName
              + " ext=" + AudioFileProbe::lowerCaseExtensionOf(source));

    AudioAssetImportResult result;

    const auto outcome = fileProbe.probeWithReason(source);
    const auto& probed = outcome.result;
    if (! probed.has_value())
    {
        logImport("no registered decoder accepted file name=" + sourceName);
        result.errorMessage = AudioFileProbe::undecodableMessage(outcome);
        return result;
    }
    if (probed->truncated)
    {
        logImport("truncated file refused name=" + sourceName);
        result.errorMessage = AudioFileProbe::truncationMessage(*probed);
        return result;
    }

    // The converted temporary file goes in every outcome; a stored copy goes unless the
    // import succeeds.
    FileRemover convertedFileRemover;
    // Both removers stand outside the try block, so they run on each return below and also when an
    // exception leaves the function.
    FileRemover storedFileRemover;

    try
    {
        auto fileToStore = source;
        auto extensionToStore = probed->fileExtension;

        const double targetRate = options.targetSampleRateFor(probed->sampleRate);
        // Any chosen bit depth forces a conversion, even if the source has that depth already.
        // Rates count as equal when less than 1 Hz apart: 44100.5 against a target of 44100 is
        // kept, 48000 against 44100 is converted. With default options the target is the source's
        // own rate, so the difference is 0.
        const bool convert = options.bitDepth != AudioAssetImportOptions::keepSourceFormat || std::abs(targetRate - probed->sampleRate) >= 1.0;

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
        // importAudioAsset promises a new copy under a new asset id, so deleting it after a
        // failure takes nothing from another asset. Armed before the second probe, so a copy that
        // does not decode is removed.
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

        // Replaces the source's metadata, because a conversion can change the rate and the length
        // in samples.
        result.sampleSource.metadata = metadataOf(*storedProbe);
        result.succeeded = true;
        storedFileRemover.disarm();
        return result;
    }
    catch (const std::bad_alloc&)
    {
        // bad_alloc is also a std::exception, so this handler has to come first; the one below
        // would turn it into an ordinary storing error with the text of what().
        throw; // said as the lack of memory it is
    }
    catch (const std::exception& error)
    {
        logImport("managed copy failed name=" + sourceName);
        result.succeeded = false;
        result.errorMessage = juce::String::fromUTF8(error.what());
        return result;
    }
}

PreparedAudioAsset AudioAssetImporter::prepare(
    const juce::File& source, AudioAssetImportOptions options, const juce::File& workFolder,
    const std::function<bool(double)>& keepGoing,
    const std::function<bool(const std::string&, const juce::String&)>& alreadyStored) const
{
    // Filled as the work goes, so that a copy already made is deleted should memory run out.
    PreparedAudioAsset prepared;
    prepared.sourceName = source.getFileName();
    prepared.displayName = source.getFileNameWithoutExtension().toStdString();
    try
    {
        // prepareChecked works on this object through a reference. Should it throw, the handler
        // below still knows which file was made and can discard it.
        return prepareChecked(prepared, source, options, workFolder, keepGoing, alreadyStored);
    }
    catch (const std::bad_alloc&)
    {
        logImport("out of memory name=" + source.getFileName());
        return preparationFailure(std::move(prepared), AudioImportConverter::outOfMemoryMessage, false);
    }
}

PreparedAudioAsset AudioAssetImporter::prepareChecked(
    PreparedAudioAsset& prepared, const juce::File& source, AudioAssetImportOptions options,
    const juce::File& workFolder, const std::function<bool(double)>& keepGoing,
    const std::function<bool(const std::string&, const juce::String&)>& alreadyStored) const
{
    logImport("candidate validation started name=" + prepared.sourceName
              + " ext=" + AudioFileProbe::lowerCaseExtensionOf(source));

    const auto outcome = fileProbe.probeWithReason(source);
    const auto& probed = outcome.result;
    if (! probed.has_value())
    {
        logImport("no registered decoder accepted file name=" + prepared.sourceName);
        return preparationFailure(std::move(prepared), AudioFileProbe::undecodableMessage(outcome), false);
    }
    if (probed->truncated)
    {
        logImport("truncated file refused name=" + prepared.sourceName);
        return preparationFailure(std::move(prepared), AudioFileProbe::truncationMessage(*probed), false);
    }
    // Describes the source, and stays valid when the bytes are stored unchanged; a conversion
    // overwrites it below.
    prepared.metadata = metadataOf(*probed);

    const double targetRate = options.targetSampleRateFor(probed->sampleRate);
    const bool convert = options.bitDepth != AudioAssetImportOptions::keepSourceFormat || std::abs(targetRate - probed->sampleRate) >= 1.0;
    // Asked once before the long work, so an import that is already cancelled starts no
    // conversion.
    if (keepGoing && ! keepGoing(0.0))
        return preparationFailure(std::move(prepared), {}, true);

    if (convert)
    {
        // Progress is shared out as 0 to 0.8 for converting and 0.8 to 1 for hashing.
        const auto conversion = AudioImportConverter().convert(source, options, workFolder, stageOf(keepGoing, 0.0, 0.8));
        if (! conversion.succeeded)
            return preparationFailure(std::move(prepared),
                                      conversion.errorMessage.isNotEmpty() ? conversion.errorMessage
                                                                           : juce::String("Could not convert audio for import."),
                                      conversion.errorMessage == AudioImportConverter::stoppedMessage);
        // Recorded as owned at once, so that a failure from here on discards the converted file
        // through preparationFailure.
        prepared.file = conversion.temporaryFile;
        prepared.ownsFile = true;
        prepared.extension = "wav";
        logImport("converted managed copy name=" + prepared.sourceName
                  + " targetSampleRate=" + juce::String(conversion.sampleRate)
                  + " targetBitDepth=" + juce::String(conversion.bitsPerSample));
        // adopt does not decode the stored bytes again, so the converted file has to prove
        // readable here.
        const auto convertedProbe = fileProbe.probe(prepared.file);
        if (! convertedProbe.has_value())
            return preparationFailure(std::move(prepared), "Imported audio file could not be decoded after copying.", false);
        prepared.metadata = metadataOf(*convertedProbe);
    }
    else
    {
        // This is the user's own file, so ownsFile is not set: adopt passes that flag to the store
        // as moveFile, and a true value would let the store move the original away.
        prepared.file = source;
        prepared.extension = probed->fileExtension;
    }

    bool hashStopped = false;
    // Without a conversion, hashing takes the whole range, or only 0 to 0.5 when a copy into the
    // work folder may follow and use 0.5 to 1.
    const auto hashStage =
        stageOf(keepGoing, convert ? 0.8 : 0.0, convert || workFolder == juce::File() ? 1.0 : 0.5);
    const auto hash = ContentHash::ofFile(prepared.file, [&](double fraction) {
        // Remembers that the caller said stop, because a missing hash alone does not tell a cancel
        // from an unreadable file. An empty hashStage never stops.
        hashStopped = hashStage && ! hashStage(fraction);
        return ! hashStopped;
    });
    if (! hash.has_value())
        return preparationFailure(std::move(prepared), "Selected audio file could not be read.", hashStopped);
    prepared.contentHash = *hash;

    if (! convert && workFolder != juce::File())
    {
        // With the copy skipped, adopt gives the store an empty path and the hash. That works only
        // with a store that finds its copy by hash and still holds it; the base class's
        // storeAudioAssetByContent ignores the hash and needs a real file. Hence alreadyStored
        // must speak for the same store that adopt gets.
        if (alreadyStored && alreadyStored(prepared.contentHash, prepared.extension))
        {
            prepared.file = juce::File(); // the store hands out its own copy
        }
        else
        {
            bool copyStopped = false;
            const auto copy = copyIntoWorkFolder(source, workFolder, prepared.extension,
                                                 stageOf(keepGoing, 0.5, 1.0), copyStopped);
            if (! copy.has_value())
                return preparationFailure(std::move(prepared), "Could not copy audio into project asset storage.",
                                          copyStopped);
            prepared.file = *copy;
            prepared.ownsFile = true;
        }
    }

    prepared.succeeded = true;
    return prepared;
}

AudioAssetImportResult AudioAssetImporter::adopt(const PreparedAudioAsset& prepared, const AudioAssetStore& store) const
{
    AudioAssetImportResult result;
    if (! prepared.succeeded)
    {
        prepared.discard();
        // The fallback sentence serves a PreparedAudioAsset that carries no message, such as one
        // that never went through prepare.
        result.errorMessage = prepared.errorMessage.isNotEmpty() ? prepared.errorMessage
                                                                 : juce::String("Selected file could not be decoded as audio.");
        return result;
    }

    try
    {
        const auto stored =
            store.storeAudioAssetByContent(prepared.file, prepared.extension, prepared.contentHash, prepared.ownsFile);
        prepared.discard(); // what the store did not move in
        // The stored bytes are those prepare probed and hashed, so they are not decoded again.
        result.sampleSource.asset = stored.reference;
        result.sampleSource.asset.displayName = prepared.displayName;
        // Taken from the store's reference and not from prepared.extension, so it agrees with the
        // file the store actually handed out.
        result.sampleSource.asset.fileExtension = stored.reference.fileExtension;
        result.sampleSource.metadata = prepared.metadata;
        result.storedFile = stored.storedFile;
        result.sharedExistingFile = stored.sharedExistingFile;
        result.succeeded = true;
        logImport((stored.sharedExistingFile ? "shared stored copy name=" : "stored copy name=") + prepared.sourceName
                  + " path=" + juce::String(stored.reference.packageRelativeAssetPath));
        return result;
    }
    catch (const std::exception& error)
    {
        // When the store throws, it may not have taken the file, so the preparation's own copy is
        // dropped here as well.
        prepared.discard();
        logImport("managed copy failed name=" + prepared.sourceName);
        result.errorMessage = juce::String::fromUTF8(error.what());
        return result;
    }
}

AudioAssetImportResult AudioAssetImporter::importSharingIdenticalFiles(const juce::File& source,
                                                                       const AudioAssetStore& store,
                                                                       AudioAssetImportOptions options) const
{
    // No work folder is given, so an unconverted file is hashed where it lies and the store is
    // asked to copy it. Without keepGoing nothing can cancel the run.
    return adopt(prepare(source, options), store);
}

} // namespace nolk::audio
