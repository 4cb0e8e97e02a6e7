#include "shell/Translations.h"

#include <QApplication>

#include <array>

#include <gtest/gtest.h>

namespace {

// One QApplication for every window test of this program, with the Japanese button texts the
// recorder installs at start.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QApplication::instance() != nullptr)
            return;
        // Windows stay off the developer's screen unless a test asks for a real display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = new QApplication(m_argc, m_argv.data());
        QApplication::setQuitOnLastWindowClosed(false);
        kalvora::InstallJapaneseTranslations(*m_app);
    }

    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    char m_name[16] = "test_shell";
    std::array<char*, 2> m_argv{m_name, nullptr};
    int m_argc = 1;
    QApplication* m_app = nullptr;
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// On a real display Qt talks to the session bus, and libdbus keeps one buffer to the end.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
#endif
