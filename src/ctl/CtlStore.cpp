#include "ctl/CtlStore.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace kalvora::ctl {
namespace {

std::string StorePath(const Context& ctx)
{
    return ctx.home + "Registry.db";
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

} // namespace

Result<std::unique_ptr<SqliteSettingsStore>> OpenStoreToRead(const Context& ctx)
{
    const std::string path = StorePath(ctx);
    if (!Exists(path))
        return Fail(ENOENT, "設定ストアがありません: " + path);
    return SqliteSettingsStore::OpenReadOnly(path);
}

Result<std::unique_ptr<SqliteSettingsStore>> OpenStoreToChange(const Context& ctx,
                                                               bool createMissing)
{
    const std::string path = StorePath(ctx);
    if (!Exists(path)) {
        if (!createMissing)
            return Fail(ENOENT, "設定ストアがありません: " + path);
        return SqliteSettingsStore::Open(path, true);
    }
    return SqliteSettingsStore::OpenExisting(path);
}

} // namespace kalvora::ctl
