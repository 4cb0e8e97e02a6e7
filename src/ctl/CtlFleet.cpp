#include "ctl/Commands.h"
#include "ctl/CtlStore.h"
#include "ctl/FleetLocal.h"
#include "ctl/FleetPush.h"
#include "ctl/FleetSchema.h"
#include "ctl/Pq.h"

#include <cerrno>
#include <ctime>
#include <unistd.h>

namespace kalvora::ctl {

// The section and keys the recorder reads too: a non-empty Conninfo makes it start
// `kalvoctl fleet push --quiet` at each hour change and at its normal end.
inline constexpr const char* kFleetSection = "Fleet";
inline constexpr const char* kConninfoKey = "Conninfo";
inline constexpr const char* kMachineKey = "Machine";
inline constexpr const char* kMachineIdKey = "MachineId";

int RunFleetReport(Context& ctx, bool graph);

namespace {

struct Connected {
    std::string conninfo, machine, machineId;
};

std::string Now()
{
    const std::time_t t = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// A refusal of the CONNINFO itself; nullopt when it may be used and stored.
std::optional<std::string> RefusedConninfo(const std::string& conninfo)
{
    if (conninfo.empty())
        return "CONNINFO が空です";
    auto checked = pq::CheckConninfo(conninfo);
    if (!checked)
        return "CONNINFO を読めません: " + checked.error().message;
    if (checked->hasPassword)
        return std::string("CONNINFO にパスワードが含まれています。パスワードは設定に保存しません。"
                           "~/.pgpass (または PGPASSFILE、サービスファイル、クライアント証明書) "
                           "を使ってください");
    return std::nullopt;
}

std::string ServerFailure(const std::string& conninfo, const pq::PqError& e)
{
    return "サーバー " + conninfo + " に接続できません: " + e.message;
}

std::expected<std::optional<Connected>, std::string> ReadConnected(const Context& ctx)
{
    auto store = OpenStoreToRead(ctx);
    if (!store)
        return std::unexpected(store.error().description);
    Connected c;
    for (auto [key, value] :
         {std::pair{kConninfoKey, &c.conninfo}, std::pair{kMachineKey, &c.machine},
          std::pair{kMachineIdKey, &c.machineId}}) {
        auto found = (*store)->FindValue(kFleetSection, key);
        if (!found)
            return std::unexpected(found.error().description);
        *value = found->value_or("");
    }
    if (c.conninfo.empty())
        return std::optional<Connected>();
    return std::optional<Connected>(c);
}

int Init(Context& ctx)
{
    if (ctx.args.size() != 2)
        return UsageError(ctx, "使い方: kalvoctl fleet init CONNINFO");
    const std::string& conninfo = ctx.args[1];
    if (auto bad = RefusedConninfo(conninfo))
        return Failure(ctx, *bad);
    auto conn = pq::Connection::Open(conninfo);
    if (!conn)
        return Failure(ctx, ServerFailure(conninfo, conn.error()));
    int from = 0;
    auto done = InitFleetSchema(*conn, from);
    if (!done)
        return Failure(ctx, "スキーマを作れませんでした。サーバーは元のままです: " +
                                done.error().message);
    const std::string v = std::to_string(kFleetSchemaVersion);
    if (*done == SchemaChange::Created)
        ctx.out << "スキーマ kalvora (バージョン " << v << ") とロール " << kFleetWriterRole << ", "
                << kFleetReaderRole << " を作りました。\n";
    else if (*done == SchemaChange::Migrated)
        ctx.out << "スキーマをバージョン " << from << " から " << v << " に更新しました。\n";
    else
        ctx.out << "スキーマはすでにバージョン " << v << " です。\n";
    return 0;
}

int Connect(Context& ctx)
{
    std::optional<std::string> conninfo, name;
    for (std::size_t i = 1; i < ctx.args.size(); ++i) {
        if (ctx.args[i] == "--name") {
            if (i + 1 >= ctx.args.size() || ctx.args[i + 1].empty())
                return UsageError(ctx, "--name の後にマシン名を指定してください");
            name = ctx.args[++i];
        } else if (!conninfo) {
            conninfo = ctx.args[i];
        } else {
            return UsageError(ctx, "使い方: kalvoctl fleet connect CONNINFO [--name MACHINE]");
        }
    }
    if (!conninfo)
        return UsageError(ctx, "使い方: kalvoctl fleet connect CONNINFO [--name MACHINE]");
    if (auto bad = RefusedConninfo(*conninfo))
        return Failure(ctx, *bad);
    if (!name) {
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) != 0 || !*host)
            return Failure(ctx, "ホスト名を得られません。--name MACHINE を指定してください");
        name = host;
    }
    auto id = ThisMachineId();
    if (!id)
        return Failure(ctx, id.error().description);
    auto store = OpenStoreToChange(ctx);
    if (!store)
        return Failure(ctx, store.error().description);
    auto conn = pq::Connection::Open(*conninfo);
    if (!conn)
        return Failure(ctx, ServerFailure(*conninfo, conn.error()));
    if (auto schema = CheckFleetSchema(*conn); !schema)
        return Failure(ctx, schema.error());
    auto fail = [&](const std::string& text) {
        (void)conn->Exec("ROLLBACK");
        return Failure(ctx, text);
    };
    if (auto begun = conn->Exec("BEGIN"); !begun)
        return Failure(ctx, begun.error().message);
    auto mine = conn->Exec("SELECT name, role_name = current_user::text FROM kalvora.machines "
                           "WHERE machine_id = $1",
                           {*id});
    if (!mine)
        return fail("サーバーのマシン一覧を読めません: " + mine.error().message);
    auto taken = conn->Exec("SELECT machine_id FROM kalvora.machines WHERE name = $1", {*name});
    if (!taken)
        return fail("サーバーのマシン一覧を読めません: " + taken.error().message);
    if (taken->Count() > 0 && taken->Text(0, 0) != *id)
        return fail("マシン名 " + *name +
                    " はすでに別のマシンが使っています。--name で別の名前を指定してください");
    if (mine->Count() > 0 && mine->Text(0, 1) != "t")
        return fail("このマシンはサーバーに別のロールで登録されています。そのロールで接続して"
                    "ください");
    auto claimed = mine->Count() > 0
                       ? conn->Exec("UPDATE kalvora.machines SET name = $2 WHERE machine_id = $1",
                                    {*id, *name})
                       : conn->Exec("INSERT INTO kalvora.machines (machine_id, name) "
                                    "VALUES ($1, $2)",
                                    {*id, *name});
    if (!claimed)
        return fail(claimed.error().sqlState == "23505"
                        ? "マシン名 " + *name + " はすでに別のマシンが使っています"
                        : "マシンを登録できません: " + claimed.error().message);
    if (auto committed = conn->Exec("COMMIT"); !committed)
        return Failure(ctx, "マシンを登録できません: " + committed.error().message);
    // A ledger of another server or machine says nothing of this one.
    (void)::unlink(LedgerPath(ctx.home).c_str());
    auto saved = (*store)->SaveValues(
        kFleetSection, {{kConninfoKey, *conninfo}, {kMachineKey, *name}, {kMachineIdKey, *id}});
    if (!saved)
        return Failure(ctx, "接続を保存できません: " + saved.error().description);
    ctx.out << "サーバー " << conn->Describe() << " にマシン " << *name
            << " として接続しました。kalvoctl fleet push で送ります。\n";
    return 0;
}

int Disconnect(Context& ctx)
{
    if (ctx.args.size() != 1)
        return UsageError(ctx, "使い方: kalvoctl fleet disconnect");
    auto store = OpenStoreToChange(ctx);
    if (!store)
        return Failure(ctx, store.error().description);
    if (auto deleted = (*store)->DeleteValues(std::string(kFleetSection)); !deleted)
        return Failure(ctx, "接続を解除できません: " + deleted.error().description);
    (void)::unlink(LedgerPath(ctx.home).c_str());
    ctx.out << "サーバーとの接続を解除しました。サーバーの記録はそのままです。\n";
    return 0;
}

// The ledger when it was kept for this machine and server.
std::optional<FleetLedger> LedgerFor(const Context& ctx, const Connected& c)
{
    auto ledger = ReadLedger(ctx.home);
    if (ledger && (ledger->machineId != c.machineId || ledger->conninfo != c.conninfo))
        return std::nullopt;
    return ledger;
}

int Status(Context& ctx)
{
    if (ctx.args.size() != 1)
        return UsageError(ctx, "使い方: kalvoctl fleet status");
    auto connected = ReadConnected(ctx);
    if (!connected)
        return Failure(ctx, connected.error());
    if (!*connected) {
        ctx.out << "サーバーに接続していません (kalvoctl fleet connect CONNINFO で接続します)。\n";
        return 0;
    }
    const Connected& c = **connected;
    const auto ledger = LedgerFor(ctx, c);
    ctx.out << "サーバー: " << c.conninfo << "\n"
            << "マシン: " << c.machine << " (" << c.machineId.substr(0, 12) << ")\n"
            << "最後の送信: " << (ledger ? ledger->lastPush : std::string("まだありません"))
            << "\n";
    auto store = OpenStoreToRead(ctx);
    if (!store)
        return Failure(ctx, store.error().description);
    auto data = GatherFleetData(ctx.home, **store);
    if (!data)
        return Failure(ctx, data.error().description);
    const PushCounts pending = PendingChanges(*data, ledger);
    ctx.out << "送信待ち: " << pending.sent + pending.removed << " 日\n";
    // The whole status is shown either way; a server that cannot take a push is a failure, so
    // a script can ask `fleet status` whether pushing works now.
    auto conn = pq::Connection::Open(c.conninfo);
    if (!conn) {
        ctx.out << "サーバーの応答: なし (" << conn.error().message << ")\n";
        ctx.out.flush();
        return Failure(ctx, "サーバーが応答しません: " + conn.error().message);
    }
    auto schema = CheckFleetSchema(*conn);
    ctx.out << "サーバーの応答: "
            << (schema ? std::string("あり") : "あり (" + schema.error() + ")") << "\n";
    if (!schema) {
        ctx.out.flush();
        return Failure(ctx, "サーバーのスキーマに送れません: " + schema.error());
    }
    return 0;
}

int Push(Context& ctx)
{
    bool quiet = false, all = false;
    for (std::size_t i = 1; i < ctx.args.size(); ++i) {
        if (ctx.args[i] == "--quiet")
            quiet = true;
        else if (ctx.args[i] == "--all")
            all = true;
        else
            return UsageError(ctx, "使い方: kalvoctl fleet push [--all] [--quiet]");
    }
    auto connected = ReadConnected(ctx);
    if (!connected)
        return Failure(ctx, connected.error());
    if (!*connected)
        return Failure(ctx, "サーバーに接続していません (kalvoctl fleet connect CONNINFO)");
    const Connected& c = **connected;
    auto id = ThisMachineId();
    if (!id)
        return Failure(ctx, id.error().description);
    // A program folder copied to another computer must not push as the first one.
    if (*id != c.machineId)
        return Failure(ctx, "このプログラムフォルダは別のマシンで接続されました。このマシンで "
                            "kalvoctl fleet connect をやり直してください");
    auto store = OpenStoreToRead(ctx);
    if (!store)
        return Failure(ctx, store.error().description);
    auto data = GatherFleetData(ctx.home, **store);
    if (!data)
        return Failure(ctx, "記録を読めません: " + data.error().description);
    auto conn = pq::Connection::Open(c.conninfo);
    if (!conn)
        return Failure(ctx, ServerFailure(c.conninfo, conn.error()));
    // --all sends every row again and deletes the rest: after the server's rows were changed
    // by hand, which the ledger cannot know.
    const auto ledger = all ? std::nullopt : LedgerFor(ctx, c);
    FleetLedger next{c.machineId, c.conninfo, Now(), {}};
    auto pushed = PushFleetData(*conn, c.machineId, *data, ledger, !all, next);
    if (!pushed)
        return Failure(ctx, pushed.error());
    if (auto kept = WriteLedger(ctx.home, next); !kept)
        return Failure(ctx, "送信しましたが、送信済みの記録 " + LedgerPath(ctx.home) +
                                " を書けません (次回はサーバーの行から作り直します): " +
                                kept.error().description);
    if (!quiet)
        ctx.out << "送信しました: 変更 " << pushed->sent << " 日、削除 " << pushed->removed << " 日"
                << (pushed->full ? " (すべてを送り直しました)"
                    : pushed->rebuilt ? " (送信済みの記録をサーバーの行から作り直しました)"
                                      : "")
                << "\n";
    return 0;
}

} // namespace

int RunFleet(Context& ctx)
{
    const std::string usage = "fleet init|connect|status|disconnect|push|report|graph を指定"
                              "してください (kalvoctl fleet --help)";
    if (ctx.args.empty())
        return UsageError(ctx, usage);
    const std::string& sub = ctx.args[0];
    if (sub == "init")
        return Init(ctx);
    if (sub == "connect")
        return Connect(ctx);
    if (sub == "disconnect")
        return Disconnect(ctx);
    if (sub == "status")
        return Status(ctx);
    if (sub == "push")
        return Push(ctx);
    if (sub == "report" || sub == "graph")
        return RunFleetReport(ctx, sub == "graph");
    return UsageError(ctx, "不明な fleet のコマンドです: " + sub + " (" + usage + ")");
}

} // namespace kalvora::ctl
