#include "backup/UndoCopy.h"

#include "backup/TreeSwap.h"
#include "platform/FileSystem.h"
#include "storage/SqliteSettingsStore.h"
#include "users/GroupAdmin.h"

#include <charconv>

namespace kalvora {
namespace {

constexpr std::string_view kMarkerHead = "Kalvora undo copy";

Result<std::uint64_t> CountFiles(FileSystem& fs, const std::string& path)
{
    if (fs.IsPlainFile(path))
        return 1;
    if (!fs.IsFolder(path))
        return 0;
    auto entries = fs.ListEntries(path);
    if (!entries)
        return std::unexpected(entries.error());
    std::uint64_t files = 0;
    for (const FolderEntry& entry : *entries) {
        if (entry.kind != FolderEntry::Kind::Folder) {
            ++files;
            continue;
        }
        auto inner = CountFiles(fs, path + "/" + entry.name);
        if (!inner)
            return std::unexpected(inner.error());
        files += *inner;
    }
    return files;
}

std::optional<std::uint64_t> Field(std::string_view text, std::string_view name)
{
    const std::string key = "\n" + std::string(name) + " ";
    const auto at = text.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    const char* first = text.data() + at + key.size();
    const char* last = text.data() + text.size();
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc{} || end == last || *end != '\n')
        return std::nullopt;
    return value;
}

Error Unusable(const std::string& folder, const std::string& why)
{
    return Error{kCodeBadValue, NameOf(folder.substr(0, folder.size() - 1)) + "/ は" + why +
                                    "ため、元に戻せません。何も変更していません。"};
}

} // namespace

std::string UndoMarkerText(const UndoContents& c)
{
    return std::string(kMarkerHead) + "\nfiles " + std::to_string(c.files) + "\nrows " +
           std::to_string(c.rows) + "\n";
}

std::optional<UndoContents> ParseUndoMarker(std::string_view text)
{
    const auto files = Field(text, "files");
    const auto rows = Field(text, "rows");
    if (!text.starts_with(kMarkerHead) || !files || !rows)
        return std::nullopt;
    return UndoContents{*files, *rows};
}

Result<UndoContents> CountUndoContents(FileSystem& fs, const std::string& folder)
{
    UndoContents c;
    for (std::string_view item : kSwappedItems) {
        auto files = CountFiles(fs, folder + std::string(item));
        if (!files)
            return std::unexpected(files.error());
        c.files += *files;
    }
    const std::string db = folder + "Registry.db";
    if (!fs.IsPlainFile(db))
        return Fail(ENOENT, "設定の写しがありません: " + db);
    // Read-only, so a copy that is torn, empty or not ours stays as it is.
    auto store = SqliteSettingsStore::OpenReadOnly(db);
    if (!store)
        return std::unexpected(store.error());
    auto rows = (*store)->CountRows();
    if (!rows)
        return std::unexpected(rows.error());
    c.rows = *rows;
    return c;
}

Status MarkUndoCopy(FileSystem& fs, const std::string& folder)
{
    auto counted = CountUndoContents(fs, folder);
    if (!counted)
        return std::unexpected(counted.error());
    return fs.ReplaceAll(folder + std::string(kUndoContentsMarker), UndoMarkerText(*counted));
}

Status CheckUndoCopy(FileSystem& fs, const std::string& folder)
{
    const std::string marker = folder + std::string(kUndoContentsMarker);
    if (!fs.IsPlainFile(marker))
        return std::unexpected(Unusable(folder, "途中までしか作られていない (完成の印 " +
                                                    std::string(kUndoContentsMarker) + " がない)"));
    auto text = fs.ReadAll(marker);
    if (!text)
        return std::unexpected(text.error());
    const auto marked = ParseUndoMarker(*text);
    if (!marked)
        return std::unexpected(Unusable(folder, "完成の印が読めない"));
    auto now = CountUndoContents(fs, folder);
    if (!now)
        return std::unexpected(Unusable(folder, "読めない (" + now.error().description + ")"));
    if (*now != *marked)
        return std::unexpected(Unusable(folder, "記録と中身が合わない (ファイル " +
                                                    std::to_string(marked->files) + " 個のはずが " +
                                                    std::to_string(now->files) + " 個、設定 " +
                                                    std::to_string(marked->rows) + " 行のはずが " +
                                                    std::to_string(now->rows) + " 行)"));
    return {};
}

void DropUndoCopy(FileSystem& fs, const std::string& folder)
{
    const std::string path = folder.ends_with('/') ? folder.substr(0, folder.size() - 1) : folder;
    if (!fs.IsFolder(path))
        return;
    (void)fs.Remove(path + "/" + std::string(kUndoContentsMarker));
    RemoveFolderTree(fs, path);
}

} // namespace kalvora
