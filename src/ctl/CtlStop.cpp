#include "ctl/Commands.h"

#include "base/ValueText.h"
#include "platform/DdeEndpoint.h"

namespace kalvora::ctl {
namespace {

constexpr const char* kUsage = "使い方: kalvoctl stop [--timeout SECONDS]";

// The normal end writes its records at once, then waits at most ten seconds for the farewell.
constexpr int kDefaultTimeoutSeconds = 30;
constexpr int kLongestTimeoutSeconds = 3600;

} // namespace

int RunStop(Context& ctx)
{
    int seconds = kDefaultTimeoutSeconds;
    const auto& a = ctx.args;
    if (a.size() == 2 && a[0] == "--timeout") {
        const auto parsed = ParseInt32Text(a[1]);
        if (!parsed || *parsed < 1 || *parsed > kLongestTimeoutSeconds)
            return UsageError(ctx, "--timeout には 1 から " +
                                       std::to_string(kLongestTimeoutSeconds) +
                                       " までの秒数を指定してください (" + kUsage + ")");
        seconds = *parsed;
    } else if (!a.empty()) {
        return UsageError(ctx, kUsage);
    }
    auto stopped = DdeStopServer(ctx.home, seconds * 1000);
    if (!stopped)
        return Failure(ctx, stopped.error().description);
    ctx.out << "Kalvora を終了しました (プロセス " << *stopped << "、プログラムフォルダ "
            << ctx.home << ")\n";
    return 0;
}

} // namespace kalvora::ctl
