#include "storage/SettingsOpening.h"

#include "platform/Clock.h"
#include "platform/FileSystem.h"

#include <sqlite3.h>

#include <cstdio>

namespace kalvora {

namespace {

// SQLite makes the store and its journals with its own mode; in a shared folder the group
// must write them too. The journals take the mode of the store when SQLite makes them anew.
void ShareStore(const std::string& path)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        ShareWithGroup(path + suffix);
}

} // namespace

Result<OpenedSettings> OpenSettings(FileSystem& fs, Clock& clock, const std::string& programFolder)
{
    const std::string path = programFolder + "Registry.db";
    auto opened = SqliteSettingsStore::Open(path);
    if (opened) {
        ShareStore(path);
        return OpenedSettings{std::move(*opened), std::nullopt};
    }
    if (opened.error().code != SQLITE_NOTADB && opened.error().code != SQLITE_CORRUPT)
        return std::unexpected(opened.error());

    const std::string aside = DamagedName(fs, path, clock.Now());
    if (auto moved = fs.Rename(path, aside); !moved)
        return std::unexpected(opened.error());
    // Its journal files belong to the damaged file, not to the fresh one.
    for (const char* suffix : {"-wal", "-shm"})
        if (fs.FileSize(path + suffix).value_or(std::nullopt))
            (void)fs.Rename(path + suffix, aside + suffix);

    auto fresh = SqliteSettingsStore::Open(path);
    if (!fresh)
        return std::unexpected(fresh.error());
    ShareStore(path);
    return OpenedSettings{std::move(*fresh), aside};
}

std::string DamagedName(FileSystem& fs, const std::string& path, const ClockMark& now)
{
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.Year, now.Month, now.Day,
                  now.Hour, now.Minute, now.Second);
    std::string aside = path + ".damaged-" + stamp;
    for (int n = 2; fs.FileSize(aside).value_or(std::nullopt).has_value(); ++n)
        aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
    return aside;
}

std::string SetAsideMessage(const std::string& path)
{
    return "設定ストア (Registry.db) が壊れていたため「" + path +
           "」として残し、新しい設定で計測を始めます。元の記録は残したファイルから取り出せます。";
}

} // namespace kalvora
