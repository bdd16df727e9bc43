#include "audio/samples/edit/TemporaryWavOutput.h"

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

    file = juce::File::createTempFile("wav");
    auto stream = std::make_unique<juce::FileOutputStream>(file, 32768);
    if (! stream->openedOk())
    {
        stream.reset();
        file.deleteFile();
        return OpenResult::noFile;
    }

    juce::WavAudioFormat format;
    wavWriter.reset(format.createWriterFor(stream.get(), sampleRate, static_cast<unsigned int>(numChannels), 32, {},
                                           0));
    if (wavWriter == nullptr)
    {
        stream.reset();
        file.deleteFile();
        return OpenResult::noWriter;
    }

    stream.release(); // the writer owns it now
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
