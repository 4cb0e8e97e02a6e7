#include "ctl/Commands.h"

namespace kalvora::ctl {

int RunFormat(Context& ctx)
{
    return Failure(ctx, "まだ使えません");
}

} // namespace kalvora::ctl
