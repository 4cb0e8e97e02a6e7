#include "storage/Locations.h"

#include "platform/FileSystem.h"

#include <cstdlib>
#include <filesystem>

namespace kalvora {

bool IsSafePathName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos &&
           name.front() != '-';
}

std::string ResolveProgramFolder()
{
    std::string folder;
    if (const char* home = std::getenv("KALVORA_HOME"); home != nullptr && *home != '\0') {
        folder = home;
    } else if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
        folder = std::string(data) + "/Kalvora";
    } else if (const char* userHome = std::getenv("HOME");
               userHome != nullptr && *userHome != '\0') {
        folder = std::string(userHome) + "/.local/share/Kalvora";
    } else {
        folder = "./Kalvora";
    }
    return CanonicalFolder(folder);
}

std::string CanonicalFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path path = fs::absolute(folder.empty() ? "." : folder, ec);
    if (!ec) {
        // A folder whose parents cannot be looked at stays as written, made absolute.
        if (fs::path resolved = fs::weakly_canonical(path, ec); !ec)
            path = std::move(resolved);
        path = path.lexically_normal();
    } else {
        path = folder;
    }
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    if (text.empty() || text.back() != '/')
        text += '/';
    return text;
}

Locations::Locations(std::string programFolder, const UserRecord& currentUser)
    : m_programFolder(std::move(programFolder))
{
    if (m_programFolder.empty() || m_programFolder.back() != '/')
        m_programFolder += '/';
    Follow(currentUser);
}

void Locations::Follow(const UserRecord& currentUser)
{
    m_user = Owner{currentUser.Name, currentUser.GroupName, currentUser.AccessMode};
}

MeasureKind Locations::ResolveKind(MeasureKind kind, std::optional<MeasureKind> userKind) const
{
    const MeasureKind user = userKind.value_or(KindOf(m_user.AccessMode));
    const bool current = kind == MeasureKind::CurrentUnit;
    if (kind == MeasureKind::Personal || (current && user == MeasureKind::Personal))
        return MeasureKind::Personal;
    if (kind == MeasureKind::Group || (current && user == MeasureKind::Group))
        return MeasureKind::Group;
    if (kind == MeasureKind::Public || (current && user == MeasureKind::Public))
        return MeasureKind::Public;
    return kind;
}

std::string Locations::DataPath(std::string_view fileName, MeasureKind kind,
                                const std::optional<std::string>& name,
                                std::optional<MeasureKind> userKind) const
{
    const std::string file(fileName);
    switch (ResolveKind(kind, userKind)) {
    case MeasureKind::Public: return m_programFolder + "Public/" + file;
    case MeasureKind::Group: {
        const std::string group = TrimSpaces(name.value_or(m_user.GroupName));
        if (group.empty())
            return m_programFolder + "Group/" + file;
        return NamedPath("Group/", group, file);
    }
    case MeasureKind::ProgramFolder: return m_programFolder + file;
    case MeasureKind::BackUp: return m_programFolder + "BackUp/" + file;
    default: {
        const std::string user = name.value_or(m_user.Name);
        if (TrimSpaces(user).empty())
            return m_programFolder + "Personal/" + file;
        return NamedPath("Personal/", user, file);
    }
    }
}

std::optional<std::string> Locations::NamedFolder(std::string_view area,
                                                  const std::string& name) const
{
    if (!IsSafePathName(name))
        return std::nullopt;
    return m_programFolder + std::string(area) + name + "/";
}

std::string Locations::NamedPath(std::string_view area, const std::string& name,
                                 const std::string& file) const
{
    const auto folder = NamedFolder(area, name);
    if (folder)
        return *folder + file;
    return m_programFolder + std::string(area) + std::string(kRefusedNameFolder) + "/" + file;
}

std::string Locations::SectionPath(std::string_view leaf, MeasureKind kind,
                                   const std::optional<std::string>& name,
                                   std::optional<MeasureKind> userKind) const
{
    const std::string text(leaf);
    switch (ResolveKind(kind, userKind)) {
    case MeasureKind::Public: return "Public\\" + text;
    case MeasureKind::Group:
        return "Group\\" + (name ? *name : TrimSpaces(m_user.GroupName)) + "\\" + text;
    case MeasureKind::ProgramFolder: return text;
    default: {
        const std::string user = name.value_or(m_user.Name);
        if (TrimSpaces(user).empty())
            return "Personal\\" + text;
        return "Personal\\" + user + "\\" + text;
    }
    }
}

bool Locations::MakeFolders(FileSystem& fs) const
{
    bool created = false;
    auto ensure = [&](const std::string& path) {
        if (!fs.IsFolder(path) && fs.MakeFolder(path))
            created = true;
    };
    for (const char* folder : {"Public", "Personal", "Group", "BackUp"})
        ensure(DataPath(folder, MeasureKind::ProgramFolder));
    // Named as DataPath names them (a group trimmed), so the files find their folder; a
    // refused name gets none.
    if (!TrimSpaces(m_user.Name).empty()) {
        if (const auto folder = NamedFolder("Personal/", m_user.Name))
            ensure(*folder);
    }
    const std::string group = TrimSpaces(m_user.GroupName);
    if (!group.empty() && KindOf(m_user.AccessMode) == MeasureKind::Group) {
        if (const auto folder = NamedFolder("Group/", group))
            ensure(*folder);
    }
    return created;
}

} // namespace kalvora
