#include "ctl/Commands.h"

#include "platform/FileSystem.h"
#include "platform/Process.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kalvora::ctl {
namespace {

constexpr const char* kUsage = "使い方: kalvoctl autostart on | off | status";

std::string WithSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// $HOME first, as every desktop does; the password database when it is unset.
std::optional<std::string> HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        return home;
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && *found->pw_dir == '/')
        return found->pw_dir;
    return std::nullopt;
}

// A relative $XDG_CONFIG_HOME is invalid by the XDG rules and is ignored like an unset one.
Result<std::string> EntryPath()
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/')
        return WithSlash(config) + "autostart/kalvora.desktop";
    const auto home = HomeFolder();
    if (!home)
        return Fail(ENOENT, "ホームフォルダが分かりません (HOME が設定されていません)");
    return WithSlash(*home) + ".config/autostart/kalvora.desktop";
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The recorder installed beside this program; otherwise the desktop finds "kalvo" on its PATH.
std::string RecorderProgram()
{
    return ProgramBesideSelf("kalvo");
}

// The Exec rules of desktop entries: an argument with a reserved character is double-quoted
// with " ` $ \ escaped; the string escape then doubles every backslash once more.
std::string ExecValue(const std::vector<std::string>& command)
{
    constexpr std::string_view kReserved = " \t\"'\\><~|&;$*?#()`";
    std::string line;
    for (const std::string& part : command) {
        if (!line.empty())
            line += ' ';
        if (part.find_first_of(kReserved) == std::string::npos) {
            line += part;
            continue;
        }
        line += '"';
        for (const char c : part) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                line += '\\';
            line += c;
        }
        line += '"';
    }
    std::string value;
    for (const char c : line) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%"; // a lone % would be a field code
        else
            value += c;
    }
    return value;
}

// The arguments of an Exec value: the reverse of ExecValue.
std::vector<std::string> ExecCommand(std::string_view value)
{
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            unescaped += next == 's' ? ' ' : next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            unescaped += value[i];
        }
    }
    std::vector<std::string> command;
    std::size_t i = 0;
    while (i < unescaped.size()) {
        if (unescaped[i] == ' ' || unescaped[i] == '\t') {
            ++i;
            continue;
        }
        std::string part;
        if (unescaped[i] == '"') {
            for (++i; i < unescaped.size() && unescaped[i] != '"'; ++i) {
                if (unescaped[i] == '\\' && i + 1 < unescaped.size())
                    ++i;
                part += unescaped[i];
            }
            ++i;
        } else {
            for (; i < unescaped.size() && unescaped[i] != ' ' && unescaped[i] != '\t'; ++i)
                part += unescaped[i];
        }
        std::string decoded;
        for (std::size_t k = 0; k < part.size(); ++k) {
            if (part[k] == '%' && k + 1 < part.size() && part[k + 1] == '%')
                ++k;
            decoded += part[k];
        }
        command.push_back(std::move(decoded));
    }
    return command;
}

// What a registered command starts: the program, and the program folder it sets, if any.
struct Started {
    std::string program;
    std::optional<std::string> folder;
};

Started StartedBy(const std::vector<std::string>& command)
{
    Started started;
    std::size_t i = 0;
    if (!command.empty() && (command[0] == "env" || command[0].ends_with("/env"))) {
        for (i = 1; i < command.size() && command[i].find('=') != std::string::npos; ++i) {
            if (command[i].starts_with("KALVORA_HOME="))
                started.folder = command[i].substr(13);
        }
    }
    if (i < command.size())
        started.program = command[i];
    return started;
}

std::string FolderLine(const std::optional<std::string>& folder)
{
    return "プログラムフォルダ: " +
           (folder
                ? *folder
                : std::string("既定 ($XDG_DATA_HOME/Kalvora/、ふつうは ~/.local/share/Kalvora/)")) +
           "\n";
}

// The string escape of a desktop entry value; a line break is refused before this.
std::string StringValue(const std::string& text)
{
    std::string value;
    for (const char c : text) {
        if (c == '\\')
            value += '\\';
        value += c;
    }
    return value;
}

// TryExec: once the program is gone (the package removed), the desktop skips the entry instead
// of failing at every logon.
std::string EntryText(const std::vector<std::string>& command, const std::string& program)
{
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Kalvora\n"
                       "Name[ja]=Kalvora 使用時間記録\n"
                       "Comment=Counts, second by second, how long the computer is in use\n"
                       "Comment[ja]=パソコンを使った時間を 1 秒単位で記録します\n";
    text += "TryExec=" + StringValue(program) + "\n";
    text += "Exec=" + ExecValue(command) + "\n";
    text += "Icon=kalvora\n"
            "Terminal=false\n";
    return text;
}

