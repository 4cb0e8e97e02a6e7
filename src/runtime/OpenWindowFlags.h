#pragma once

#include <array>
#include <cstddef>

namespace kalvora {

// The tool windows that keep an open flag, in the order of the saved flag copy.
enum class WindowFlag : std::size_t {
    DayGraph = 0,
    MonthGraph,
    YearGraph,
    Setup,
    Talk,
    Message,
    SysInfo,
    Timer,
    PiyoEdit,
    SysEdit,
    PassWord,
    UserEdit,
    Maintenance,
};

inline constexpr std::size_t kWindowFlagCount = 13;

// Set when a window loads, cleared when it closes.
struct OpenWindowFlags {
    std::array<bool, kWindowFlagCount> flags{};

    bool Get(WindowFlag f) const { return flags[static_cast<std::size_t>(f)]; }
    void Set(WindowFlag f, bool open) { flags[static_cast<std::size_t>(f)] = open; }

    // Setup, system edit, user edit or maintenance is open.
    bool SystemWindowOpen() const
    {
        return Get(WindowFlag::Setup) || Get(WindowFlag::SysEdit) || Get(WindowFlag::UserEdit) ||
               Get(WindowFlag::Maintenance);
    }
};

} // namespace kalvora
