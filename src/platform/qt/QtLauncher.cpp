#include "platform/qt/QtLauncher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvora {

namespace {

// Absolute, so that a bare name is never looked up in PATH and run from somewhere else.
QString AbsolutePath(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).absoluteFilePath();
}

Status CheckExists(const std::string& path, struct stat& st)
{
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return std::unexpected(ErrnoError(path.empty() ? ENOENT : errno));
    return {};
}

Status OpenWithDesktop(const std::string& path)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(AbsolutePath(path))))
        return Fail(ENOEXEC, "関連付けられたアプリケーションで開けません: " + path);
    return {};
}

} // namespace

Status QtLauncher::Open(const std::string& path)
{
    struct stat st {};
    if (Status exists = CheckExists(path, st); !exists)
        return exists;
    if (S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0) {
        QProcess process;
        process.setProgram(AbsolutePath(path));
        process.setArguments({});
        if (!process.startDetached())
            return Fail(ENOEXEC,
                        "プログラムを起動できません: " + process.errorString().toStdString());
        return {};
    }
    return OpenWithDesktop(path);
}

Status QtLauncher::OpenDocument(const std::string& path)
{
    struct stat st {};
    if (Status exists = CheckExists(path, st); !exists)
        return exists;
    return OpenWithDesktop(path);
}

Launcher& DesktopLauncher()
{
    static QtLauncher launcher;
    return launcher;
}

} // namespace kalvora
