#pragma once

#include "base/AsciiText.h"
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

// Whether a user or group name may become one folder of a path: not "." or "..", no "/" and
// no NUL (either would leave the unit's folder), no leading "-" (it would read as an option
// where a path is handed to a command). Names come from the system and from Users.sys and
// Group.sys, which anyone can plant.
bool IsSafePathName(std::string_view name);

// The folder that stands in for a refused name. It is never created, so every file below it
// fails to open, cleanly, and no safe name can give it.
inline constexpr std::string_view kRefusedNameFolder = "-refused-name-";

// $KALVORA_HOME, else $XDG_DATA_HOME/Kalvora/, else ~/.local/share/Kalvora/, as CanonicalFolder
// gives it.
std::string ResolveProgramFolder();

// The one absolute path of a folder, symbolic links resolved, ending in "/", so that every way
// of reaching it compares equal. The part that does not exist yet is made absolute lexically; it
// resolves the same once created, since nothing but folders is made there.
std::string CanonicalFolder(const std::string& folder);

// Decides, in one place, which file or settings section belongs to which unit. The unit is
// the one of the user it was last told of: whoever changes the logged-on user tells it.
class Locations {
public:
    explicit Locations(std::string programFolder, const UserRecord& currentUser = {});

    // The logged-on user's name, group or measuring mode changed.
    void Follow(const UserRecord& currentUser);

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
    // A refused name gets no folder.
    bool MakeFolders(FileSystem& fs) const;

private:
    // The folder of a named unit below the program folder ("Personal/taro/"); nullopt when
    // the name is not safe.
    std::optional<std::string> NamedFolder(std::string_view area, const std::string& name) const;
    std::string NamedPath(std::string_view area, const std::string& name,
                          const std::string& file) const;

    // The three fields of the user record that choose the unit.
    struct Owner {
        std::string Name;
        std::string GroupName;
        std::uint8_t AccessMode = 0;
    };

    std::string m_programFolder;
    Owner m_user;
};

} // namespace kalvora
