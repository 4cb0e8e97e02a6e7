#include "support/RecorderFixture.h"

#include "recorder/PrepareStart.h"
#include "recorder/Startup.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

namespace kalvora::test {

RecorderWorld::RecorderWorld(std::string user, ClockMark now)
    : userName(user), clock(now), names(std::move(user))
{
    sqlite = OpenStore(home / "Registry.db");
    store = std::make_unique<FaultySettingsStore>(*sqlite);
    Restart();
}

Recorder& RecorderWorld::Restart()
{
    recorder.reset();
    const RecorderServices services{clock, files,    *store,    ui,          names,
                                    sound, launcher, freeSpace, activeWindow};
    recorder = std::make_unique<Recorder>(home.Path(), services);
    return *recorder;
}

void StartMeasuring(RecorderWorld& world, std::unique_ptr<MeasurementTick>& tick,
                    const std::function<void()>& beforeMeasuring)
{
    const EntryResult entry = PrepareStart(world.rec());
    ASSERT_EQ(entry.outcome, EntryOutcome::Measure);
    if (beforeMeasuring)
        beforeMeasuring();
    StartMeasurement(world.rec(), world.host, entry.countersTakenOver);
    tick = std::make_unique<MeasurementTick>(
        world.state(), world.rec().locations, world.rec().registry, world.rec().records,
        TickServices{world.clock, world.ui, *world.store, world.sound, world.launcher,
                     world.freeSpace, world.activeWindow, world.rec().log, world.lockState});
}

std::string RunTimer(RecorderWorld& world, MeasurementTick& tick, int seconds)
{
    std::string caption;
    for (int i = 0; i < seconds * 2; ++i) {
        world.clock.AdvanceMs(500);
        caption = tick.OnTimer();
    }
    return caption;
}

} // namespace kalvora::test
