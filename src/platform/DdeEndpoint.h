#pragma once

#include "base/Error.h"

#include <string>
#include <string_view>

namespace kalvora {

// The recorder's command server: application "Kalvo", topic "MainForm", one item.
inline constexpr std::string_view kDdeApplication = "Kalvo";
inline constexpr std::string_view kDdeTopic = "MainForm";
inline constexpr std::string_view kDdeItem = "DDESource";

inline constexpr int kDdeConnectTimeoutMs = 3000;
// "reloadpublic" alone waits three seconds before it answers.
inline constexpr int kDdeAnswerTimeoutMs = 8000;
// Longest protocol line, newline included.
inline constexpr std::size_t kDdeMaxLine = 4096;

// A conversation the server ended without answering (the process terminated, or refused us).
inline constexpr int kCodeNoAnswer = 5101;

// $XDG_RUNTIME_DIR/kalvora/, else /tmp/kalvora-<uid>/; always ends with "/". Not created.
std::string DdeSocketFolder();
// Creates the folder 0700 when missing; refuses one that is a symlink, not a folder, not ours,
// or open to group or others, since anyone who can write there could stand in for the server.
Status PrepareDdeSocketFolder(const std::string& folder);
// "Kalvo.MainForm.<16 hex digits>": a hash of the program folder, so each program folder has
// its own server. Relative and symlinked spellings of one folder give the same name.
std::string DdeSocketName(const std::string& programFolder);
std::string DdeSocketPath(const std::string& programFolder);

// Pokes a text into the item of the copy running for the program folder and returns its answer
// ("OK") once the command has run. The text must be one line.
Result<std::string> DdePoke(const std::string& programFolder, const std::string& text,
                            int answerTimeoutMs = kDdeAnswerTimeoutMs);
// The item's text.
Result<std::string> DdeRequest(const std::string& programFolder,
                               int answerTimeoutMs = kDdeAnswerTimeoutMs);

// Ends the copy running for the program folder normally: SIGTERM to the process that serves its
// command socket (our own user's, as for every conversation), then waits until that process has
// ended, at most `timeoutMs`. Its process id.
Result<int> DdeStopServer(const std::string& programFolder, int timeoutMs);

} // namespace kalvora
