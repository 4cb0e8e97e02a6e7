#include "support/Files.h"
#include "support/KalvoProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

using namespace kalvora::test;

// What a recorder that has started and sits idle keeps mapped: the libraries it needs only now
// and then are not among them.
TEST(IdleFootprint, LibrariesForRareWorkAreNotMapped)
{
    TempFolder home;
    KalvoProcess kalvo(KALVO_PATH, home.Path(), home / "journal.txt");
    ASSERT_TRUE(kalvo.WaitFor("に新規エントリしました。", 20)) << kalvo.Journal();
    const std::string maps = ReadBytes("/proc/" + std::to_string(kalvo.Pid()) + "/maps");
    ASSERT_FALSE(maps.empty());
    // libcrypto: the password digest. Qt Network: nothing, once the command socket was ours.
    for (const char* library : {"/libcrypto.so", "/libQt6Network.so"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library;
    // The media stack lives in kalvo-sound, never in the recorder.
    for (const char* library :
         {"/libQt6Multimedia.so", "/libfluidsynth.so", "/libcdio.so", "/libgst", "/libpulse.so"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library;
    EXPECT_EQ(kalvo.Stop(SIGTERM, 15), 0) << kalvo.Journal();
}
