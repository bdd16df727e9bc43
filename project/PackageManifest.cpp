/*
 * Builds the manifest from two fixed pieces, with the optional source line between them, and
 * converts line feeds in other texts to CR LF.
 */
#include "project/PackageManifest.h"

namespace nolk::project
{
namespace
{
// Ends without a comma or line end, so either the closing piece or a further member can follow
// directly.
constexpr std::string_view manifestOpening = "{\r\n"
                                             "  \"kind\": \"nolkstudio-package\",\r\n"
                                             "  \"formatMajor\": 0,\r\n"
                                             "  \"formatMinor\": 8";
constexpr std::string_view manifestClosing = "\r\n}\r\n";
} // namespace

std::string PackageManifest::text()
{
    return std::string(manifestOpening) + std::string(manifestClosing);
}

std::string PackageManifest::textWithSourceFormat(std::string_view sourceFormat)
{
    // The value is inserted without JSON escaping, so it must contain no quotes, backslashes or
    // control characters.
    return std::string(manifestOpening) + ",\r\n  \"sourceFormat\": \"" + std::string(sourceFormat) + "\""
           + std::string(manifestClosing);
}

std::string withCrLfLineEnds(std::string_view text)
{
    std::string result;
    result.reserve(text.size());

    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // "a\nb\r\nc" becomes "a\r\nb\r\nc": only the first line feed gains a carriage return.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            result += '\r';

        result += text[i];
    }

    return result;
}

} // namespace nolk::project
