/*
 * Reads a foreign file into memory under a size cap, and turns XML text into an element tree once
 * the raw text has passed its checks. The two functions are separate steps: the bytes from the
 * first can be handed to the second, which tests encoding and size, then scans the markup, then
 * runs the JUCE parser. Both signal a refusal by an empty result.
 */
#include "project/importers/CheckedXmlDocument.h"

#include "platform/CheckedInputFile.h"
#include "project/ForeignProjectImporter.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace nolk::project
{
namespace
{
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
// InputStream::read takes its count as an int, so a large file is read in pieces that fit one.
constexpr std::size_t readChunkBytes = std::size_t { 64 } << 20;

// Walks the markup of the text without interpreting it: every tag, comment, processing
// instruction and character-data section must be closed, end tags must balance, and no
// declaration ("<!DOCTYPE", "<!ENTITY", ...) may appear anywhere.
bool hasSafeStructure(std::string_view text, int maximumNesting)
{
    int depth = 0;
    bool rootClosed = false;
    std::size_t position = 0;

    const auto skipPast = [&](std::size_t from, std::string_view terminator)
    {
        const auto end = text.find(terminator, from);
        position = end == std::string_view::npos ? std::string_view::npos : end + terminator.size();
        return end != std::string_view::npos;
    };

    while (position < text.size())
    {
        position = text.find('<', position);

        if (position == std::string_view::npos)
            break;

        const auto rest = text.substr(position);

        if (rootClosed && ! rest.starts_with("<?") && ! rest.starts_with("<!--"))
            return false; // a second root element

        if (rest.starts_with("<?"))
        {
            // The search starts behind the opener, so that its own characters cannot count as the
            // closer: "<?>" is not a closed instruction, nor is "<!-->" a closed comment.
            if (! skipPast(position + 2, "?>"))
                return false;
        }
        else if (rest.starts_with("<!--"))
        {
            if (! skipPast(position + 4, "-->"))
                return false;
        }
        else if (rest.starts_with("<![CDATA["))
        {
            if (depth == 0 || ! skipPast(position + 9, "]]>"))
                return false;
        }
        else if (rest.starts_with("<!"))
        {
            // Comments and character data were taken by the branches above, so this test has to
            // stay below them.
            return false;
        }
        else if (rest.starts_with("</"))
        {
            if (depth == 0 || ! skipPast(position + 2, ">"))
                return false;

            rootClosed = --depth == 0;
        }
        else
        {
            // A '>' inside a quoted attribute value does not end the tag: in <a b="x>y"> the scan
            // stops at the second one.
            char quote = 0;
            auto end = position + 1;

            for (; end < text.size(); ++end)
            {
                const char character = text[end];

                if (quote != 0)
                    quote = character == quote ? 0 : quote;
                else if (character == '"' || character == '\'')
                    quote = character;
                else if (character == '>')
                    break;
            }

            if (end >= text.size())
                return false;

            // A self-closing tag opens no level, and at depth 0 it is the whole root element.
            if (text[end - 1] == '/')
                rootClosed = depth == 0;
            else if (++depth > maximumNesting)
                return false;

            position = end + 1;
        }
    }

    // Text without any element ends here with rootClosed still false and is refused too.
    return rootClosed && depth == 0;
}
} // namespace

std::optional<std::string> readCappedFile(const juce::File& file, std::int64_t maximumBytes,
                                          ForeignImportBudget& budget)
{
    // Only a regular file, opened without waiting, no larger than the cap.
    const auto input = platform::openCheckedFileStream(file, static_cast<std::uint64_t>(std::max<std::int64_t>(maximumBytes, 0)));

    if (input == nullptr)
        return std::nullopt;

    const auto length = input->getTotalLength();

    // Charged before the buffer is allocated, so a file beyond the budget takes no memory.
    if (! budget.charge(length))
        return std::nullopt;

    std::string bytes(static_cast<std::size_t>(length), '\0');

    for (std::size_t done = 0; done < bytes.size();)
    {
        const auto chunk = static_cast<int>(std::min<std::size_t>(bytes.size() - done, readChunkBytes));

        // A short read gives nothing rather than a string with zero bytes at its end.
        if (input->read(bytes.data() + done, chunk) != chunk)
            return std::nullopt;

        done += static_cast<std::size_t>(chunk);
    }

    return bytes;
}

std::unique_ptr<juce::XmlElement> parseCheckedXml(std::string textToParse, int maximumNesting)
{
    std::string_view text(textToParse);

    if (text.starts_with(byteOrderMark))
        text.remove_prefix(byteOrderMark.size());

    // The framework's strings end at a zero byte and take UTF-8 on trust.
    if (text.empty() || text.find('\0') != std::string_view::npos ||
        text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        ! juce::CharPointer_UTF8::isValidString(text.data(), static_cast<int>(text.size())))
        return nullptr;

    if (! hasSafeStructure(text, maximumNesting))
        return nullptr;

    juce::XmlDocument document(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
    // The document has its own copy by now. Swapping frees the memory, which clear() need not do,
    // and leaves `text` dangling, so nothing below may use it.
    std::string().swap(textToParse);
    return document.getDocumentElement();
}

} // namespace nolk::project
