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
    finished = false;

    // In this user's private folder, created exclusively: a name picked in a shared folder
    // could be taken over before it is opened.
    const auto created = PrivateTemporaryFolder::forCurrentUser().createUniqueFile("wav");
    if (! created)
        return OpenResult::noFile;
    file = *created;
    auto stream = std::make_unique<juce::FileOutputStream>(file, 32768);
    if (! stream->openedOk())
    {
        stream.reset();
        file.deleteFile();
        return OpenResult::noFile;
    }

    wavWriter = WavFileWriter::createFloat(std::move(stream), sampleRate, numChannels);
    if (wavWriter == nullptr)
    {
        file.deleteFile();
        return OpenResult::noWriter;
    }
    return OpenResult::opened;
}

juce::File TemporaryWavOutput::finish()
{
    wavWriter.reset();
    finished = true;
    return file;
}

void TemporaryWavOutput::abandon()
{
    wavWriter.reset();
    if (file != juce::File() && file.existsAsFile())
        file.deleteFile();
    file = juce::File();
}

} // namespace nolk::audio
