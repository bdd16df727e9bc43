/*
 * Builds test inputs in memory: WAV bytes with repeatable content, and an XML project document
 * that is filled step by step, then turned into text or saved. The project class keeps one element
 * tree, and its accessors reach the sections through a find-or-create helper, so they can be used
 * in any order. Sample and row bytes enter the tree as text attributes. The element references
 * handed out point into that tree and end with the object.
 */
#include "tests/support/PalloTestFiles.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{
// Puts the lowest byte first whatever the host's byte order: 44100 (0xAC44) with size 2 gives
// 0x44, 0xAC. Bytes above `size` are dropped, and `size` must not exceed 4, the width of the
// value.
void appendLittleEndian(std::string& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xffu));
}
} // namespace

std::string pcmWavBytes(int numChannels, std::uint32_t sampleRate, int bitsPerSample, std::uint32_t frames,
                        std::uint32_t seed)
{
    // The integer division needs whole bytes per sample: 16-bit stereo gives 4, while 12 bits
    // would count as one byte.
    const auto blockAlign = static_cast<std::uint32_t>(numChannels * (bitsPerSample / 8));
    const auto dataBytes = frames * blockAlign;

    std::string bytes = "RIFF";
    // Counts everything after this field: 36 more header bytes and the data. 100 frames of 16-bit
    // stereo give 400 + 36 = 436.
    appendLittleEndian(bytes, 36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    appendLittleEndian(bytes, 16, 4);
    appendLittleEndian(bytes, 1, 2);
    appendLittleEndian(bytes, static_cast<std::uint32_t>(numChannels), 2);
    appendLittleEndian(bytes, sampleRate, 4);
    appendLittleEndian(bytes, sampleRate * blockAlign, 4);
    appendLittleEndian(bytes, blockAlign, 2);
    appendLittleEndian(bytes, static_cast<std::uint32_t>(bitsPerSample), 2);
    bytes += "data";
    appendLittleEndian(bytes, dataBytes, 4);

    std::uint32_t state = seed * 2654435761u + 12345u;

    for (std::uint32_t i = 0; i < dataBytes; ++i)
    {
        // Unsigned arithmetic wraps, so a seed gives the same bytes everywhere. The top byte is
        // used because the low bits of such a generator repeat after short cycles.
        state = state * 1664525u + 1013904223u;
        bytes.push_back(static_cast<char>(state >> 24));
    }

    return bytes;
}

juce::String memoryBlockText(const std::string& bytes)
{
    return juce::MemoryBlock(bytes.data(), bytes.size()).toBase64Encoding();
}

PalloProjectFile::PalloProjectFile(int padCount) : document(std::make_unique<juce::XmlElement>("PalloState"))
{
    child(*document, "Parameters");
    auto& pads = child(projectState(), "Pads");

    // Made directly, since child() would return the first "Pad" again instead of adding another.
    for (int index = 0; index < padCount; ++index)
        pads.createNewChildElement("Pad");

    child(projectState(), "Pattern");
    child(projectState(), "Song");
}

juce::XmlElement& PalloProjectFile::child(juce::XmlElement& parent, const juce::String& tag)
{
    if (auto* existing = parent.getChildByName(tag))
        return *existing;

    return *parent.createNewChildElement(tag);
}

juce::XmlElement& PalloProjectFile::projectState()
{
    return child(*document, "ProjectState");
}

// `index` must lie below the pad count; getChildElement() gives null past the end, and the result
// is dereferenced unchecked.
juce::XmlElement& PalloProjectFile::pad(int index)
{
    return *child(projectState(), "Pads").getChildElement(index);
}

// The constructor makes no "UiState"; it appears in the file once this has been called.
juce::XmlElement& PalloProjectFile::uiState()
{
    return child(projectState(), "UiState");
}

// Each call appends another "PARAM", so a second call does not replace the first tempo.
void PalloProjectFile::setTempo(const juce::String& value)
{
    auto* parameter = child(*document, "Parameters").createNewChildElement("PARAM");
    parameter->setAttribute("id", "manualBpm");
    parameter->setAttribute("value", value);
}

void PalloProjectFile::setSample(int index, const juce::String& sampleName, const std::string& wavBytes,
                                 std::int64_t lengthInSamples)
{
    auto& element = pad(index);
    element.setAttribute("sampleName", sampleName);
    element.setAttribute("embeddedSampleData", memoryBlockText(wavBytes));
    // Goes through a String to keep all 64 bits. The length is written as given, not compared with
    // the WAV bytes.
    element.setAttribute("lengthInSamples", juce::String(lengthInSamples));
}

juce::XmlElement& PalloProjectFile::addPattern(int stepCount)
{
    auto* pattern = child(projectState(), "Pattern").createNewChildElement("PatternSlot");

    if (stepCount != 0)
        pattern->setAttribute("patternStepCount", stepCount);

    return *pattern;
}

void PalloProjectFile::setRow(juce::XmlElement& pattern, const juce::String& rowName, int row, const std::string& bytes)
{
    // The row number is joined to the name: "patternRowMask" and 3 make "patternRowMask3".
    pattern.setAttribute(rowName + juce::String(row), memoryBlockText(bytes));
}

void PalloProjectFile::addSongEntry(int patternIndex, int repeatCount)
{
    auto* entry = child(projectState(), "Song").createNewChildElement("SongEntry");
    entry->setAttribute("songPatternIndex", patternIndex);
    entry->setAttribute("songRepeatCount", repeatCount);
}

std::string PalloProjectFile::text() const
{
    return document->toString().toStdString();
}

bool PalloProjectFile::writeTo(const juce::File& file) const
{
    file.getParentDirectory().createDirectory();
    const auto bytes = text();
    const bool written = file.replaceWithData(bytes.data(), bytes.size());
    // Records a test failure without ending the test, so the caller needs the result to stop
    // early.
    EXPECT_TRUE(written) << "could not write " << file.getFullPathName();
    return written;
}

} // namespace nolk::test
