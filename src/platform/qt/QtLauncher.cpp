#include "platform/qt/QtLauncher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvora {

Status QtLauncher::Open(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return std::unexpected(ErrnoError(path.empty() ? ENOENT : errno));

    // Absolute, so that a bare name is never looked up in PATH and run from somewhere else.
    const QString absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath();

    if (S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0) {
        QProcess process;
        process.setProgram(absolute);
        process.setArguments({});
        if (!process.startDetached())
            return Fail(ENOEXEC,
                        "プログラムを起動できません: " + process.errorString().toStdString());
        return {};
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(absolute)))
        return Fail(ENOEXEC, "関連付けられたアプリケーションで開けません: " + path);
    return {};
}

Launcher& DesktopLauncher()
{
    static QtLauncher launcher;
    return launcher;
}

} // namespace kalvora
