#include "ctl/Commands.h"
#include "ctl/CtlStore.h"
#include "ctl/NamedFile.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/SingleInstance.h"
#include "platform/UserName.h"
#include "records/RecordMaintenance.h"
#include "runtime/Ui.h"
#include "storage/DayRecord.h"
#include "storage/ErrorLog.h"
#include "storage/Locations.h"
#include "storage/RegistryRecords.h"
#include "storage/SqliteSettingsStore.h"

#include <charconv>
#include <filesystem>
#include <optional>

namespace kalvora::ctl {
namespace {

// The message lines go to standard output as the window would show them; the progress and the
// pointer have nowhere to go, and nothing is ever asked.
class ConsoleUi final : public Ui {
public:
    explicit ConsoleUi(std::ostream& out) : m_out(out) {}
    void ShowMessage(const std::optional<std::string>& text, std::optional<int>) override
    {
        m_out << text.value_or(std::string()) << "\n";
    }
    int MessageBox(const std::string&, const std::string&, int, const std::string&) override
    {
        return MsgAnswer::Yes;
    }
    void ShowProgress(const std::string&, const std::string&, bool) override {}
    void BeginStage(const std::string&) override {}
    void SetStageText(const std::string&) override {}
    void SetProgress(std::optional<int>, std::optional<int>, std::optional<int>) override {}
    void EndStage() override {}
    void CloseProgress() override {}
    std::string AskText(const std::string&, const std::string&, const std::string&,
                        const std::string& cancelValue) override
    {
        return cancelValue;
    }
    void PushPointer(int) override {}
    void PopPointer() override {}
    void ResetPointer() override {}

private:
    std::ostream& m_out;
};

struct Session {
    explicit Session(Context& ctx)
        : user(PersonalUser()), locations(ctx.home, user), ui(ctx.out),
          log(PosixFiles(), locations, SystemClock(), SystemUserName()), tools{PosixFiles(), ui,
                                                                               log}
    {
    }
    static UserRecord PersonalUser()
    {
        UserRecord u;
        u.Name = SystemUserName().UserName();
        return u;
    }
    std::string PersonalFile() const
    {
        return locations.DataPath("Kalvo.KVD", MeasureKind::Personal);
    }

    UserRecord user;
    Locations locations;
    ConsoleUi ui;
    ErrorLog log;
    RecordTools tools;
};

// "--file PATH" and the flags; false when something else was given.
bool ParseFile(const Context& ctx, std::vector<std::string>& args, std::optional<std::string>& file)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--file" && i + 1 < args.size()) {
            file = InProgramFolder(ctx, args[i + 1]);
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                       args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            return ParseFile(ctx, args, file);
        }
    }
    return true;
}

bool Take(std::vector<std::string>& args, const std::string& flag)
{
    for (auto it = args.begin(); it != args.end(); ++it) {
        if (*it == flag) {
            args.erase(it);
            return true;
        }
    }
    return false;
}

// A file the user names must be a whole record file; the personal file may still be missing.
std::optional<int> RefusedNamedFile(Context& ctx, const std::optional<std::string>& file)
{
    if (!file)
        return std::nullopt;
    if (auto named = OpenNamedFile(*file, kDayRecordSize); !named)
        return Failure(ctx, named.error());
    return std::nullopt;
}

} // namespace

int RunCheck(Context& ctx)
{
    std::vector<std::string> args = ctx.args;
    std::optional<std::string> file;
    ParseFile(ctx, args, file);
    const bool trial = Take(args, "--trial");
    if (!args.empty())
        return UsageError(ctx, "使い方: kalvoctl check [--file PATH] [--trial]");
    if (auto bad = RefusedNamedFile(ctx, file))
        return *bad;
    std::optional<SingleInstance> claim;
    if (!trial) {
        if (auto refused = RefusedWhileRecording(ctx, claim))
            return *refused;
    }
    Session s(ctx);
    auto checked = CheckRecordFile(s.tools, file.value_or(s.PersonalFile()), trial);
    if (!checked)
        return Failure(ctx, checked.error());
    return 0;
}

