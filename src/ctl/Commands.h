#pragma once

#include "platform/SingleInstance.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kalvora::ctl {

struct Context {
    std::string home;              // the program folder, ending with "/"
    std::vector<std::string> args; // arguments after the command name
    std::ostream& out;
    std::ostream& err;
    bool homeGiven = false; // by --home or KALVORA_HOME, not the default folder
    // Settling completed a restore or an undo that had been cut off.
    bool settledRestore = false;
};

// Each prints its own one-line error ("kalvoctl: ...") and returns the exit status.
int RunRecords(Context& ctx);
int RunUsers(Context& ctx);
int RunGroups(Context& ctx);
int RunEntries(Context& ctx);
int RunReg(Context& ctx);
int RunFormat(Context& ctx);
int RunDde(Context& ctx);
int RunAutostart(Context& ctx);
int RunReport(Context& ctx);
int RunGraph(Context& ctx);
int RunCheck(Context& ctx);
int RunReorg(Context& ctx);
int RunRecompute(Context& ctx);
int RunStop(Context& ctx);
int RunBackup(Context& ctx);
int RunRestore(Context& ctx);
int RunFleet(Context& ctx);

// Exit status 1: the command could not do what was asked.
int Failure(Context& ctx, const std::string& message);
// Exit status 2: the command line itself is wrong; nothing was looked at or changed.
int UsageError(Context& ctx, const std::string& message);

// While a recorder holds the folder it rewrites its records and settings every second: a change
// made beside it would be overwritten or torn. A restore, an undo or a group move cut off
// earlier is settled first, as the recorder's start does, so that the change is not undone by
// it. The exit status when refused; otherwise the claim is held in `claim` until the change is
// done.
std::optional<int> RefusedWhileRecording(Context& ctx, std::optional<SingleInstance>& claim);

// Why nothing answers in the program folder when another user's recorder holds it (a shared
// folder); nullopt when nobody or our own user holds it.
std::optional<std::string> HeldByAnotherUser(const Context& ctx);

// A FILE argument: as given when absolute, otherwise in the program folder.
std::string InProgramFolder(const Context& ctx, const std::string& file);

} // namespace kalvora::ctl
