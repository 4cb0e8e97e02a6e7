#include "app/RecorderApp.h"
#include "platform/SingleInstance.h"
#include "shell/Journal.h"
#include "shell/Translations.h"
#include "shell/TrayIcon.h"
#include "storage/Locations.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

extern "C" void IgnoreSignal(int) {}

// A reader of our output that went away must not end the recorder: writes then fail with
// EPIPE instead. A handler, not SIG_IGN, since an ignored signal stays ignored in the
// programs we start.
void SurviveBrokenPipes()
{
    struct sigaction action {};
    action.sa_handler = IgnoreSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}

int Run(int argc, char** argv)
{
    // Without a display the recorder still runs, on Qt's offscreen platform.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalvora"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(kalvora::KalvoraIcon());
    kalvora::InstallJapaneseTranslations(app);

    const std::string folder = kalvora::ResolveProgramFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    auto instance = kalvora::SingleInstance::Claim(folder);
    if (!instance) {
        std::fprintf(stderr, "kalvo: プログラムフォルダ %s を使えません: %s\n", folder.c_str(),
                     instance.error().description.c_str());
        return 1;
    }
    if (instance->Role() == kalvora::InstanceRole::Second)
        return 0; // another copy measures this folder already

    kalvora::RecorderApp recorder(folder, *instance);
    QObject::connect(&recorder, &kalvora::RecorderApp::Finished, &app,
                     [](int code) { QCoreApplication::exit(code); });
    if (!recorder.Start())
        return 0;
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    SurviveBrokenPipes();
    const int status = Run(argc, argv);
    kalvora::ReportDroppedJournalLines();
    return status;
}
