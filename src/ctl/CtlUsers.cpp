#include "ctl/Commands.h"
#include "ctl/Csv.h"

#include "base/ValueText.h"
#include "platform/FileSystem.h"
#include "storage/UserRecordCodec.h"

#include <functional>
#include <optional>
#include <string_view>

namespace kalvora::ctl {
namespace {

using RowMaker =
    std::function<Result<std::vector<std::string>>(std::string_view record, std::size_t index)>;

struct FileArgument {
    std::string path;
    bool named = false; // given on the command line, not the program folder's own file
};

std::optional<FileArgument> FileArgumentOf(Context& ctx, const char* defaultName)
{
    if (ctx.args.size() == 1)
        return FileArgument{InProgramFolder(ctx, ctx.args[0]), true};
    if (ctx.args.empty() && defaultName != nullptr)
        return FileArgument{ctx.home + defaultName, false};
    return std::nullopt;
}

// Every record is decoded before the first row is printed, so a broken record leaves no
// half-written table. The file is only read; a dump never creates it. The program folder's
// own file is missing until the recorder first registers someone: that is an empty list.
int DumpRecords(Context& ctx, const FileArgument& file, std::size_t length,
                const std::vector<std::string>& header, const RowMaker& makeRow)
{
    const std::string& path = file.path;
    FileSystem& fs = PosixFiles();
    if (!file.named && !fs.IsFolder(ctx.home))
        return Failure(ctx, "プログラムフォルダがありません: " + ctx.home);
    const auto size = fs.FileSize(path);
    const bool none = !file.named && size && !*size;
    auto data = none ? Result<std::string>(std::string()) : fs.ReadAll(path);
    if (!data)
        return Failure(ctx, path + ": " + data.error().description);
    const std::size_t count = data->size() / length;
    std::vector<std::vector<std::string>> rows;
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto row = makeRow(std::string_view(*data).substr(i * length, length), i);
        if (!row)
            return Failure(
                ctx, RecordError(path, static_cast<std::int64_t>(i + 1), row.error()).description);
        rows.push_back(std::move(*row));
    }
    WriteCsvRow(ctx.out, header);
    for (const auto& row : rows)
        WriteCsvRow(ctx.out, row);
    if (const std::size_t rest = data->size() % length; rest != 0)
        ctx.err << "kalvoctl: " << path << ": 末尾の " << rest << " バイトは " << length
                << " バイトに満たない不完全なレコードのため出力しません。\n";
    return 0;
}

} // namespace

int RunUsers(Context& ctx)
{
    const auto path = FileArgumentOf(ctx, "Users.sys");
    if (!path)
        return UsageError(ctx, "使い方: kalvoctl users [FILE]");
    // The password is left out on purpose: it is a secret even as a digest.
    return DumpRecords(
        ctx, *path, kUserRecordLength,
        {"No", "Name", "AccessMode", "GroupName", "UsePassWord", "CheckSysEdit", "CheckUserEdit",
         "CheckMaintenance", "CheckSetup", "CheckSystem", "CheckGraph", "CheckDiary", "CheckTimer"},
        [](std::string_view bytes, std::size_t index) -> Result<std::vector<std::string>> {
            auto u = DecodeUser(bytes);
            if (!u)
                return std::unexpected(u.error());
            return std::vector<std::string>{
                std::to_string(index + 1),     u->Name,
                std::to_string(u->AccessMode), u->GroupName,
                BoolText(u->UsePassWord),      BoolText(u->CheckSysEdit),
                BoolText(u->CheckUserEdit),    BoolText(u->CheckMaintenance),
                BoolText(u->CheckSetup),       BoolText(u->CheckSystem),
                BoolText(u->CheckGraph),       BoolText(u->CheckDiary),
                BoolText(u->CheckTimer)};
        });
}

int RunGroups(Context& ctx)
{
    const auto path = FileArgumentOf(ctx, "Group.sys");
    if (!path)
        return UsageError(ctx, "使い方: kalvoctl groups [FILE]");
    return DumpRecords(
        ctx, *path, kGroupRecordLength,
        {"No", "GroupName", "HasManager", "Manager", "UseEntryPassWord", "AutoDelete", "Message"},
        [](std::string_view bytes, std::size_t index) -> Result<std::vector<std::string>> {
            auto g = DecodeGroup(bytes);
            if (!g)
                return std::unexpected(g.error());
            return std::vector<std::string>{std::to_string(index + 1),
                                            g->GroupName,
                                            BoolText(g->HasManager),
                                            g->Manager,
                                            BoolText(g->UseEntryPassWord),
                                            BoolText(g->AutoDelete),
                                            g->Message};
        });
}

int RunEntries(Context& ctx)
{
    const auto path = FileArgumentOf(ctx, nullptr);
    if (!path)
        return UsageError(ctx, "使い方: kalvoctl entries FILE");
    return DumpRecords(
        ctx, *path, kEntryRecordLength, {"Slot", "EntryName"},
        [](std::string_view bytes, std::size_t index) -> Result<std::vector<std::string>> {
            auto name = DecodeEntry(bytes);
            if (!name)
                return std::unexpected(name.error());
            return std::vector<std::string>{std::to_string(index), std::move(*name)};
        });
}

} // namespace kalvora::ctl
