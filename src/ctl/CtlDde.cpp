#include "ctl/Commands.h"

#include "base/AsciiText.h"
#include "platform/DdeEndpoint.h"

#include <cerrno>

namespace kalvora::ctl {
namespace {

constexpr const char* kUsage = "使い方: kalvoctl dde poke TEXT | dde request";

bool IsSystemDown(const std::string& text)
{
    return EqualsIgnoringAsciiCase(text, "systemdown");
}

} // namespace

int RunDde(Context& ctx)
{
    const auto& a = ctx.args;
    if (a.size() == 2 && a[0] == "poke") {
        auto answer = DdePoke(ctx.home, a[1]);
        // "systemdown" ends the recorder at once: a conversation closed unanswered is its success.
        if (!answer && !(answer.error().code == kCodeNoAnswer && IsSystemDown(a[1])))
            return Failure(ctx, HeldByAnotherUser(ctx).value_or(answer.error().description));
        return 0;
    }
    if (a.size() == 1 && a[0] == "request") {
        auto item = DdeRequest(ctx.home);
        if (!item)
            return Failure(ctx, HeldByAnotherUser(ctx).value_or(item.error().description));
        ctx.out << *item << '\n';
        return 0;
    }
    return UsageError(ctx, kUsage);
}

} // namespace kalvora::ctl
