#include "shell/Translations.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Without a display the recorder still runs, on Qt's offscreen platform.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalvora"));
    QApplication::setQuitOnLastWindowClosed(false);
    kalvora::InstallJapaneseTranslations(app);
    return 0;
}