// Parents made private, as the XDG rules ask of a configuration folder created on the user's
// behalf.
Status MakeFolders(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return std::unexpected(ErrnoError(errno));
    }
    if (!PosixFiles().IsFolder(folder))
        return std::unexpected(ErrnoError(ENOTDIR));
    return {};
}

struct Registration {
    std::string exec;    // the Exec value as written
    bool hidden = false; // Hidden=true: the desktop must treat the entry as deleted
};

std::optional<Registration> ReadRegistration(const std::string& text)
{
    std::optional<Registration> found;
    bool inMainGroup = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.starts_with('[')) {
            inMainGroup = line == "[Desktop Entry]";
            if (inMainGroup)
                found.emplace();
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inMainGroup || equals == std::string_view::npos)
            continue;
        std::string_view key = line.substr(0, equals);
        std::string_view value = line.substr(equals + 1);
        while (!key.empty() && key.back() == ' ')
            key.remove_suffix(1);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        if (key == "Exec")
            found->exec = value;
        else if (key == "Hidden")
            found->hidden = value == "true";
    }
    return found;
}

int Register(Context& ctx, const std::string& path)
{
    const std::string program = RecorderProgram();
    // A folder chosen for this run is the folder the logon starts, by its absolute path.
    std::vector<std::string> command;
    std::optional<std::string> folder;
    if (ctx.homeGiven) {
        folder = ctx.home;
        command = {"env", "KALVORA_HOME=" + *folder};
    }
    command.push_back(program);
    for (const std::string& part : {program, folder.value_or(std::string())}) {
        if (part.find_first_of("\n\r") != std::string::npos)
            return Failure(ctx, "改行を含むパスは登録できません: " + part);
    }
    if (auto made = MakeFolders(FolderOf(path)); !made)
        return Failure(ctx, FolderOf(path) + ": " + made.error().description);
    if (auto written = PosixFiles().ReplaceAll(path, EntryText(command, program)); !written)
        return Failure(ctx, path + ": " + written.error().description);
    ctx.out << "自動起動に登録しました: " << path << "\n"
            << "ログオンのたびに起動するプログラム: " << program << "\n"
            << FolderLine(folder);
    return 0;
}

int Unregister(Context& ctx, const std::string& path)
{
    if (::unlink(path.c_str()) != 0) {
        if (errno == ENOENT) {
            ctx.out << "自動起動には登録されていません: " << path << "\n";
            return 0;
        }
        return Failure(ctx, path + ": " + ErrnoDescription(errno));
    }
    ctx.out << "自動起動の登録を外しました: " << path << "\n";
    return 0;
}

int ShowStatus(Context& ctx, const std::string& path)
{
    auto size = PosixFiles().FileSize(path);
    if (size && !*size) {
        ctx.out << "自動起動には登録されていません: " << path << "\n";
        return 0;
    }
    auto text = PosixFiles().ReadAll(path);
    if (!text)
        return Failure(ctx, path + ": " + text.error().description);
    const auto registration = ReadRegistration(*text);
    if (!registration || registration->exec.empty())
        return Failure(ctx, path + ": デスクトップエントリとして読めません (Exec がありません)");
    const Started started = StartedBy(ExecCommand(registration->exec));
    const std::string& program = started.program;
    if (registration->hidden)
        ctx.out << "自動起動に登録されていますが、無効にされています (Hidden=true): " << path
                << "\n";
    else
        ctx.out << "自動起動に登録されています: " << path << "\n";
    ctx.out << "ログオンのたびに起動するプログラム: " << program << "\n"
            << FolderLine(started.folder);
    if (program.find('/') != std::string::npos && !IsExecutableFile(program))
        ctx.out << "注意: このプログラムは見つかりません。kalvoctl autostart on "
                   "で登録し直してください。\n";
    return 0;
}

} // namespace

int RunAutostart(Context& ctx)
{
    const std::string verb = ctx.args.size() == 1 ? ctx.args[0] : std::string();
    if (verb != "on" && verb != "off" && verb != "status")
        return UsageError(ctx, kUsage);
    auto path = EntryPath();
    if (!path)
        return Failure(ctx, path.error().description);
    if (verb == "on")
        return Register(ctx, *path);
    if (verb == "off")
        return Unregister(ctx, *path);
    return ShowStatus(ctx, *path);
}

} // namespace kalvora::ctl
