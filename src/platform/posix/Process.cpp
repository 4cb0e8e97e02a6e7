#include "platform/Process.h"

#include <unistd.h>

namespace kalvora {

void TerminateAtOnce()
{
    ::_exit(0);
}

} // namespace kalvora
