#pragma once

#include <cstdint>

namespace kalvora {

class Ui;
struct RunState;

// A guarded command is refused while locked, but only for a user who has switched the
// password on; the flag is the command's Check* field of CurrentUser.
bool IsLocked(const RunState& state, bool guardFlag);

// The refusal of a guarded command, a box owned by the tray form.
void ShowLockedRefusal(Ui& ui);

// IsLocked and, when it is, the refusal: true when the command may go on.
bool PassGuard(const RunState& state, bool guardFlag, Ui& ui);

// The tray's "パスワード" while unlocked.
void Lock(RunState& state, Ui& ui);

void Unlock(RunState& state, Ui& ui);

// 決定 of the password window in lock mode: unlocks on the current user's password, otherwise
// tells the user in a box owned by the password window. True when unlocked.
bool EnterPassword(RunState& state, std::int32_t entered, Ui& ui);

} // namespace kalvora
