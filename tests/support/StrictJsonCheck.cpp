/*
 * Walks a JSON text once, byte by byte, and reports the first break of the grammar without
 * building any values. `check` drives `value`, which handles nesting with a stack of its own and
 * hands names and plain values to `member` and `scalar`. All of them move one shared position,
 * `at`, forward and return false through `fail`, so a false result means that `error` is set.
 */
#include "tests/support/StrictJsonCheck.h"

#include <vector>

namespace nolk::test
{
namespace
{
class StrictJsonChecker
{
public:
    explicit StrictJsonChecker(std::string_view textToCheck) : text(textToCheck) {}

    // Works once per object, since neither `at` nor `error` is reset. An empty text fails in
    // `scalar` with "no value at byte 0".
    std::string check()
    {
        skipBlanks();
        if (! value())
            return error;
        skipBlanks();
        if (at != text.size())
            fail("text after the value");
        return error;
    }

private:
    // Keeps the first message and gives the position at the time of the call, so callers must not
    // move `at` past the fault before failing. Returns false so that a caller can fail and return
    // in one statement.
    bool fail(const char* what)
    {
        if (error.empty())
            error = std::string(what) + " at byte " + std::to_string(at);
        return false;
    }

    bool more() const { return at < text.size(); }
    // The '\0' at the end matches no token, so callers can look ahead without a bounds check. A
    // zero byte in the text looks the same, which is why `check` and `string` compare positions
    // instead.
    char peek() const { return more() ? text[at] : '\0'; }

    void skipBlanks()
    {
        while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++at;
    }

    // Looks at the word's own length only: in "truex" it accepts "true", and the caller then fails
    // on the "x".
    bool literal(std::string_view word)
    {
        if (text.substr(at, word.size()) != word)
            return fail("an unknown word");
        at += word.size();
        return true;
    }

    // Iterative over containers, so a deep document costs no stack.
    bool value()
    {
        // The opening brackets of the containers not yet closed, innermost last. For {"a":[1,2]}
        // it grows to '{', '[' and is emptied again by the two closing brackets.
        std::vector<char> open;

        for (;;)
        {
            skipBlanks();
            const char c = peek();

            if (c == '{' || c == '[')
            {
                ++at;
                skipBlanks();
                const char close = c == '{' ? '}' : ']';
                if (peek() == close)
                {
                    // An empty container is a finished value, so it goes on to the loop below
                    // without being pushed.
                    ++at;
                }
                else
                {
                    open.push_back(c);
                    if (c == '{' && ! member())
                        return false;
                    continue;
                }
            }
            else if (! scalar())
                return false;

            // After a value: a comma and the next, or the end of the containers it completes.
            for (;;)
            {
                if (open.empty())
                    return true;
                skipBlanks();
                if (peek() == ',')
                {
                    ++at;
                    if (open.back() == '{' && ! member())
                        return false;
                    // Back to the outer loop, which demands a value. So [1,] fails at byte 3 with
                    // "no value", as a closing bracket is accepted only after a value or right
                    // after the opening one.
                    break;
                }
                const char close = open.back() == '{' ? '}' : ']';
                if (peek() != close)
                    return fail("a missing comma or bracket");
                ++at;
                open.pop_back();
            }
        }
    }

    // A member's name and its colon.
    bool member()
    {
        skipBlanks();
        if (peek() != '"')
            return fail("a member without a quoted name");
        if (! string())
            return false;
        skipBlanks();
        if (peek() != ':')
            return fail("a member without a colon");
        ++at;
        return true;
    }

    bool scalar()
    {
        const char c = peek();
        if (c == '"')
            return string();
        if (c == '-' || (c >= '0' && c <= '9'))
            return number();
        if (c == 't')
            return literal("true");
        if (c == 'f')
            return literal("false");
        if (c == 'n')
            return literal("null");
        return fail("no value");
    }

    bool digits()
    {
        const auto start = at;
        while (peek() >= '0' && peek() <= '9')
            ++at;
        return at != start;
    }

    // Takes the longest number it can and leaves what follows to the caller.
    bool number()
    {
        if (peek() == '-')
            ++at;
        if (peek() == '0')
            ++at;
        else if (! digits())
            return fail("a number without digits");
        // Only reachable after a single 0, because `digits` takes every digit there is: "01" fails
        // here at byte 1.
        if (peek() >= '0' && peek() <= '9')
            return fail("a leading zero");
        if (peek() == '.')
        {
            ++at;
            if (! digits())
                return fail("a point without digits");
        }
        if (peek() == 'e' || peek() == 'E')
        {
            ++at;
            if (peek() == '+' || peek() == '-')
                ++at;
            if (! digits())
                return fail("an exponent without digits");
        }
        return true;
    }

    bool string()
    {
        ++at;
        for (;;)
        {
            if (! more())
                return fail("an unterminated string");
            // Unsigned, because bytes from 0x80 up would be negative in a signed char and pass for
            // control characters below.
            const auto c = static_cast<unsigned char>(text[at]);
            if (c == '"')
            {
                ++at;
                return true;
            }
            if (c < 0x20)
                return fail("a raw control character in a string");
            if (c != '\\')
            {
                ++at;
                continue;
            }
            ++at;
            const char escape = peek();
            if (escape == 'u')
            {
                for (int i = 1; i <= 4; ++i)
                {
                    // `at` stands on the 'u', so the four digits are at `at` + 1 to `at` + 4, and
                    // the step of 5 below lands just after them.
                    const char h = at + i < text.size() ? text[at + i] : '\0';
                    if (! ((h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F')))
                        return fail("a broken \\u escape");
                }
                at += 5;
            }
            else if (std::string_view("\"\\/bfnrt").find(escape) != std::string_view::npos && escape != '\0')
                ++at;
            else
                return fail("an escape RFC 8259 does not have");
        }
    }

    std::string_view text;
    // Never goes beyond `text.size()`, which `substr` in `literal` relies on, as it throws for a
    // start past the end.
    std::size_t at = 0;
    std::string error;
};
} // namespace

std::string strictJsonError(std::string_view text)
{
    return StrictJsonChecker(text).check();
}

} // namespace nolk::test
