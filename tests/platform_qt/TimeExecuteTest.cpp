#include "events/TimeEvents.h"
#include "platform/qt/QtLauncher.h"
#include "support/Files.h"
#include "support/RecorderFixture.h"

#include <QTest>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace kalvora::test {
namespace {

TEST(TimeExecute, AProgramWithBlanksAndASemicolonRunsExactlyOnceWithNoShell)
{
    RecorderWorld world;
    std::unique_ptr<MeasurementTick> tick;
    StartMeasuring(world, tick); // the user whose table it is
    TempFolder folder;
    const std::string program = folder / "my tools; touch INJECTED";
    WriteBytes(program, "#!/bin/sh\necho \"$#\" >> \"$(dirname \"$0\")/runs\"\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    ASSERT_TRUE(world.store->SaveValue("Personal\\" + world.userName + "\\TimeExecute",
                                       "直接/毎日/09:01", program));
    QtLauncher launcher;
    TimeEvents events(*world.store, world.rec().locations, world.ui, world.sound, launcher);
    const ClockMark now{2024, 5, 25, 9, 1, 0};
    events.Fire(now, now, 0);
    for (int i = 0; i < 500 && ReadBytes(folder / "runs").empty(); ++i)
        QTest::qWait(20);
    QTest::qWait(300); // a second start would have come by now
    EXPECT_EQ(ReadBytes(folder / "runs"), "0\n");
    EXPECT_FALSE(Exists(folder / "INJECTED"));
    EXPECT_FALSE(Exists("INJECTED"));
}

} // namespace
} // namespace kalvora::test
