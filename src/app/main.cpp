#include "app/RecorderApp.h"
#include "base/ProgramTitle.h"
#include "base/ProgramVersion.h"
#include "platform/SingleInstance.h"
#include "platform/qt/AccessibilityGuard.h"
#include "platform/qt/TaskBarButton.h"
#include "shell/Journal.h"
#include "shell/Translations.h"
#include "shell/TrayIcon.h"
#include "storage/Locations.h"

#include <QApplication>
#include <QMessageBox>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "使い方: kalvo [--help | --version]\n"
    "\n"
    "パソコンの使用時間を 1 秒ずつ数えて記録する常駐プログラムです。引数なしで起動すると、\n"
    "通知領域にアイコンとして常駐して計測を始めます。\n"
    "\n"
    "  -h, --help     この説明を表示して終了します\n"
    "  -V, --version  バージョンを表示して終了します\n"
    "\n"
    "プログラムフォルダは KALVORA_HOME、なければ $XDG_DATA_HOME/Kalvora/\n"
    "(~/.local/share/Kalvora/) です。終了はメニューの「終了」、SIGTERM、またはデスクトップ\n"
    "セッションの終了で、どれも正常終了として記録します。\n";

// The recorder takes no arguments but these two; they answer before any folder is touched.
// The exit status when the program is to end at once, nothing when it is to run.
std::optional<int> ReadCommandLine(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version" || arg == "-V") {
            std::printf("kalvo (%s) %s\n", kalvora::kProgramTitle, kalvora::kProgramVersion);
            return 0;
        }
        std::fprintf(stderr, "kalvo: 不明な%sです: %s\n使い方は kalvo --help で表示します。\n",
                     arg.starts_with('-') ? "オプション" : "引数", argv[i]);
        return 2;
    }
    return std::nullopt;
}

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

// Started from the menu or at logon, nobody reads standard error; a person at the screen
// learns why the recorder did not start.
void TellOnScreen(const std::string& text)
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QStringLiteral("offscreen") || platform == QStringLiteral("minimal"))
        return;
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kalvora::kProgramTitle),
                    QString::fromStdString(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

int Run(int argc, char** argv)
{
    // Without a display the recorder still runs, on Qt's offscreen platform.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    // Watching from the start: the bridge comes up on its own time.
    kalvora::AccessibilityGuard accessibility;
    kalvora::ToolWindowsOutOfTaskBar outOfTaskBar;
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
        TellOnScreen("プログラムフォルダ " + folder + " を使えません。\n" +
                     instance.error().description +
                     "\n\nフォルダに書き込めるようにするか、環境変数 KALVORA_HOME で別のフォルダを"
                     "指定してから、起動し直してください。");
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
    if (const auto status = ReadCommandLine(argc, argv))
        return *status;
    const int status = Run(argc, argv);
    kalvora::ReportDroppedJournalLines();
    return status;
}