int RunReorg(Context& ctx)
{
    constexpr const char* kUsage =
        "使い方: kalvoctl reorg (--delete YYYY-MM-DD | --dispose | --sort | --merge) [--file PATH]";
    std::vector<std::string> args = ctx.args;
    std::optional<std::string> file;
    ParseFile(ctx, args, file);
    if (args.empty() || (args[0] == "--delete") != (args.size() == 2) ||
        (args[0] != "--delete" && args.size() != 1))
        return UsageError(ctx, kUsage);
    ClockMark date;
    if (args[0] == "--delete") {
        const std::string& text = args[1];
        int y = 0, m = 0, d = 0;
        const char* end = text.data() + text.size();
        auto r1 = std::from_chars(text.data(), end, y);
        auto r2 = r1.ec == std::errc() && r1.ptr != end && *r1.ptr == '-'
                      ? std::from_chars(r1.ptr + 1, end, m)
                      : std::from_chars_result{end, std::errc::invalid_argument};
        auto r3 = r2.ec == std::errc() && r2.ptr != end && *r2.ptr == '-'
                      ? std::from_chars(r2.ptr + 1, end, d)
                      : std::from_chars_result{end, std::errc::invalid_argument};
        if (r3.ec != std::errc() || r3.ptr != end)
            return UsageError(ctx, "日付は YYYY-MM-DD で指定してください: " + text);
        date = {y, m, d, 0, 0, 0};
    } else if (args[0] != "--dispose" && args[0] != "--sort" && args[0] != "--merge") {
        return UsageError(ctx, kUsage);
    }
    if (auto bad = RefusedNamedFile(ctx, file))
        return *bad;
    std::optional<SingleInstance> claim;
    if (auto refused = RefusedWhileRecording(ctx, claim))
        return *refused;
    Session s(ctx);
    const std::string path = file.value_or(s.PersonalFile());
    Maintained<void> done;
    if (args[0] == "--delete") {
        auto records = LoadRecords(PosixFiles(), path);
        if (!records)
            return Failure(ctx, records.error());
        std::int64_t number = 0;
        for (std::size_t i = 0; i < records->size() && number == 0; ++i) {
            const ClockMark& at = (*records)[i].Date;
            if (at.Year == date.Year && at.Month == date.Month && at.Day == date.Day)
                number = static_cast<std::int64_t>(i) + 1;
        }
        if (number == 0)
            return Failure(ctx, "その日付のレコードはありません: " + args[1]);
        done = DeleteRecord(s.tools, path, number);
        if (done)
            ctx.out << "No." << number << " のレコードを削除しました。\n";
    } else if (args[0] == "--dispose") {
        done = DisposeRecords(s.tools, path);
        if (done)
            ctx.out << "レコードを整理しました。\n";
    } else if (args[0] == "--sort") {
        done = SortRecords(s.tools, path);
        if (done)
            ctx.out << "レコードを整列しました。\n";
    } else {
        done = MergeRecords(s.tools, path);
        if (done)
            ctx.out << "レコードを整合しました。\n";
    }
    if (!done)
        return Failure(ctx, done.error());
    return 0;
}

int RunRecompute(Context& ctx)
{
    std::vector<std::string> args = ctx.args;
    const bool trial = Take(args, "--trial");
    if (!args.empty())
        return UsageError(ctx, "使い方: kalvoctl recompute [--trial]");
    std::optional<SingleInstance> claim;
    if (!trial) {
        if (auto refused = RefusedWhileRecording(ctx, claim))
            return *refused;
    }
    Session s(ctx);
    auto store = trial ? OpenStoreToRead(ctx) : OpenStoreToChange(ctx);
    if (!store)
        return Failure(ctx, store.error().description);
    RegistryRecords registry(**store, s.locations);
    auto system = registry.ReadSystem(s.user.Name);
    if (!system)
        return Failure(ctx, "システムの記録を読めません: " + system.error().description);
    auto done = Recompute(s.tools, s.PersonalFile(), *system, trial);
    if (!done)
        return Failure(ctx, done.error());
    if (!trial) {
        if (auto written = registry.WriteSystem(done->system, s.user.Name); !written)
            return Failure(ctx, "記録ファイルは再計算しましたが、システムの記録を書き込めません: " +
                                    written.error().description);
    }
    ctx.out << done->report << "\n";
    return 0;
}

} // namespace kalvora::ctl
