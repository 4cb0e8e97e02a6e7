#include "ctl/Commands.h"

#include "base/ValueText.h"
#include "platform/DdeEndpoint.h"
#include "platform/SingleInstance.h"

namespace kalvora::ctl {
namespace {

constexpr const char* kUsage = "使い方: kalvoctl stop [--timeout SECONDS]";

// The normal end writes its records at once, then waits at most ten seconds for the farewell.
constexpr int kDefaultTimeoutSeconds = 30;
constexpr int kLongestTimeoutSeconds = 3600;

} // namespace

std::optional<std::string> HeldByAnotherUser(const Context& ctx)
{
    // Each user's recorder listens in that user's own runtime folder, out of reach of the
    // others: in a shared folder the lock tells whose recorder it is.
    const auto holder = SingleInstance::FindHolder(ctx.home);
    if (!holder || holder->ours)
        return std::nullopt;
    const std::string who = !holder->userName.empty() ? " " + holder->userName + " "
                            : holder->uid ? " (uid " + std::to_string(*holder->uid) + ") "
                                          : std::string();
    const std::string process =
        holder->pid > 0 ? " (プロセス " + std::to_string(holder->pid) + ")" : std::string();
    return "このプログラムフォルダは別のユーザー" + who + "の Kalvora" + process +
           " が使っています。終了やコマンドはそのユーザーだけができます (プログラムフォルダ " +
           ctx.home + ")";
}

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
        return Failure(ctx, HeldByAnotherUser(ctx).value_or(stopped.error().description));
    ctx.out << "Kalvora を終了しました (プロセス " << *stopped << "、プログラムフォルダ "
            << ctx.home << ")\n";
    return 0;
}

} // namespace kalvora::ctl
