// The client's text helpers: base addresses, stem file names, error texts and classifiers.
#include "audio/samples/BoundedJsonReader.h"
#include "audio/samples/LalalAiStemSeparationService.h"
#include "tests/support/HostileJsonTexts.h"

#include <gtest/gtest.h>

namespace nolk::audio
{
namespace
{
using Service = LalalAiStemSeparationService;

// Surrounding blanks go first and trailing slashes after that, so "/api/v1/ \n" ends as "/api/v1".
// If nothing remains, as with "///", the default address is used.
TEST(LalalAiStemSeparationServiceTextTest, BaseAddressLosesBlanksAndTrailingSlashesAndFallsBackToTheDefault)
{
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:8080/api/v1", "http://127.0.0.1:8080/api/v1"},
        {"http://127.0.0.1:8080/api/v1///", "http://127.0.0.1:8080/api/v1"},
        {"  http://127.0.0.1:8080/api/v1/ \n", "http://127.0.0.1:8080/api/v1"},
        {"", Service::defaultApiBaseUrl},
        {" \t ", Service::defaultApiBaseUrl},
        {"///", Service::defaultApiBaseUrl},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(Service::normalisedApiBaseUrl(given), juce::String(expected)) << given;
    // Request paths begin with a slash, so the default must not end with one, and it has to meet
    // the https rule itself.
    EXPECT_TRUE(juce::String(Service::defaultApiBaseUrl).startsWith("https://"));
    EXPECT_TRUE(juce::String(Service::defaultApiBaseUrl).endsWith("/api/v1"));
}

// Unsuitable characters and blanks become underscores, runs of them shrink to one, and those at
// the ends are dropped. "Vocal / Lead" passes through three underscores to one. Dots stay, so
// "../../etc" loses only its slashes. The result may be empty, and the caller then needs another
// name.
TEST(LalalAiStemSeparationServiceTextTest, SafeFileStemReplacesPathAndShellCharactersAndCollapsesUnderscores)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Vocal / Lead", "Vocal_Lead"},
        {"  drums  ", "drums"},
        {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {"tab\there\r\nnext", "tab_here_next"},
        {"__edge__", "edge"},
        {"a____b", "a_b"},
        {"///", ""},
        {"   ", ""},
        {"", ""},
        {"../../etc", ".._.._etc"},
        {"Bass", "Bass"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(Service::safeFileStem(name), juce::String(expected)) << name;
}

// Either a code or a message is enough on its own. Codes are compared without surrounding blanks
// or regard to case, as " MAX_DURATION " shows, and messages also ignore case.
TEST(LalalAiStemSeparationServiceTextTest, NoMinutesClassifierReadsCodesAndMessages)
{
    struct Case
    {
        const char* code;
        const char* message;
        bool expected;
    };
    const Case cases[] = {
        {"exceeded_duration_limit", "", true},
        {" MAX_DURATION ", "", true},
        {"file_exceeded_size", "", true},
        {"", "Not enough Minutes on this license", true},
        {"", "File duration is too long", true},
        {"inference_error", "", false},
        {"", "Server error", false},
        {"", "", false},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(Service::isNoMinutesError(testCase.code, testCase.message), testCase.expected)
            << testCase.code << " / " << testCase.message;
}

// Here the code must match as a whole once trimmed and lowered, so "inference_error_2" does not
// count. Messages are recognised by a phrase anywhere in the text.
TEST(LalalAiStemSeparationServiceTextTest, InstrumentClassifierReadsCodesAndMessages)
{
    struct Case
    {
        const char* code;
        const char* message;
        bool expected;
    };
    const Case cases[] = {
        {"inference_error", "", true},
        {"  Inference_Error ", "", true},
        {"inference_error_2", "", false},
        {"", "We were Unable to detect vocals", true},
        {"", "did not detect a stem", true},
        {"server_error", "timeout", false},
        {"", "", false},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(Service::isInstrumentNotDetectedError(testCase.code, testCase.message), testCase.expected)
            << testCase.code << " / " << testCase.message;
}

// A detail may be a string, an object or a list; list parts are joined with "; ", empty ones
// dropped, and objects without a msg shown as JSON. An error text comes before the code, which
// serves as the last resort. Anything else gives an empty string, which tells the caller to use
// its own sentence.
TEST(LalalAiStemSeparationServiceTextTest, ResponseErrorMessageReadsEveryShapeOfError)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"({"detail": "Invalid license"})", "Invalid license"},
        {R"({"detail": [{"msg": "a"}, {"msg": "b"}]})", "a; b"},
        {R"({"detail": [{"msg": ""}, "plain", {"loc": 1}]})", "plain; {\"loc\": 1}"},
        {R"({"detail": {"msg": "object message"}})", "object message"},
        {R"({"detail": {"reason": 5}})", "{\"reason\": 5}"},
        {R"({"error": "flat error", "code": "x"})", "flat error"},
        {R"({"error": {"detail": "nested"}, "code": "x"})", "nested"},
        {R"({"error": {"detail": ""}, "code": "fallback_code"})", "fallback_code"},
        {R"({"error": 7, "code": 42})", "42"},
        {R"({"status": "error"})", ""},
        {R"([1, 2])", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Service::responseErrorMessage(juce::JSON::parse(juce::String(text))), juce::String(expected))
            << text;
    EXPECT_EQ(Service::responseErrorMessage(juce::var()), juce::String());
    EXPECT_EQ(Service::responseErrorMessage(juce::var("text")), juce::String());
}

TEST(LalalAiStemSeparationServiceTextTest, LicenseKeysWithControlCharactersAreRefusedAndKeysAreHiddenInTexts)
{
    EXPECT_TRUE(Service::licenseKeyProblem("abc123DEF").isEmpty());
    EXPECT_TRUE(Service::licenseKeyProblem("key with blank").isEmpty());
    // The key travels in a header line, which a line break would end. The literals are split after
    // \x7f and \x01 because b is itself a hex digit and would otherwise be read as part of the
    // escape.
    for (const char* bad : {"abc\r\nX-Other: 1", "a\tb", "a\x7f" "b", "a\x01" "b"})
        EXPECT_EQ(Service::licenseKeyProblem(bad), "The LALAL.AI license key contains invalid characters.") << bad;

    EXPECT_EQ(Service::withoutKey("bad key K3Y and K3Y again", "K3Y"), "bad key *** and *** again");
    // An empty key must leave the text as it is, since there is nothing to search for.
    EXPECT_EQ(Service::withoutKey("nothing here", ""), "nothing here");
}

// The reader limits nesting depth and the length of integers before accepting a text. Digits after
// a decimal point are not held to the integer limit, and an 18-digit integer still passes.
TEST(BoundedJsonReaderTest, RefusesDeepNestingAndOverlongIntegersButReadsOrdinaryAnswers)
{
    juce::var parsed;
    EXPECT_TRUE(BoundedJsonReader::parse(R"({"minutes_left": 12.345678901234567890123, "n": -123456789012345678})",
                                         parsed)
                    .wasOk());
    EXPECT_DOUBLE_EQ(static_cast<double>(parsed["minutes_left"]), 12.345678901234567890123);
    // Brackets and digits inside a string are plain text, so they must not count towards either
    // limit.
    EXPECT_TRUE(BoundedJsonReader::parse(R"({"text": "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[ 1234567890123456789012345"})",
                                         parsed)
                    .wasOk());

    const auto deep = juce::String::repeatedString("[", 100000) + juce::String::repeatedString("]", 100000);
    EXPECT_TRUE(BoundedJsonReader::parse(deep, parsed).failed());
    // With 25 digits this number is far beyond the 19 that a 64-bit integer can hold.
    EXPECT_TRUE(BoundedJsonReader::parse(R"({"n": 1234567890123456789012345})", parsed).failed());
    EXPECT_TRUE(BoundedJsonReader::parse("not json", parsed).failed());
    // The variable held an object from the last successful parse, so this shows that a failed one
    // clears it and leaves no stale answer behind.
    EXPECT_TRUE(parsed.isVoid());

    for (const auto& [label, text] : nolk::test::hostileJsonTexts())
        EXPECT_TRUE(BoundedJsonReader::parse(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())), parsed)
                        .failed())
            << label;
}
} // namespace
} // namespace nolk::audio
