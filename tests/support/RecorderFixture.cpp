#include "support/RecorderFixture.h"

#include <stdexcept>

namespace kalvora::test {

RecorderWorld::RecorderWorld(std::string user, ClockMark now)
    : userName(user), clock(now), names(std::move(user))
{
    auto opened = SqliteSettingsStore::Open(home / "Registry.db");
    if (!opened)
        throw std::runtime_error(opened.error().description);
    sqlite = std::move(*opened);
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
