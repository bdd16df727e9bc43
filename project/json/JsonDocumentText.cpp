#include "project/json/JsonDocumentText.h"

#include "sequencer/JsonTextWriter.h"

namespace nolk::project
{
namespace
{
bool isNumberCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}
} // namespace

std::string writeSingleLineJson(const juce::var& value)
{
    return sequencer::writeJsonText(value, sequencer::JsonLayout::oneLine, sequencer::JsonDecimals::atMostFifteen);
}

std::string writeMultiLineJson(const juce::var& value)
{
    return sequencer::writeJsonText(value, sequencer::JsonLayout::multiLine, sequencer::JsonDecimals::atMostFifteen);
}

std::string limitJsonDecimalPlaces(const std::string& jsonText)
{
    std::string result;
    result.reserve(jsonText.size());

    bool inString = false;
    bool escaped = false;

    for (std::size_t i = 0; i < jsonText.size();)
    {
        const char c = jsonText[i];

        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;

            result += c;
            ++i;
            continue;
        }

        if (c == '"')
        {
            inString = true;
            result += c;
            ++i;
            continue;
        }

        if (c == '-' || (c >= '0' && c <= '9'))
        {
            auto end = i;

            while (end < jsonText.size() && isNumberCharacter(jsonText[end]))
                ++end;

            result += sequencer::limitedJsonNumberToken(std::string_view(jsonText).substr(i, end - i));
            i = end;
            continue;
        }

        result += c;
        ++i;
    }

    return result;
}

} // namespace nolk::project
