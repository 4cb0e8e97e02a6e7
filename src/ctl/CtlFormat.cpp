#include "base/DurationFormat.h"
#include "base/ValueText.h"
#include "ctl/Commands.h"

namespace kalvora::ctl {

int RunFormat(Context& ctx)
{
    if (ctx.args.size() != 2)
        return UsageError(ctx, "使い方: kalvoctl format TEMPLATE SECONDS");
    const auto seconds = ParseInt32Text(ctx.args[1]);
    if (!seconds || ctx.args[1].find_first_not_of("-0123456789") != std::string::npos)
        return UsageError(ctx, "秒数は整数で指定してください: " + ctx.args[1]);
    ctx.out << FormatDuration(SecondsDuration(*seconds), ctx.args[0]) << "\n";
    return 0;
}

} // namespace kalvora::ctl
