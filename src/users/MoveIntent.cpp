#include "users/MoveIntent.h"

#include "base/AsciiText.h"
#include "platform/FileSystem.h"
#include "records/RecordMaintenance.h"
#include "storage/DayRecordCodec.h"
#include "storage/ErrorLog.h"
#include "storage/Locations.h"
#include "storage/RegistryRecords.h"
#include "storage/UserFiles.h"

#include <charconv>
#include <cstdio>

namespace kalvora {
namespace {

constexpr std::string_view kHeader = "Kalvora move 1";

std::string PendingPath(const GroupServices& s)
{
    return s.locations.DataPath("Move.pending", MeasureKind::ProgramFolder);
}

// A name on one line: control bytes and "%" as %XX.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '%') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> Unescaped(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        unsigned value = 0;
        if (i + 2 >= text.size())
            return std::nullopt;
        const auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        if (ec != std::errc{} || end != text.data() + i + 3)
            return std::nullopt;
        out += static_cast<char>(value);
        i += 2;
    }
    return out;
}

// Whole decimal numbers separated by single spaces.
std::optional<std::vector<std::int64_t>> Numbers(std::string_view text)
{
    std::vector<std::int64_t> numbers;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view part = text.substr(0, space);
        std::int64_t value = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || ec != std::errc{} || end != part.data() + part.size())
            return std::nullopt;
        numbers.push_back(value);
        text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    }
    return numbers;
}

std::string MarkText(const ClockMark& m)
{
    return std::to_string(m.Year) + " " + std::to_string(m.Month) + " " + std::to_string(m.Day) +
           " " + std::to_string(m.Hour) + " " + std::to_string(m.Minute) + " " +
           std::to_string(m.Second);
}

ClockMark MarkAt(const std::vector<std::int64_t>& n, std::size_t at)
{
    return {static_cast<std::int32_t>(n[at]),     static_cast<std::int32_t>(n[at + 1]),
            static_cast<std::int32_t>(n[at + 2]), static_cast<std::int32_t>(n[at + 3]),
            static_cast<std::int32_t>(n[at + 4]), static_cast<std::int32_t>(n[at + 5])};
}

std::string TotalsText(const GroupSystemRecord& t)
{
    return MarkText(t.Start) + " " + MarkText(t.Last) + " " + std::to_string(t.Time) + " " +
           std::to_string(t.StartingTimes) + " " + std::to_string(t.EndingTimes) + " " +
           (t.Completed ? "1" : "0");
}

std::optional<GroupSystemRecord> TotalsFrom(std::string_view text)
{
    auto n = Numbers(text);
    if (!n || n->size() != 16)
        return std::nullopt;
    GroupSystemRecord t;
    t.Start = MarkAt(*n, 0);
    t.Last = MarkAt(*n, 6);
    t.Time = static_cast<std::int32_t>((*n)[12]);
    t.StartingTimes = static_cast<std::int16_t>((*n)[13]);
    t.EndingTimes = static_cast<std::int16_t>((*n)[14]);
    t.Completed = (*n)[15] != 0;
    return t;
}

std::string Failed(const std::string& what, const Error& error)
{
    return what + ": " + error.description;
}

// The unit, its totals, its member list and the user as the intent says they were.
Changed<void> PutBack(GroupServices& s, const MoveIntent& intent)
{
    const MeasureKind kind = intent.group ? MeasureKind::Group : MeasureKind::Public;
    const std::string unitFile = s.locations.DataPath("Kalvo.KVD", kind, intent.group);
    if (auto stored = StoreRecords(s.fs, unitFile, intent.oldRecords); !stored)
        return std::unexpected(stored.error());
    DeleteFileQuietly(s.fs, unitFile + ".tmp~"); // a rewrite cut off before its rename
    if (auto written =
            s.registry.WriteUnitSystem(intent.oldTotals, intent.group, intent.group ? 2 : 1);
        !written)
        return std::unexpected(Failed("計測単位のシステム設定に書き込めません", written.error()));
    if (intent.group && intent.oldEntries) {
        const std::string entries = s.locations.DataPath("Entry.sys", kind, intent.group);
        if (auto written = s.users.WriteEntries(*intent.oldEntries, entries); !written)
            return std::unexpected(
                Failed("メンバー一覧 (Entry.sys) に書き込めません", written.error()));
    }
    auto user = s.users.GetUser(intent.user);
    if (!user)
        return std::unexpected(Failed("ユーザー情報 (Users.sys) を読めません", user.error()));
    if (user->Name.empty())
        return std::unexpected("ユーザー " + intent.user + " は登録されていません。");
    user->AccessMode = intent.oldMode;
    user->GroupName = intent.oldGroupName;
    if (auto saved = s.users.SaveUser(*user); !saved)
        return std::unexpected(Failed("ユーザー情報 (Users.sys) に書き込めません", saved.error()));
    return {};
}

