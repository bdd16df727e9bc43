/*
 * Checks the SPAKE2 functions directly, without sockets or sessions. Each party derives a scalar w
 * from its code, draws a random scalar and makes a blinded share; the shared element is then
 * computed from the own scalars and the other side's share. The tests cover matching and differing
 * codes, the accepted form of a code, and peer shares that must be refused.
 */
#include "link/NolkRandomSource.h"
#include "link/NolkSecureLabels.h"
#include "link/NolkSpake2.h"
#include "tests/link/LinkTestBytes.h"

#include <gtest/gtest.h>
#include <sodium.h>

namespace nolk::link
{
namespace
{
using Element = std::array<std::uint8_t, 32>;

struct Party
{
    Element scalar {};
    Element w {};
    Element share {};
};

// The expectations do not stop the test: a party comes back even when a step failed, with the
// failure recorded.
Party makeParty(const std::string& code, const Element& blinding)
{
    Party party;
    EXPECT_TRUE(spake2PasswordScalar(code, party.w.data()));
    crypto_core_ristretto255_scalar_random(party.scalar.data());
    EXPECT_TRUE(spake2PublicShare(party.scalar.data(), party.w.data(), blinding.data(), party.share.data()));
    return party;
}

class Spake2Test : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without the
    // library started.
    void SetUp() override { ASSERT_TRUE(startCryptographicLibrary()); }
};

TEST_F(Spake2Test, OnlyTheSameCodeGivesBothSidesTheSameElement)
{
    const auto phone = makeParty("123456", secureLabels::pointM);

    for (const auto& [desktopCode, same] : { std::pair { "123456", true }, { "123457", false }, { "654321", false } })
    {
        const auto desktop = makeParty(desktopCode, secureLabels::pointN);
        Element phoneK {};
        Element desktopK {};
        // The points cross over: the phone blinded with pointM and the desktop with pointN, so
        // each side passes the other's point to take the blinding off. Passing its own point would
        // leave the two elements different even for equal codes.
        ASSERT_TRUE(spake2SharedElement(phone.scalar.data(), phone.w.data(), secureLabels::pointN.data(), desktop.share.data(), phoneK.data()));
        ASSERT_TRUE(spake2SharedElement(desktop.scalar.data(), desktop.w.data(), secureLabels::pointM.data(), phone.share.data(), desktopK.data()));
        EXPECT_EQ(phoneK == desktopK, same) << desktopCode;
    }
}

TEST_F(Spake2Test, CodesMustBeExactlySixDigits)
{
    Element w {};
    for (const char* code : { "12345", "1234567", "12a456", "", " 12345", "12345\n", "-12345", "\xef\xbc\x91\x32\x33\x34\x35\x36" })
        EXPECT_FALSE(spake2PasswordScalar(code, w.data())) << code;

    // Leading zeros count as digits, so "004711" is a full code and not the number 4711.
    for (const char* code : { "000000", "999999", "004711" })
        EXPECT_TRUE(spake2PasswordScalar(code, w.data())) << code;
}

TEST_F(Spake2Test, PeerSharesThatAreNoGroupElementOrCancelOutAreRefused)
{
    const auto phone = makeParty("123456", secureLabels::pointM);
    Element k {};

    // Non-canonical and negative encodings (RFC 9496 lists these as bad), and junk.
    for (const auto& hex : { std::string("0100000000000000000000000000000000000000000000000000000000000000"),
                             std::string("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"),
                             std::string("ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff") })
    {
        const auto bytes = test::bytesFromHex(hex);
        Element share {};
        std::copy(bytes.begin(), bytes.end(), share.begin());
        EXPECT_FALSE(spake2SharedElement(phone.scalar.data(), phone.w.data(), secureLabels::pointN.data(), share.data(), k.data())) << hex;
    }

    // The identity itself, which is a valid encoding.
    const Element identity {};
    EXPECT_FALSE(spake2SharedElement(phone.scalar.data(), phone.w.data(), secureLabels::pointN.data(), identity.data(), k.data()));

    // A desktop share of exactly w*N unblinds to the identity.
    Element blindOnly {};
    // This share is the blinding with no public part added, so taking w*N off leaves nothing that
    // depends on a desktop scalar.
    ASSERT_EQ(crypto_scalarmult_ristretto255(blindOnly.data(), phone.w.data(), secureLabels::pointN.data()), 0);
    EXPECT_FALSE(spake2SharedElement(phone.scalar.data(), phone.w.data(), secureLabels::pointN.data(), blindOnly.data(), k.data()));
}

} // namespace
} // namespace nolk::link
