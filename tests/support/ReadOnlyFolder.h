#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kalvora::test {

// Every file under `folder` by its path inside it, with its bytes; a folder maps to "/".
std::map<std::string, std::string> FolderSnapshot(const std::string& folder);

// Takes write rights on `folder` and everything in it away from everyone, or gives the owner
// them back (a test does so before its temporary folder is removed).
void MakeReadOnly(const std::string& folder);
void MakeWritable(const std::string& folder);

// Root writes through any file mode, so a read-only folder is tried by an unprivileged
// account: "nobody" under root, the current account otherwise. Empty when there is no way to
// give up root (no setpriv).
std::vector<std::string> Unprivileged(const std::vector<std::string>& command);
// The name of the account that Unprivileged runs as.
std::string UnprivilegedName();

// Runs `check` in a child process that has given up root first; its result, false when the
// child could not drop its rights or ended otherwise.
bool RunUnprivileged(const std::function<bool()>& check);

} // namespace kalvora::test
