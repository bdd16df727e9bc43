#pragma once

#include <string>
#include <string_view>

namespace nolk::test
{

// Checks a text against RFC 8259 alone, as a strict client's parser would: one value with
// optional white space around it, no trailing commas, no single quotes, only the escapes
// \" \\ \/ \b \f \n \r \t \uXXXX, no raw control character in a string, no leading zeros,
// "+" or bare words such as undefined. Empty when the text is valid, else what is wrong first
// and at which byte.
std::string strictJsonError(std::string_view text);

} // namespace nolk::test