// Whether the unit is as the move found it or as it writes it: all a crash can leave.
Changed<bool> AsBeforeOrAfter(GroupServices& s, const MoveIntent& intent)
{
    const MeasureKind kind = intent.group ? MeasureKind::Group : MeasureKind::Public;
    const std::string unitFile = s.locations.DataPath("Kalvo.KVD", kind, intent.group);
    auto size = s.fs.FileSize(unitFile);
    if (!size)
        return std::unexpected(Failed("計測単位の記録を読めません", size.error()));
    std::string bytes;
    if (*size) {
        auto read = s.fs.ReadAll(unitFile);
        if (!read)
            return std::unexpected(Failed("計測単位の記録を読めません", read.error()));
        bytes = std::move(*read);
    }
    bytes.resize(bytes.size() - bytes.size() % kDayRecordSize); // whole records, as they load
    const std::uint64_t digest = RecordsDigest(bytes);
    const bool before = digest == RecordsDigest(intent.oldRecords);
    if (!before && digest != intent.newRecordsDigest)
        return false;
    auto totals = s.registry.ReadUnitSystem(intent.group, kind);
    if (!totals)
        return std::unexpected(Failed("計測単位のシステム設定を読めません", totals.error()));
    return *totals == intent.oldTotals || *totals == intent.newTotals;
}

} // namespace

std::uint64_t RecordsDigest(std::string_view bytes)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::uint64_t RecordsDigest(const std::vector<DayRecord>& records)
{
    std::string bytes;
    bytes.reserve(records.size() * kDayRecordSize);
    for (const DayRecord& record : records)
        bytes += PackDayRecord(record);
    return RecordsDigest(bytes);
}

std::string EncodeMoveIntent(const MoveIntent& intent)
{
    std::string text(kHeader);
    text += "\noperation " + std::string(intent.join ? "join" : "leave");
    text += "\nuser " + Escaped(intent.user);
    if (intent.group)
        text += "\ngroup " + Escaped(*intent.group);
    text += "\nmode " + std::to_string(intent.oldMode);
    text += "\noldgroup " + Escaped(intent.oldGroupName);
    text += "\ntotals " + TotalsText(intent.oldTotals);
    text += "\nnewtotals " + TotalsText(intent.newTotals);
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx",
                  static_cast<unsigned long long>(intent.newRecordsDigest));
    text += "\nnewdigest " + std::string(digest);
    text += "\nrecords " + std::to_string(intent.oldRecords.size());
    if (intent.oldEntries) {
        text += "\nentries";
        for (std::size_t i = 0; i < intent.oldEntries->size(); ++i)
            if (!(*intent.oldEntries)[i].empty())
                text += "\nentry " + std::to_string(i) + " " + Escaped((*intent.oldEntries)[i]);
    }
    text += "\nend\n";
    for (const DayRecord& record : intent.oldRecords)
        text += PackDayRecord(record);
    return text;
}

