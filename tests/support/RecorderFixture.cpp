#include "support/RecorderFixture.h"

#include "support/StoreFixture.h"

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
    const RecorderServices services{clock,    files,    *store,    ui,          names,
                                    sound,    launcher, freeSpace, activeWindow};
    recorder = std::make_unique<Recorder>(home.Path(), services);
    return *recorder;
}

} // namespace kalvora::test
