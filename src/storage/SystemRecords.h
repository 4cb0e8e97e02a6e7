#pragma once

#include "base/ClockMark.h"

#include <cstdint>
#include <string>

namespace kalvora {

inline constexpr const char* kDefaultInfoFormat = "\\Hou：#Min：#Sec 経過";

// Program-wide record, section "PublicSystem".
struct PublicSystemRecord {
    std::int16_t Version = 0;
    std::string Path;
    std::int32_t Time = 0;
    std::int32_t StartingTimes = 0;
    std::int32_t EndingTimes = 0;
    bool Completed = true;

    friend bool operator==(const PublicSystemRecord&, const PublicSystemRecord&) = default;
};

// A user's totals and options, section Personal\<user>\System.
struct SystemRecord {
    bool IsAllRight = false;
    ClockMark Start;
    ClockMark Last;
    std::int32_t Time = 0;
    std::int16_t StartingTimes = 0;
    std::int16_t EndingTimes = 0;
    std::int16_t OverLapTime = 5;
    std::int16_t DayGraphMax = 3600;
    std::int32_t MonthGraphMax = 1440;
    std::int32_t YearGraphMax = 8760;
    bool MSG = true;
    std::int16_t MSGCount = 0;
    bool MSGAI = true;
    bool KeepWatchApplication = true;
    std::string ActivedApplication;
    bool CheckFreeSpace = true;
    bool Timer = false;
    bool Completed = true;
    bool ShowSysInfo = true;
    bool FileBackup = true;
    bool CloseMSG = true;
    float CloseMSGTime = 4.0F;
    std::string InfoFormat = kDefaultInfoFormat;
    std::int32_t NextPertyTime = 50;
    // Not in the older program, which passes over a key it does not know: off unless asked.
    bool PauseWhileLocked = false;

    friend bool operator==(const SystemRecord&, const SystemRecord&) = default;
};

// A measurement unit's totals: Public\System, Group\<group>\System or a personal section.
struct GroupSystemRecord {
    ClockMark Start;
    ClockMark Last;
    std::int32_t Time = 0;
    std::int16_t StartingTimes = 0;
    std::int16_t EndingTimes = 0;
    bool Completed = true;

    friend bool operator==(const GroupSystemRecord&, const GroupSystemRecord&) = default;
};

// The totals of version 1, section "System" at the top of the application; its clock parts
// were 16-bit.
struct Version1Clock {
    std::int16_t Year = 0;
    std::int16_t Month = 0;
    std::int16_t Day = 0;
    std::int16_t Hour = 0;
    std::int16_t Minute = 0;
    std::int16_t Second = 0;

    ClockMark Mark() const { return ClockMark{Year, Month, Day, Hour, Minute, Second}; }
};
struct Version1SystemRecord {
    std::int16_t Version = 0;
    Version1Clock Start;
    Version1Clock Last;
    std::int32_t Time = 0;
    std::int16_t StartingTimes = 0;
    std::int16_t EndingTimes = 0;
    std::int16_t OverLapTime = 0;
    std::int16_t DayGraphMax = 3600;
    std::int32_t MonthGraphMax = 1440;
    std::int32_t YearGraphMax = 8760;
    std::string Path;
    bool MSG = true;
    std::int16_t MSGCount = 0;
    bool MSGAI = true;
};

} // namespace kalvora