std::optional<MoveIntent> DecodeMoveIntent(std::string_view text)
{
    MoveIntent intent;
    bool header = false;
    bool ended = false;
    bool hasUser = false;
    bool hasTotals = false;
    std::optional<std::size_t> records;
    while (!text.empty() && !ended) {
        const std::size_t newline = text.find('\n');
        if (newline == std::string_view::npos)
            return std::nullopt; // cut short
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline + 1);
        if (!header) {
            if (line != kHeader)
                return std::nullopt;
            header = true;
            continue;
        }
        const std::size_t space = line.find(' ');
        const std::string_view key = line.substr(0, space);
        const std::string_view value =
            space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
        if (key == "end") {
            ended = true;
        } else if (key == "operation") {
            if (value != "join" && value != "leave")
                return std::nullopt;
            intent.join = value == "join";
        } else if (key == "user" || key == "group" || key == "oldgroup") {
            auto name = Unescaped(value);
            if (!name)
                return std::nullopt;
            if (key == "user") {
                intent.user = *name;
                hasUser = true;
            } else if (key == "group") {
                intent.group = *name;
            } else {
                intent.oldGroupName = *name;
            }
        } else if (key == "mode" || key == "records") {
            auto n = Numbers(value);
            if (!n || n->size() != 1 || (*n)[0] < 0)
                return std::nullopt;
            if (key == "mode")
                intent.oldMode = static_cast<std::uint8_t>((*n)[0]);
            else
                records = static_cast<std::size_t>((*n)[0]);
        } else if (key == "totals" || key == "newtotals") {
            auto totals = TotalsFrom(value);
            if (!totals)
                return std::nullopt;
            (key == "totals" ? intent.oldTotals : intent.newTotals) = *totals;
            hasTotals = hasTotals || key == "totals";
        } else if (key == "newdigest") {
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(),
                                                   intent.newRecordsDigest, 16);
            if (value.size() != 16 || ec != std::errc{} || end != value.data() + value.size())
                return std::nullopt;
        } else if (key == "entries") {
            intent.oldEntries.emplace();
        } else if (key == "entry") {
            const std::size_t gap = value.find(' ');
            auto slot = Numbers(value.substr(0, gap));
            auto name = Unescaped(gap == std::string_view::npos ? std::string_view{}
                                                                : value.substr(gap + 1));
            if (!intent.oldEntries || !slot || slot->size() != 1 || (*slot)[0] < 0 ||
                (*slot)[0] >= static_cast<std::int64_t>(kEntrySlots) || !name)
                return std::nullopt;
            (*intent.oldEntries)[static_cast<std::size_t>((*slot)[0])] = *name;
        } else {
            return std::nullopt;
        }
    }
    // The records follow the text, whole.
    if (!ended || !hasUser || !hasTotals || !records || text.size() / kDayRecordSize != *records ||
        text.size() % kDayRecordSize != 0)
        return std::nullopt;
    intent.oldRecords.reserve(*records);
    for (std::size_t at = 0; at < text.size(); at += kDayRecordSize)
        intent.oldRecords.push_back(UnpackDayRecord(text.substr(at, kDayRecordSize)));
    return intent;
}

Changed<void> BeginMove(GroupServices& s, const MoveIntent& intent)
{
    if (auto written = s.fs.ReplaceAll(PendingPath(s), EncodeMoveIntent(intent)); !written)
        return std::unexpected(
            Failed("移動の記録 (Move.pending) に書き込めません", written.error()));
    return {};
}

Changed<void> EndMove(GroupServices& s)
{
    const std::string pending = PendingPath(s);
    auto present = s.fs.FileSize(pending);
    if (!present)
        return std::unexpected(Failed("移動の記録 (Move.pending) を消せません", present.error()));
    if (*present) {
        if (auto removed = s.fs.Remove(pending); !removed)
            return std::unexpected(
                Failed("移動の記録 (Move.pending) を消せません", removed.error()));
    }
    return {};
}

Changed<bool> RecoverMove(GroupServices& s)
{
    const std::string pending = PendingPath(s);
    auto present = s.fs.FileSize(pending);
    if (!present)
        return std::unexpected(Failed("移動の記録 (Move.pending) を読めません", present.error()));
    // A temporary file of a record never completed is no record; the next one replaces it.
    if (!*present)
        return false;
    auto text = s.fs.ReadAll(pending);
    if (!text)
        return std::unexpected(Failed("移動の記録 (Move.pending) を読めません", text.error()));
    const auto intent = DecodeMoveIntent(*text);
    // The names become paths: one that would leave its folder is damage too.
    if (!intent || !IsSafePathName(intent->user) ||
        (intent->group && (!IsSafePathName(*intent->group) || TrimSpaces(*intent->group).empty())))
        return std::unexpected("移動の記録 (Move.pending) が壊れています。");
    auto found = AsBeforeOrAfter(s, *intent);
    if (!found)
        return std::unexpected(found.error());
    if (!*found)
        return std::unexpected("計測単位 " + intent->group.value_or("Public") +
                               " は移動の途中のあとで変えられています。元に戻さずにおきます。"
                               "正しい状態を確かめてから、プログラムフォルダの Move.pending "
                               "を消してください。");
    if (auto back = PutBack(s, *intent); !back)
        return std::unexpected(back.error());
    if (auto ended = EndMove(s); !ended)
        return std::unexpected(ended.error());
    if (auto log = s.log.OpenLog())
        (void)log->Write(
            "RecoverMove: " + std::string(intent->join ? "UniteUser " : "SeparateUser ") +
            intent->user + " " + intent->group.value_or("Public") +
            " は途中で止まったため元に戻しました\r\n");
    return true;
}

} // namespace kalvora
