// kalvo-sound: plays the recorder's multimedia devices in a process of their own, so that the
// media stack's memory and its failures stay out of the recorder.
#include "platform/sound/HelperServer.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdlib>

// Qt's PulseAudio back-end leaves a few of libpulse's blocks at exit, past our reach; the
// sanitizer build is told so instead of failing the helper's exit.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpulse.so\n";
}

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    const char* linger = std::getenv("KALVORA_SOUND_LINGER_MS");
    kalvora::HelperServer server(linger ? std::atoi(linger) : 2000);
    QObject::connect(&server, &kalvora::HelperServer::Done, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    return app.exec();
}
