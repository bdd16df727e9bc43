#include "platform/JackClientLibrary.h"
#include "platform/SharedLibraryFunctions.h"

#include <gtest/gtest.h>

#include <cstring>

namespace nolk::platform
{
namespace
{

struct StringFunctions
{
    decltype(&::strlen) length {};
    decltype(&::strlen) absent {};
};

bool bindLength(SharedLibrarySymbols& symbols, StringFunctions& functions) noexcept
{
    return symbols.bind(functions.length, "strlen");
}

// Its own table type: the table is one per type.
struct GappedStringFunctions : StringFunctions
{
};

// A function no library has, between two that the C library has: the first one missing is named.
bool bindWithAGap(SharedLibrarySymbols& symbols, GappedStringFunctions& functions) noexcept
{
    return symbols.bind(functions.length, "strlen") && symbols.bind(functions.absent, "nolk_no_such_function")
           && symbols.bind(functions.length, "strnlen");
}

// A library that opens gives its table and no failure; one that is not installed gives the
// loader's words with its name; one that lacks a function names the first one it lacks.
TEST(SharedLibraryTable, GivesTheFunctionsOrSaysWhyNot)
{
    const auto found = openSharedLibraryTable<StringFunctions>("libc.so.6", &bindLength);
    ASSERT_NE(found.functions, nullptr);
    EXPECT_EQ(found.functions->length("four"), 4u);
    EXPECT_TRUE(found.failure.empty());

    const auto notInstalled = openSharedLibraryTable<StringFunctions>("libnolk-not-installed.so.0", &bindLength);
    EXPECT_EQ(notInstalled.functions, nullptr);
    EXPECT_NE(notInstalled.failure.find("libnolk-not-installed.so.0"), std::string::npos) << notInstalled.failure;

    const auto lacking = openSharedLibraryTable<GappedStringFunctions>("libc.so.6", &bindWithAGap);
    EXPECT_EQ(lacking.functions, nullptr);
    EXPECT_EQ(lacking.failure, "libc.so.6 lacks the function nolk_no_such_function");
}

// The JACK client library is either there or its failure says why not.
TEST(JackClientLibrary, IsThereOrSaysWhyNot)
{
    EXPECT_EQ(jackClientLibrary() == nullptr, ! jackClientLibraryFailure().empty()) << jackClientLibraryFailure();
}

} // namespace
} // namespace nolk::platform
