/*
 * Publishes the endpoint's address and token as a JSON file and takes it away again. Writing
 * prepares the private folder, builds the text, puts it into a new temporary file and renames that
 * over the final name. A failed step ends in false, and a temporary file that was created is
 * unlinked.
 */
#include "mcp/McpDiscoveryFile.h"

#include "mcp/McpJson.h"
#include "project/PrivateFolder.h"
#include "project/json/JsonDocumentText.h"
#include "project/library/FileCopy.h"
#include "project/library/TemporaryNames.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace nolk::mcp
{
namespace
{
// Every line break as CR LF, whichever the writer used.
std::string withCarriageReturns(const std::string& text)
{
    std::string result;
    result.reserve(text.size() + text.size() / 16);

    // A line feed gets a carriage return only when none stands before it, so "a\nb" and "a\r\nb"
    // both come out as "a\r\nb".
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            result += '\r';
        result += text[i];
    }

    return result;
}

bool writeNewPrivateFile(const juce::File& file, const std::string& bytes)
{
    // O_EXCL refuses a name that already exists, and the mode is given at creation, so the token
    // is never on disk with wider permissions.
    const int descriptor = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  0600);

    if (descriptor < 0)
        return false;

    const bool written =
        project::writeAllToDescriptor(descriptor, bytes.data(), bytes.size()) && ::fsync(descriptor) == 0;

    // The close stands first so that it runs even after a failed write, and its own error counts
    // as a failure too.
    if (::close(descriptor) == 0 && written)
        return true;

    ::unlink(file.getFullPathName().toRawUTF8());
    return false;
}
} // namespace

juce::String mcpEndpointUrl(int port)
{
    return "http://127.0.0.1:" + juce::String(port) + "/mcp";
}

McpDiscoveryFile::McpDiscoveryFile(juce::File location) : file(std::move(location)) {}

bool McpDiscoveryFile::write(int port, const juce::String& token) const
{
    const auto folder = file.getParentDirectory();

    if (! project::PrivateFolder::prepare(folder))
        return false;

    const auto document = json::object(
        { { "transport", "http" }, { "url", mcpEndpointUrl(port) }, { "port", port }, { "token", token } });
    const auto text = withCarriageReturns(project::writeMultiLineJson(document));
    // The temporary file is a child of the same folder, which keeps the rename within one file
    // system, where it replaces the old file in one step.
    const auto temporary = project::makeTemporaryChild(folder, "." + file.getFileName());

    if (! writeNewPrivateFile(temporary, text))
        return false;

    if (std::rename(temporary.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink(temporary.getFullPathName().toRawUTF8());
        return false;
    }

    return true;
}

void McpDiscoveryFile::remove() const
{
    ::unlink(file.getFullPathName().toRawUTF8());
}

} // namespace nolk::mcp
