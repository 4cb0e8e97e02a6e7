#include "users/Registration.h"

#include "runtime/StateDefaults.h"

#include <gtest/gtest.h>

using namespace kalvora;

TEST(NewUserDefaults, IsTheNewStateWithTheNameFilledIn)
{
    const ClockMark now{2024, 5, 6, 7, 8, 9};
    const NewState state = NewUserDefaults("Taro", now);
    NewState expected = NewStateDefaults(now);
    expected.User.Name = "Taro";
    EXPECT_EQ(state.User, expected.User);
    EXPECT_EQ(state.Group, expected.Group);
    EXPECT_TRUE(state.Group.AutoDelete);
    EXPECT_EQ(state.System.Start, now);
    EXPECT_EQ(state.UnitSystem.Start, now);
}
