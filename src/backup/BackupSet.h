#pragma once

#include "base/ClockMark.h"
#include "base/Error.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kalvora {

class FileSystem;
class Locations;
class SettingsStore;
class Ui;

// What the backup and the restores work on: the program folder's files and the settings.
struct BackupServices {
    FileSystem& fs;
    SettingsStore& store;
    const Locations& locations;
    Ui& ui;
};

// The per-user pair lists: file extension and the section under the user's personal prefix.
struct PairListKind {
    std::string_view extension;
    std::string_view leaf;
};
inline constexpr std::array<PairListKind, 4> kUserPairLists{{
    {".DRY", "Diaries"},
    {".MSG", "TimeMSG"},
    {".SND", "TimeSound"},
    {".ECE", "TimeExecute"},
}};

inline constexpr std::string_view kBackupFolder = "BackUp";
inline constexpr std::string_view kInfoSentence =
    "　このファイル群はKalvorinにより生成されたKalvorinシステムバックアップです。正常に読み込めなく"
    "なる可能性があるため、内容に手を加えないようお願いします。";

// "yyyy／mm／dd", the form of the information file's and the daily copies' names.
std::string BackupDateText(const ClockMark& date);

// The first ten characters of the first "*.Info" in BackUp/; nullopt when there is none.
std::optional<std::string> BackupDate(FileSystem& fs, const std::string& programFolder);

// "システムは…にバックアップされています。" or "システムはバックアップされていません。".
std::string BackupInfoText(const std::optional<std::string>& date);

// Puts back a BackUp/ left aside by a backup that was killed while swapping, and removes the
// staging folder a killed backup left.
void RecoverBackupSwap(FileSystem& fs, const std::string& programFolder);

// The whole set into a staging folder beside BackUp/, swapped in by rename once every file
// is written; a failure leaves the previous set as it was. `runningUser` is written with
// `Completed` True, as the program-wide record.
Status SystemBackup(BackupServices& s, const ClockMark& today,
                    const std::optional<std::string>& runningUser);

} // namespace kalvora
