#include "base/PasswordDigest.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

using namespace kalvora;

namespace {

constexpr PasswordKind kKinds[] = {PasswordKind::User, PasswordKind::Group};

TEST(PasswordDigestTest, DigestsAreNeverAClearNumberNorTheCancelMarker)
{
    for (const std::int32_t number : {0, 1, 9999, 10000, 12345678, 50005000, 99999999}) {
        for (const PasswordKind kind : kKinds) {
            SCOPED_TRACE(number);
            const std::int32_t digest = DigestPassword(number, kind);
            EXPECT_LE(digest, -2);
            EXPECT_TRUE(IsPasswordDigest(digest));
            EXPECT_FALSE(IsClearPassword(digest));
        }
    }
}

// Values worked out independently of this code. A change of salt, iterations or reduction
// would lock every user out of a stored password, so it must show up here.
TEST(PasswordDigestTest, StoredDigestsStayTheSameAcrossVersions)
{
    EXPECT_EQ(DigestPassword(12345678, PasswordKind::User), -1475097926);
    EXPECT_EQ(DigestPassword(0, PasswordKind::User), -128093379);
    EXPECT_EQ(DigestPassword(0, PasswordKind::Group), -129437694);
}

TEST(PasswordDigestTest, AUserAndAGroupWithTheSameNumberStoreDifferentValues)
{
    for (const std::int32_t number : {0, 12345678, 99999999}) {
        SCOPED_TRACE(number);
        EXPECT_NE(DigestPassword(number, PasswordKind::User),
                  DigestPassword(number, PasswordKind::Group));
    }
}

TEST(PasswordDigestTest, DistinctNumbersGiveDistinctDigests)
{
    std::set<std::int32_t> digests;
    const std::int32_t sample[] = {0,     1,        2,        10,       100,      9999,    10000,
                                   10001, 12345678, 12345679, 87654321, 99999998, 99999999};
    for (const std::int32_t number : sample)
        digests.insert(DigestPassword(number, PasswordKind::User));
    EXPECT_EQ(digests.size(), std::size(sample));
}

TEST(PasswordDigestTest, OnlyValuesBelowTheCancelMarkerAreDigests)
{
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    const std::pair<std::int32_t, bool> cases[] = {{kMin, true}, {-2, true},        {-1, false},
                                                   {0, false},   {99999999, false}, {kMax, false}};
    for (const auto& [stored, digest] : cases) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(IsPasswordDigest(stored), digest);
    }
}

TEST(PasswordDigestTest, MatchesAClearLegacyValueAndADigest)
{
    const std::int32_t user = DigestPassword(12345678, PasswordKind::User);
    const std::int32_t zero = DigestPassword(0, PasswordKind::User);
    const std::int32_t group = DigestPassword(24681357, PasswordKind::Group);
    struct Case {
        const char* what;
        std::int32_t stored;
        std::int32_t entered;
        PasswordKind kind;
        bool matches;
    };
    const Case cases[] = {
        {"clear legacy", 12345678, 12345678, PasswordKind::User, true},
        {"clear legacy, wrong", 12345678, 12345679, PasswordKind::User, false},
        {"clear zero of a new user", 0, 0, PasswordKind::User, true},
        {"digest", user, 12345678, PasswordKind::User, true},
        {"digest, wrong", user, 12345679, PasswordKind::User, false},
        {"digest of zero", zero, 0, PasswordKind::User, true},
        {"digest of another kind", user, 12345678, PasswordKind::Group, false},
        {"group digest", group, 24681357, PasswordKind::Group, true},
        {"cancel marker stored and entered", -1, -1, PasswordKind::User, false},
        {"cancel marker stored", -1, 0, PasswordKind::Group, false},
        {"cancel entered against a digest", user, -1, PasswordKind::User, false},
        {"number out of range", 100000000, 100000000, PasswordKind::User, false},
        {"out of range against its own digest", DigestPassword(100000000, PasswordKind::User),
         100000000, PasswordKind::User, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PasswordMatches(c.stored, c.entered, c.kind), c.matches);
    }
}

} // namespace
