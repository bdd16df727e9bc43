/*
 * Turns preset names into files of one folder and carries mapping tables between those files and
 * memory. Both listing functions rest on one scan, so names and files come in the same order. A
 * name picked from the list passes through the same cleaning as a name being saved before it
 * becomes a path. Reading turns refusals and serializer exceptions into an empty result with a
 * message, while writing reports the stage that failed.
 */
#include "project/MidiMappingPresetFiles.h"

#include "project/JsonProjectSerializer.h"
#include "project/UserApplicationFolder.h"
#include "platform/CheckedInputFile.h"
#include "platform/FolderCreation.h"

#include <algorithm>
#include <exception>

namespace nolk::project
{

juce::File midiMappingPresetDirectory()
{
    return userApplicationFolder().getChildFile("MIDI Mapping Presets");
}

std::vector<juce::File> listMidiMappingPresetFiles(const juce::File& folder)
{
    std::vector<juce::File> files;
    for (const auto& file :
         folder.findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*.nolkmidimap;*.json"))
        files.push_back(file);
    // Names that differ only in case or extension, such as "Live.json" and "live.nolkmidimap",
    // compare equal and keep the order in which the folder scan gave them.
    std::stable_sort(files.begin(), files.end(), [](const juce::File& a, const juce::File& b) {
        return a.getFileNameWithoutExtension().compareIgnoreCase(b.getFileNameWithoutExtension()) < 0;
    });
    return files;
}

std::vector<juce::String> listMidiMappingPresetNames(const juce::File& folder)
{
    std::vector<juce::String> names;
    for (const auto& file : listMidiMappingPresetFiles(folder))
        names.push_back(file.getFileNameWithoutExtension());
    return names;
}

juce::String safeMidiMappingPresetName(const juce::String& name)
{
    auto cleaned = name.trim();
    if (cleaned.isEmpty())
        cleaned = "MIDI Mapping Preset";
    // "A/B: Lead" becomes "A_B_ Lead". With the separators replaced, the name stays a single path
    // component.
    for (const auto* unsafe : { "\\", "/", ":", "*", "?", "\"", "<", ">", "|" })
        cleaned = cleaned.replace(unsafe, "_");
    return cleaned.trim();
}

juce::File midiMappingPresetFileForName(const juce::File& folder, const juce::String& name)
{
    auto fileName = safeMidiMappingPresetName(name);
    // "Live.NOLKMIDIMAP" is kept as it is, while "Live.json" becomes "Live.json.nolkmidimap".
    if (! fileName.endsWithIgnoreCase(midiMappingPresetExtension))
        fileName += midiMappingPresetExtension;
    return folder.getChildFile(fileName);
}

juce::File listedMidiMappingPresetFile(const juce::File& folder, const juce::String& name)
{
    const auto preset = midiMappingPresetFileForName(folder, name);
    if (preset.existsAsFile())
        return preset;
    // When neither file exists the ".nolkmidimap" path is returned, so the result may name a file
    // that is not there.
    const auto json = folder.getChildFile(safeMidiMappingPresetName(name) + ".json");
    return json.existsAsFile() ? json : preset;
}

std::optional<std::vector<domain::MidiMapping>> readMidiMappingPresetFile(const juce::File& file,
                                                                          juce::String& error)
{
    platform::CheckedInputFile opened(file, static_cast<std::uint64_t>(maximumMidiMappingPresetFileBytes));
    const auto text = opened.readAll();

    if (! text)
    {
        switch (opened.refusal())
        {
            case platform::CheckedInputFile::Refusal::missing:
                error = "MIDI mapping preset file does not exist";
                break;
            case platform::CheckedInputFile::Refusal::tooLarge:
                error = "MIDI mapping preset file is too large";
                break;
            case platform::CheckedInputFile::Refusal::notRegularFile:
                error = "MIDI mapping preset path is not a regular file";
                break;
            // Covers the remaining refusals, so a failed read never leaves `error` without a text.
            default:
                error = "MIDI mapping preset file cannot be read";
                break;
        }
        return std::nullopt;
    }
    try
    {
        return JsonProjectSerializer().deserializeMidiMappingPreset(*text);
    }
    catch (const std::exception& failure)
    {
        error = failure.what();
        return std::nullopt;
    }
}

bool writeMidiMappingPresetText(juce::OutputStream& stream, const juce::String& text)
{
    // The two false arguments select UTF-8 and leave out the byte-order mark.
    return stream.writeText(text, false, false, "\r\n");
}

MidiMappingPresetWrite writeMidiMappingPresetFile(const juce::File& file,
                                                  const std::vector<domain::MidiMapping>& mappings,
                                                  const MidiMappingPresetTextWriter& writeText)
{
    // Tested before the folder is made, so a path refused here changes nothing on disk.
    if (! platform::fitsTheFileSystem(file))
        return MidiMappingPresetWrite::folderNotCreated;
    // The folder is made for this write alone: a write that fails leaves none behind.
    platform::FoldersMadeForWrite folder(file.getParentDirectory());
    if (! folder.made())
        return MidiMappingPresetWrite::folderNotCreated;

    const auto text = juce::String::fromUTF8(JsonProjectSerializer().serializeMidiMappingPreset(mappings).c_str())
                      + "\n";
    // The temporary file is deleted when it goes out of scope unless it replaced the preset.
    const juce::TemporaryFile temporary(file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream stream(temporary.getFile());
        if (! stream.openedOk() || ! writeText(stream, text))
            return MidiMappingPresetWrite::fileNotWritten;
        // The stream buffers its output, so a full disk may show only once the buffer is flushed;
        // the status is therefore read afterwards. The enclosing block closes the file before it
        // replaces the preset.
        stream.flush();
        if (stream.getStatus().failed())
            return MidiMappingPresetWrite::fileNotWritten;
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        return MidiMappingPresetWrite::fileNotWritten;
    // Each earlier return skips this call. `temporary` is declared after `folder` and so destroyed
    // first, which takes the hidden file away before the folder is cleaned up.
    folder.keep();
    return MidiMappingPresetWrite::written;
}

} // namespace nolk::project
