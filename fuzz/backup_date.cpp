// The date of a system backup, read from the name of its information file: the first ten
// characters of the first "*.Info" of BackUp/, whatever else the folder holds.
// Input: the names of the folder, NUL between them; the first four bytes also make a date.
#include "FuzzSupport.h"

#include "backup/BackupSet.h"
#include "base/AsciiText.h"
#include "base/Utf8Text.h"

#include <algorithm>
#include <vector>

using namespace kalvora;
using namespace kalvora::fuzz;

namespace {

constexpr const char* kHome = "/fuzz/";

// A folder that only lists its names, as the real one does: regular files matching the
// pattern without regard to case, sorted. Nothing else is there.
class ListedFolder final : public FileSystem {
public:
    std::vector<std::string> names;

    Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode) override
    {
        return Fail(ENOENT, path);
    }
    Result<std::optional<std::uint64_t>> FileSize(const std::string&) override
    {
        return std::optional<std::uint64_t>();
    }
    Result<std::optional<FileInfo>> Identify(const std::string&) override
    {
        return std::optional<FileInfo>();
    }
    bool IsFolder(const std::string& path) override { return path == Folder(); }
    bool IsPlainFile(const std::string&) override { return false; }
    Status MakeFolder(const std::string& path) override { return Fail(EROFS, path); }
    Result<std::string> ReadAll(const std::string& path) override { return Fail(ENOENT, path); }
    Status ReplaceAll(const std::string& path, std::string_view) override
    {
        return Fail(EROFS, path);
    }
    Status Remove(const std::string& path) override { return Fail(EROFS, path); }
    Status Rename(const std::string& from, const std::string&) override
    {
        return Fail(EROFS, from);
    }
    Status Copy(const std::string& from, const std::string&) override { return Fail(EROFS, from); }
    Result<std::vector<std::string>> List(const std::string& folder,
                                          const std::string& pattern) override
    {
        KALVORA_REQUIRE(folder == Folder() && pattern == "*.Info");
        return Infos();
    }

    static std::string Folder() { return std::string(kHome) + std::string(kBackupFolder); }
    std::vector<std::string> Infos() const
    {
        std::vector<std::string> found;
        for (const std::string& name : names)
            if (name.size() >= 5 &&
                EqualsIgnoringAsciiCase(std::string_view(name).substr(name.size() - 5), ".Info"))
                found.push_back(name);
        std::sort(found.begin(), found.end());
        return found;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = Bytes(data, size);

    ListedFolder folder;
    for (std::string_view rest = input; !rest.empty() && folder.names.size() < 32;) {
        const std::string_view name = NextField(rest);
        // What a Linux folder can hold.
        if (!name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos)
            folder.names.emplace_back(name);
    }
    const auto infos = folder.Infos();
    const auto date = BackupDate(folder, kHome);
    KALVORA_REQUIRE(date.has_value() == !infos.empty());
    if (date) {
        KALVORA_REQUIRE(*date == SplitChars(infos.front(), 10).first);
        // Good text stays good text: the label and the messages show it.
        if (IsUtf8(infos.front()))
            KALVORA_REQUIRE(IsUtf8(*date));
    }
    KALVORA_REQUIRE(!BackupInfoText(date).empty());

    // The name a backup gives its information file reads back as its date.
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4 && i < size; ++i)
        bits = bits << 8 | data[i];
    ClockMark day;
    day.Year = static_cast<std::int32_t>(1 + bits % 9999);
    day.Month = static_cast<std::int32_t>(1 + (bits >> 14) % 12);
    day.Day = static_cast<std::int32_t>(1 + (bits >> 18) % 31);
    const std::string text = BackupDateText(day);
    KALVORA_REQUIRE(SplitChars(text, 10).second.empty() && SplitChars(text, 9).second.size() == 1);
    ListedFolder fresh;
    fresh.names = {text + ".Info", "taro.PL", "Users.sys"};
    KALVORA_REQUIRE(BackupDate(fresh, kHome) == text);
    return 0;
}
