#include "audio/samples/edit/TemporaryWavOutput.h"

#include "audio/files/PrivateTemporaryFolder.h"
#include "audio/files/WavFileWriter.h"

namespace nolk::audio
{

TemporaryWavOutput::~TemporaryWavOutput()
{
    if (! finished)
        abandon();
}

TemporaryWavOutput::OpenResult TemporaryWavOutput::open(double sampleRate, int numChannels)
{
    abandon();
    // In this user's private folder, created exclusively: a name picked in a shared folder
    // could be taken over before it is opened.
    return openCreated(PrivateTemporaryFolder::forCurrentUser().createUniqueFile("wav"), sampleRate, numChannels);
}

TemporaryWavOutput::OpenResult TemporaryWavOutput::open(const PrivateTemporaryFolder& folder, const juce::String& stem,
                                                        double sampleRate, int numChannels)
{
    abandon();
    // Created exclusively, so that writers starting at once never share a file.
    return openCreated(folder.createExclusiveNumberedFile(stem, "wav"), sampleRate, numChannels);
}

TemporaryWavOutput::OpenResult TemporaryWavOutput::openCreated(const std::optional<juce::File>& created,
                                                               double sampleRate, int numChannels)
{
    finished = false;
    if (! created)
        return OpenResult::noFile;
    file = *created;
    auto fileStream = std::make_unique<juce::FileOutputStream>(file, 32768);
    if (! fileStream->openedOk())
    {
        fileStream.reset();
        file.deleteFile();
        return OpenResult::noFile;
    }

    auto* streamOfWriter = fileStream.get();
    wavWriter = WavFileWriter::createFloat(std::move(fileStream), sampleRate, numChannels);
    if (wavWriter == nullptr)
    {
        file.deleteFile();
        return OpenResult::noWriter;
    }
    stream = streamOfWriter;
    return OpenResult::opened;
}

bool TemporaryWavOutput::flush()
{
    if (wavWriter == nullptr || stream == nullptr)
        return false;
    // The header write ends with a seek, which empties the stream's buffer to the file.
    wavWriter->flush();
    return stream->getStatus().wasOk();
}

juce::File TemporaryWavOutput::finish()
{
    stream = nullptr;
    wavWriter.reset();
    finished = true;
    return file;
}

void TemporaryWavOutput::abandon()
{
    stream = nullptr;
    wavWriter.reset();
    if (file != juce::File() && file.existsAsFile())
        file.deleteFile();
    file = juce::File();
}

} // namespace nolk::audio
