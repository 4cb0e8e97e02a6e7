#include "core/Locations.h"
#include "ctl/Commands.h"

#include <cstring>
#include <iostream>
#include <map>

namespace {

constexpr const char* kUsage =
    "使い方: kalvoctl [--home DIR] COMMAND [ARGS]\n"
    "\n"
    "  records FILE                 記録ファイル (Kalvo.KVD など) を CSV で出力します\n"
    "  users [FILE]                 Users.sys を CSV で出力します (パスワードは出しません)\n"
    "  groups [FILE]                Group.sys を CSV で出力します\n"
    "  entries FILE                 Entry.sys を CSV で出力します\n"
    "  reg list SECTION             設定ストアのセクションを key=value で出力します\n"
    "  reg get SECTION KEY          値を出力します\n"
    "  reg set SECTION KEY VALUE    値を書き込みます\n"
    "  reg delete SECTION [KEY]     キー、またはセクションとその下位を削除します\n"
    "  format TEMPLATE SECONDS      経過時間の表示形式を試します\n"
    "\n"
    "プログラムフォルダは --home DIR、なければ KALVORA_HOME、なければ\n"
    "$XDG_DATA_HOME/Kalvora/ (~/.local/share/Kalvora/) です。\n";

} // namespace

namespace kalvora::ctl {

int Failure(Context& ctx, const std::string& message)
{
    ctx.err << "kalvoctl: " << message << "\n";
    return 1;
}

} // namespace kalvora::ctl

int main(int argc, char** argv)
{
    using namespace kalvora::ctl;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string home;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        if (args[i] == "--home" && i + 1 < args.size()) {
            home = args[++i];
        } else if (args[i].starts_with("--home=")) {
            home = args[i].substr(7);
        } else if (args[i] == "--help" || args[i] == "-h") {
            std::cout << kUsage;
            return 0;
        } else {
            break;
        }
    }
    if (i >= args.size()) {
        std::cerr << kUsage;
        return 2;
    }
    if (home.empty())
        home = kalvora::ResolveProgramFolder();
    if (home.back() != '/')
        home += '/';

    const std::map<std::string, int (*)(Context&)> commands = {
        {"records", RunRecords}, {"users", RunUsers}, {"groups", RunGroups},
        {"entries", RunEntries}, {"reg", RunReg},     {"format", RunFormat},
        {"dde", RunDde},
    };
    const auto command = commands.find(args[i]);
    Context ctx{home, std::vector<std::string>(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end()),
                std::cout, std::cerr};
    if (command == commands.end())
        return Failure(ctx, "不明なコマンドです: " + args[i]);
    return command->second(ctx);
}
