/*
 * Parses requests out of one growing buffer with a state machine that can stop at any byte and go
 * on when more arrive. `append` adds bytes, `advance` reads as far as they reach, and `consumed`
 * marks how much of the buffer is already used. The head is parsed only once it is there in full;
 * it then chooses how the body is framed, and further calls to `advance` collect the body. When a
 * request is complete, `takeRequest` must be called before the next one can be read. A failure is
 * kept, and `advance` goes on reporting it.
 */
#include "mcp/McpHttpRequestReader.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace nolk::mcp
{
namespace
{
// Bounds a chunk's size line with its extension, so that a line that never ends cannot keep
// filling the buffer.
constexpr std::size_t maximumChunkLineBytes = 1024;

std::string_view trimmed(std::string_view text)
{
    while (! text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (! text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool isTokenCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text)
{
    return ! text.empty() && std::all_of(text.begin(), text.end(), isTokenCharacter);
}

std::string lowerCase(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// A decimal length without sign or blanks; false when it is none or exceeds `limit`.
bool parseLength(std::string_view text, std::size_t limit, std::size_t& length, bool& tooLarge)
{
    tooLarge = false;
    length = 0;

    if (text.empty() || ! std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;

    // The limit is checked after each digit, so `length` is within it before every multiplication
    // and cannot wrap, however many digits follow. With a limit of 4194304, "99999999" stops at
    // the seventh digit, when `length` is 9999999, and is reported as too large. Text that is no
    // number at all leaves `tooLarge` false, which lets the caller tell 400 from 413.
    for (const char c : text)
    {
        length = length * 10 + static_cast<std::size_t>(c - '0');

        if (length > limit)
        {
            tooLarge = true;
            return false;
        }
    }

    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const auto lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}
} // namespace

McpHttpRequestReader::McpHttpRequestReader(Limits limitsToUse) : limits(limitsToUse) {}

void McpHttpRequestReader::append(const char* data, std::size_t size)
{
    buffer.append(data, size);
}

bool McpHttpRequestReader::expectsContinue() const
{
    return lowerCase(trimmed(current.header("expect"))) == "100-continue";
}

// A fixed body of length 0 is not pending, although one more `advance` is needed to complete the
// request. A chunked body stays pending until its trailers end, because its full length is not
// known before.
bool McpHttpRequestReader::bodyPending() const noexcept
{
    return (state == State::fixedBody && remainingBytes > 0) || state == State::chunkSize || state == State::chunkData
           || state == State::chunkDataEnd || state == State::trailers;
}

McpHttpRequestReader::Progress McpHttpRequestReader::fail(int status)
{
    state = State::failed;
    failure = status;
    return Progress::failed;
}

// After headComplete the state is already a body state, so the next call continues there. That
// call is needed even without a body: it finds no bytes remaining and reports requestComplete.
McpHttpRequestReader::Progress McpHttpRequestReader::advance()
{
    switch (state)
    {
        case State::head:
            return readHead();
        case State::failed:
            return Progress::failed;
        case State::complete:
            return Progress::requestComplete;
        default:
            return readBody();
    }
}

// The order matters: `compact` moves the unread bytes to the front and sets `consumed` to 0, and
// only then may the scan position be taken from it. An old scan position would point too far into
// the shifted buffer, and the end of a pipelined request's head could be missed.
McpHttpRequest McpHttpRequestReader::takeRequest()
{
    auto taken = std::move(current);
    current = {};
    state = State::head;
    remainingBytes = 0;
    trailerBytes = 0;
    compact();
    scannedForHeadEnd = consumed;
    return taken;
}

void McpHttpRequestReader::compact()
{
    buffer.erase(0, consumed);
    consumed = 0;
}

// False means either that the line break has not arrived or, with `tooLong` set, that the line
// exceeds the maximum. In both cases `consumed` stays put, so a later call sees the whole line
// again. The maximum counts a trailing carriage return but not the line feed.
bool McpHttpRequestReader::takeLine(std::string& line, std::size_t maximumLength, bool& tooLong)
{
    tooLong = false;
    const auto end = buffer.find('\n', consumed);

    if (end == std::string::npos)
    {
        tooLong = buffer.size() - consumed > maximumLength;
        return false;
    }

    auto length = end - consumed;

    if (length > maximumLength)
    {
        tooLong = true;
        return false;
    }

    if (length > 0 && buffer[consumed + length - 1] == '\r')
        --length;

    line.assign(buffer, consumed, length);
    consumed = end + 1;
    return true;
}

// A head past the cap whose request line alone fills it has a target too long to read (414);
// otherwise its header fields are too large (431).
int McpHttpRequestReader::oversizedHeadStatus() const
{
    const auto lineEnd = buffer.find('\n', consumed);
    const bool lineTooLong = lineEnd == std::string::npos ? buffer.size() - consumed > limits.maximumHeadBytes
                                                          : lineEnd - consumed > limits.maximumHeadBytes;
    return lineTooLong ? 414 : 431;
}

McpHttpRequestReader::Progress McpHttpRequestReader::readHead()
{
    // Blank lines before a request are skipped, as HTTP/1.1 allows.
    while (consumed < buffer.size() && (buffer[consumed] == '\r' || buffer[consumed] == '\n'))
        ++consumed;

    // The head ends with an empty line: "\n\n" or "\n\r\n".
    std::size_t headEnd = std::string::npos;

    // Each line feed is tested for an empty line right after it. In "GET / HTTP/1.1\r\n\r\n" the
    // first one is at 15 and is followed by "\r\n", so `headEnd` is 18, the first byte after the
    // head.
    for (auto at = buffer.find('\n', std::max(scannedForHeadEnd, consumed)); at != std::string::npos;
         at = buffer.find('\n', at + 1))
    {
        if (at + 1 < buffer.size() && buffer[at + 1] == '\n')
            headEnd = at + 2;
        else if (at + 2 < buffer.size() && buffer[at + 1] == '\r' && buffer[at + 2] == '\n')
            headEnd = at + 3;

        if (headEnd != std::string::npos)
            break;
    }

    if (headEnd == std::string::npos)
    {
        // The last two bytes may begin the empty line; the scan goes on from there.
        scannedForHeadEnd = std::max(consumed, buffer.size() >= 2 ? buffer.size() - 2 : std::size_t { 0 });
        return buffer.size() - consumed > limits.maximumHeadBytes ? fail(oversizedHeadStatus()) : Progress::needMore;
    }

    // A head that arrived complete may still be over the cap, since the check above only covers
    // one without an end.
    if (headEnd - consumed > limits.maximumHeadBytes)
        return fail(oversizedHeadStatus());

    std::string line;
    bool tooLong = false;
    // The result can be ignored here and in the loop below: the whole head is in the buffer and
    // within the cap, so each of its lines is complete and short enough.
    takeLine(line, limits.maximumHeadBytes, tooLong);

    // Splitting at the first and last space gives "GET", "/mcp" and "HTTP/1.1" for a normal line.
    // With more spaces the extra ones land in the target, as "/a b" would, and the check below
    // refuses them. A line with fewer than two spaces fails at once.
    const auto firstSpace = line.find(' ');
    const auto lastSpace = line.rfind(' ');

    if (firstSpace == std::string::npos || lastSpace == firstSpace)
        return fail(400);

    const std::string_view requestLine(line);
    const auto method = requestLine.substr(0, firstSpace);
    const auto target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const auto version = requestLine.substr(lastSpace + 1);

    if (! isToken(method) || target.empty() || target.find(' ') != std::string_view::npos
        || (version != "HTTP/1.1" && version != "HTTP/1.0"))
        return fail(400);

    current.method = std::string(method);
    current.target = std::string(target);
    current.http10 = version == "HTTP/1.0";

    while (consumed < headEnd)
    {
        takeLine(line, limits.maximumHeadBytes, tooLong);

        if (line.empty())
            break;

        // A folded continuation line is obsolete and refused.
        if (line.front() == ' ' || line.front() == '\t')
            return fail(400);

        const auto colon = line.find(':');

        // The name must be a token right up to the colon, so an empty name and one with a blank
        // before the colon, as in "Host : x", are refused.
        if (colon == std::string::npos || ! isToken(std::string_view(line).substr(0, colon)))
            return fail(400);

        // Checked before adding, so with the default limit of 100 the 101st header fails.
        if (static_cast<int>(current.headers.size()) >= limits.maximumHeaderCount)
            return fail(431);

        current.headers.emplace_back(lowerCase(std::string_view(line).substr(0, colon)),
                                     std::string(trimmed(std::string_view(line).substr(colon + 1))));
    }

    consumed = headEnd;
    const auto framing = chooseBodyFraming();
    return framing == Progress::failed ? framing : Progress::headComplete;
}

// Transfer-Encoding decides first, then Content-Length; with neither, the body has length 0.
McpHttpRequestReader::Progress McpHttpRequestReader::chooseBodyFraming()
{
    const bool chunked = current.hasHeader("transfer-encoding");

    if (chunked)
    {
        // Both framings at once would let two readers of the stream see different requests.
        if (current.hasHeader("content-length") || current.headerCount("transfer-encoding") > 1
            || lowerCase(trimmed(current.header("transfer-encoding"))) != "chunked")
            return fail(current.hasHeader("content-length") ? 400 : 501);

        state = State::chunkSize;
        return Progress::headComplete;
    }

    std::size_t length = 0;
    bool tooLarge = false;
    bool seen = false;

    for (const auto& [name, value] : current.headers)
    {
        if (name != "content-length")
            continue;

        std::size_t parsed = 0;

        if (! parseLength(trimmed(value), limits.maximumBodyBytes, parsed, tooLarge))
            return fail(tooLarge ? 413 : 400);

        // Repeated lengths are accepted only when they agree: 5 and 5 give 5, but 5 and 6 fail. A
        // single value "5, 5" has already failed, because it is not all digits.
        if (seen && parsed != length)
            return fail(400);

        length = parsed;
        seen = true;
    }

    remainingBytes = length;
    state = State::fixedBody;
    return Progress::headComplete;
}

McpHttpRequestReader::Progress McpHttpRequestReader::readBody()
{
    for (;;)
    {
        switch (state)
        {
            case State::fixedBody:
            {
                // Taking no more than `remainingBytes` leaves the bytes of a pipelined next
                // request in the buffer.
                const auto available = std::min(remainingBytes, buffer.size() - consumed);
                current.body.append(buffer, consumed, available);
                consumed += available;
                remainingBytes -= available;

                if (remainingBytes > 0)
                {
                    // The bytes read so far are in the body now, so dropping them here keeps a
                    // long body from being held twice.
                    compact();
                    return Progress::needMore;
                }

                state = State::complete;
                return Progress::requestComplete;
            }

            case State::chunkSize:
            {
                std::string line;
                bool tooLong = false;

                if (! takeLine(line, maximumChunkLineBytes, tooLong))
                    return tooLong ? fail(400) : Progress::needMore;

                // Whatever follows a semicolon is ignored; without one, `extension` is npos and
                // the whole line is taken. "1A;x=y" gives the digits "1A" and a size of 1 * 16 +
                // 10 = 26.
                const auto extension = line.find(';');
                const auto digits = trimmed(std::string_view(line).substr(0, extension));
                std::size_t size = 0;

                if (digits.empty())
                    return fail(400);

                for (const char c : digits)
                {
                    const int value = hexValue(c);

                    if (value < 0)
                        return fail(400);

                    size = size * 16 + static_cast<std::size_t>(value);

                    // Checked after each digit, which also keeps `size` from wrapping on a long
                    // run of digits.
                    if (size > limits.maximumBodyBytes)
                        return fail(413);
                }

                // The cap holds for the sum of the chunks. It is tested before any of this chunk's
                // data is read, and since both terms are within the limit, their sum cannot wrap.
                if (current.body.size() + size > limits.maximumBodyBytes)
                    return fail(413);

                remainingBytes = size;
                // A chunk of size 0 marks the end of the data, and only trailer lines follow it.
                state = size == 0 ? State::trailers : State::chunkData;
                break;
            }

            case State::chunkData:
            {
                const auto available = std::min(remainingBytes, buffer.size() - consumed);
                current.body.append(buffer, consumed, available);
                consumed += available;
                remainingBytes -= available;

                if (remainingBytes > 0)
                {
                    compact();
                    return Progress::needMore;
                }

                state = State::chunkDataEnd;
                break;
            }

            case State::chunkDataEnd:
            {
                std::string line;
                bool tooLong = false;

                // Only the line break that closes the chunk's data may stand here. Up to two bytes
                // before the line feed pass this call, but any that remain after the carriage
                // return is dropped fail below.
                if (! takeLine(line, 2, tooLong))
                    return tooLong ? fail(400) : Progress::needMore;

                if (! line.empty())
                    return fail(400);

                state = State::chunkSize;
                break;
            }

            case State::trailers:
            {
                std::string line;
                bool tooLong = false;

                if (! takeLine(line, limits.maximumHeadBytes, tooLong))
                    return tooLong ? fail(431) : Progress::needMore;

                // Trailers are read and dropped, not added to the headers. The 2 stands for the
                // line break, so that many short lines also add up to the cap, which a single
                // line's maximum would not stop.
                trailerBytes += line.size() + 2;

                if (trailerBytes > limits.maximumHeadBytes)
                    return fail(431);

                if (line.empty())
                {
                    state = State::complete;
                    return Progress::requestComplete;
                }

                break;
            }

            default:
                return advance();
        }
    }
}

} // namespace nolk::mcp
