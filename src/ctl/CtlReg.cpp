#include "ctl/Commands.h"

#include "storage/SqliteSettingsStore.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace kalvora::ctl {
namespace {

constexpr const char* kUsage =
    "使い方: kalvoctl reg list SECTION | get SECTION KEY | set SECTION KEY VALUE | "
    "delete SECTION [KEY]";

// Reading and deleting never create the database; only "set" may.
Result<std::unique_ptr<SqliteSettingsStore>> OpenStore(Context& ctx, bool create)
{
    const std::string path = ctx.home + "Registry.db";
    std::error_code ec;
    if (!create && !std::filesystem::exists(path, ec))
        return Fail(ENOENT, "設定ストアがありません: " + path);
    return SqliteSettingsStore::Open(path, create);
}

int List(Context& ctx, SqliteSettingsStore& store, const std::string& section)
{
    auto values = store.GetAllValues(section);
    if (!values)
        return Failure(ctx, values.error().description);
    if (!*values)
        return Failure(ctx, "セクションがありません: " + section);
    for (const auto& [key, value] : **values)
        ctx.out << key << '=' << value << '\n';
    return 0;
}

int Get(Context& ctx, SqliteSettingsStore& store, const std::string& section,
        const std::string& key)
{
    auto value = store.FindValue(section, key);
    if (!value)
        return Failure(ctx, value.error().description);
    if (!*value)
        return Failure(ctx, "キーがありません: [" + section + "] " + key);
    ctx.out << **value << '\n';
    return 0;
}

int Delete(Context& ctx, SqliteSettingsStore& store, const std::string& section,
           const std::optional<std::string>& key)
{
    // Say so when there is nothing to delete, rather than succeed silently on a typing error.
    if (key) {
        auto value = store.FindValue(section, *key);
        if (!value)
            return Failure(ctx, value.error().description);
        if (!*value)
            return Failure(ctx, "キーがありません: [" + section + "] " + *key);
    } else {
        auto values = store.GetAllValues(section);
        if (!values)
            return Failure(ctx, values.error().description);
        if (!*values)
            return Failure(ctx, "セクションがありません: " + section);
    }
    if (auto deleted = store.DeleteValues(section, key); !deleted)
        return Failure(ctx, deleted.error().description);
    return 0;
}

} // namespace

int RunReg(Context& ctx)
{
    const auto& a = ctx.args;
    const std::string verb = a.empty() ? std::string() : a[0];
    const std::size_t n = a.size();
    const bool valid = (verb == "list" && n == 2) || (verb == "get" && n == 3) ||
                       (verb == "set" && n == 4) || (verb == "delete" && (n == 2 || n == 3));
    if (!valid)
        return Failure(ctx, kUsage);

    // A value set beside a running recorder would be overwritten by its next save.
    std::optional<SingleInstance> claim;
    if (verb == "set" || verb == "delete")
        if (auto refused = RefusedWhileRecording(ctx, claim))
            return *refused;
    auto store = OpenStore(ctx, verb == "set");
    if (!store)
        return Failure(ctx, store.error().description);
    if (verb == "list")
        return List(ctx, **store, a[1]);
    if (verb == "get")
        return Get(ctx, **store, a[1], a[2]);
    if (verb == "set") {
        if (auto saved = (*store)->SaveValue(a[1], a[2], a[3]); !saved)
            return Failure(ctx, saved.error().description);
        return 0;
    }
    return Delete(ctx, **store, a[1], n == 3 ? std::optional<std::string>(a[2]) : std::nullopt);
}

} // namespace kalvora::ctl
