#pragma once

namespace kalvora {

// Ends the process at once: no normal end, nothing saved or flushed.
[[noreturn]] void TerminateAtOnce();

} // namespace kalvora
