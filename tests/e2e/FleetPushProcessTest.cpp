#include "support/KalvoProcess.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

using namespace kalvora::test;

// The real recorder with a stand-in kalvoctl installed beside it, in a folder connected to a
// fleet server. The stand-in records its call only once it can take the recorder's instance
// lock: a recorder that waited for it, or a lock it inherited, would leave it waiting until
// it gives up and records "held".
TEST(FleetPushProcess, TheEndPushRunsKalvoctlBesideKalvoAfterTheRecorderHasLeft)
{
    TempFolder home;
    TempFolder bin;
    const std::string kalvo = bin / "kalvo";
    std::error_code ec;
    std::filesystem::create_hard_link(KALVO_PATH, kalvo, ec);
    if (ec)
        std::filesystem::copy_file(KALVO_PATH, kalvo, ec);
    ASSERT_FALSE(ec) << ec.message();
    WriteBytes(bin / "kalvoctl",
               "#!/bin/sh\n"
               "i=0; r=held\n"
               "while [ $i -lt 200 ]; do\n"
               "  if flock -n \"${KALVORA_HOME}Kalvora.lock\" true; then r=free; break; fi\n"
               "  sleep 0.1; i=$((i+1))\n"
               "done\n"
               "echo \"$* $r\" >> \"${KALVORA_HOME}calls\"\n");
    ASSERT_EQ(::chmod((bin / "kalvoctl").c_str(), 0755), 0);
    ASSERT_EQ(RunCtl(home.Path(), {"reg", "set", "Fleet", "Conninfo", "service=kalvora"}).status,
              0);

    KalvoProcess recorder(kalvo, home.Path(), home / "journal.txt");
    ASSERT_TRUE(recorder.WaitFor("に新規エントリしました。", 20)) << recorder.Journal();
    EXPECT_EQ(recorder.Stop(SIGTERM, 15), 0) << recorder.Journal();
    for (int i = 0; i < 250 && ReadBytes(home / "calls").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ReadBytes(home / "calls"), "fleet push --quiet free\n");
    EXPECT_EQ(recorder.Journal().find("フリート"), std::string::npos) << recorder.Journal();
}
