#pragma once

// JSON texts that once got through the bounded pre-check to the framework's parser and crashed
// it: an exponent that overflows an int, and a stray 0xA2 byte (which the framework's decoder
// read as a quote, so the pre-check and the parser disagreed about where a string ends) before
// a million brackets. Every reader of JSON from outside is tested with both.
#include <string>
#include <utility>
#include <vector>

namespace nolk::test
{

inline std::vector<std::pair<const char*, std::string>> hostileJsonTexts()
{
    return { { "a ten-digit exponent", "{\"tempo\": 1e9999999999, \"a\": [1e9999999999]}" },
             { "a stray byte before a million brackets",
               "{\"id\xA2: " + std::string(1000000, '[') + "\"" } };
}

} // namespace nolk::test
