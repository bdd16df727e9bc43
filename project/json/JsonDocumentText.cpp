/*
 * Forwards both text forms to one sequencer writer; only the layout argument differs, so a change
 * there reaches both.
 */
#include "project/json/JsonDocumentText.h"

#include "sequencer/JsonTextWriter.h"

namespace nolk::project
{

std::string writeSingleLineJson(const juce::var& value)
{
    return sequencer::writeJsonText(value, sequencer::JsonLayout::oneLine);
}

std::string writeMultiLineJson(const juce::var& value)
{
    return sequencer::writeJsonText(value, sequencer::JsonLayout::multiLine);
}

} // namespace nolk::project
