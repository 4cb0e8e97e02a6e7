#include "storage/SettingsOpening.h"
#include "platform/FileSystem.h"
#include "support/FakeClock.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace kalvora;
using namespace kalvora::test;

TEST(SettingsOpening, ADamagedStoreIsKeptAsideAndAFreshOneStarts)
{
    TempFolder home;
    const std::string garbage = "this is not a database, but somebody's data\n";
    WriteBytes(home / "Registry.db", garbage);
    WriteBytes(home / "Registry.db-wal", "w");
    FakeClock clock({2024, 5, 25, 9, 3, 7});

    auto opened = OpenSettings(PosixFiles(), clock, home.Path());
    ASSERT_TRUE(opened) << opened.error().description;
    ASSERT_TRUE(opened->setAside);
    EXPECT_EQ(*opened->setAside, home / "Registry.db.damaged-20240525-090307");
    EXPECT_EQ(ReadBytes(*opened->setAside), garbage);
    EXPECT_EQ(ReadBytes(*opened->setAside + "-wal"), "w");
    EXPECT_TRUE(opened->store->SaveValue("PublicSystem", "Time", "1"));
    opened->store.reset();

    // A second damage in the same second gets its own name; nothing is overwritten.
    WriteBytes(home / "Registry.db", "again");
    auto again = OpenSettings(PosixFiles(), clock, home.Path());
    ASSERT_TRUE(again);
    EXPECT_EQ(*again->setAside, home / "Registry.db.damaged-20240525-090307-2");
    EXPECT_EQ(ReadBytes(home / "Registry.db.damaged-20240525-090307"), garbage);
}

TEST(SettingsOpening, AGoodStoreOpensAsItIs)
{
    TempFolder home;
    FakeClock clock;
    {
        auto first = OpenSettings(PosixFiles(), clock, home.Path());
        ASSERT_TRUE(first);
        ASSERT_TRUE(first->store->SaveValue("PublicSystem", "Time", "42"));
    }
    auto second = OpenSettings(PosixFiles(), clock, home.Path());
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->setAside);
    EXPECT_EQ(second->store->GetValue("PublicSystem", "Time", "0").value(), "42");
}
