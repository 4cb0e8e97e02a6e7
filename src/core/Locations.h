#pragma once

#include "storage/UserRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kalvora {

class FileSystem;

// Kinds of measurement unit, and the selectors that stand for one. Values other than these
// pass through ResolveKind unchanged and count as Personal for the builders.
enum class MeasureKind : std::int16_t {
    Personal = 0,
    Public = 1,
    Group = 2,
    CurrentUnit = 10,
    ProgramFolder = 11,
    BackUp = 13,
};

inline MeasureKind KindOf(std::uint8_t accessMode)
{
    return static_cast<MeasureKind>(accessMode);
}

// Removes leading and trailing spaces (only spaces, as the stored names were trimmed).
std::string TrimSpaces(std::string_view text);

// $KALVORA_HOME, else $XDG_DATA_HOME/Kalvora/, else ~/.local/share/Kalvora/; always ends in "/".
std::string ResolveProgramFolder();

// Decides, in one place, which file or settings section belongs to which unit. It reads the
// logged-on user through a reference, so it follows every change of the run-time state.
class Locations {
public:
    Locations(std::string programFolder, const UserRecord& currentUser);

    const std::string& ProgramFolder() const { return m_programFolder; }

    MeasureKind ResolveKind(MeasureKind kind = MeasureKind::CurrentUnit,
                            std::optional<MeasureKind> userKind = std::nullopt) const;

    std::string DataPath(std::string_view fileName, MeasureKind kind = MeasureKind::CurrentUnit,
                         const std::optional<std::string>& name = std::nullopt,
                         std::optional<MeasureKind> userKind = std::nullopt) const;

    std::string SectionPath(std::string_view leaf, MeasureKind kind = MeasureKind::CurrentUnit,
                            const std::optional<std::string>& name = std::nullopt,
                            std::optional<MeasureKind> userKind = std::nullopt) const;

    // Creates the missing folders of the tree, ignoring every failure; true when it made one.
    bool MakeFolders(FileSystem& fs) const;

private:
    std::string m_programFolder;
    const UserRecord& m_user;
};

} // namespace kalvora
