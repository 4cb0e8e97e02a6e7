#include "runtime/StateDefaults.h"

namespace kalvora {

NewState NewStateDefaults(const ClockMark& now)
{
    NewState s;
    s.System.IsAllRight = true;
    s.System.Start = now;
    s.System.MonthGraphMax = 86400;
    s.System.YearGraphMax = 2678400;
    s.System.MSG = false;
    s.System.CloseMSGTime = 3.0F;
    s.System.NextPertyTime = 0;
    s.UnitSystem.Start = now;
    s.Group.AutoDelete = true;
    return s;
}

} // namespace kalvora
