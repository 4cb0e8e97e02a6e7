#include "ctl/Commands.h"

namespace kalvora::ctl {

int RunUsers(Context& ctx)
{
    return Failure(ctx, "まだ使えません");
}

int RunGroups(Context& ctx)
{
    return Failure(ctx, "まだ使えません");
}

int RunEntries(Context& ctx)
{
    return Failure(ctx, "まだ使えません");
}

} // namespace kalvora::ctl
