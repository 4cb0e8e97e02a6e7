#pragma once

#include "base/Error.h"
#include "storage/DayRecord.h"
#include "storage/SystemRecords.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kalvora {

class Clock;
class File;
class FileSystem;
class Locations;
class UserNameSource;

// An open LogFile.log. Text is given in UTF-8 and stored in code page 932; a character that
// code page has no place for is written as "?", because a log that refuses a window title
// would hide the very failure it is meant to explain.
class LogFile {
public:
    LogFile(std::unique_ptr<File> file, int number);

    Status Write(std::string_view utf8);
    // What the error block shows as FileOpenNo.
    int Number() const { return m_number; }

private:
    std::unique_ptr<File> m_file;
    int m_number;
};

// `label`, blanks up to 25 bytes of code page 932, ":", `value`; no line end.
std::string LogItem(std::string_view label, std::string_view value);

// UTF-8 text as the log stores it: code page 932, "?" for what it cannot hold.
std::string LogBytes(std::string_view utf8);

// The plain-text error log in the program folder, with its diagnostic dumps.
class ErrorLog {
public:
    ErrorLog(FileSystem& fs, const Locations& locations, Clock& clock, UserNameSource& userName);

    std::string LogPath() const;

    // Opens for appending; a file that did not exist first gets the five preamble lines.
    Result<LogFile> OpenLog(const std::optional<std::string>& path = std::nullopt);

    Status WriteLogStamp(LogFile& log);

    // Nine lines about `error`. Each label and value is written on its own, and one that cannot
    // be obtained or written becomes "Error"; the result is the first write that failed.
    Status WriteErrorBlock(LogFile& log, const std::string& accessedPath, std::int64_t recordNumber,
                           std::int64_t recordLength, const Error& error);

    // Appended without OpenLog, so a new file gets no preamble.
    Status WriteTextSystem(const SystemRecord& record,
                           const std::optional<std::string>& caption = std::nullopt);

    Status WriteTextRecord(const DayRecord& record,
                           std::optional<std::int32_t> number = std::nullopt,
                           const std::optional<std::string>& caption = std::nullopt);

private:
    std::string StampText();

    FileSystem& m_fs;
    const Locations& m_locations;
    Clock& m_clock;
    UserNameSource& m_userName;
};

} // namespace kalvora
