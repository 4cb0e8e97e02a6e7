#include "base/ProgramTitle.h"
#include "base/ProgramVersion.h"
#include "ctl/Commands.h"
#include "storage/Locations.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>

namespace {

constexpr const char* kUsage =
    "使い方: kalvoctl [--home DIR] COMMAND [ARGS]\n"
    "\n"
    "  records FILE                 記録ファイル (Kalvo.KVD など) を CSV で出力します\n"
    "  users [FILE]                 Users.sys を CSV で出力します (パスワードは出しません)\n"
    "  groups [FILE]                Group.sys を CSV で出力します\n"
    "  entries FILE                 Entry.sys を CSV で出力します\n"
    "  reg list SECTION [--format text|tsv|json]  セクションを key=value (tsv, json) で出力します\n"
    "  reg get SECTION KEY          値を出力します\n"
    "  reg set SECTION KEY VALUE    値を書き込みます\n"
    "  reg delete SECTION [KEY]     キー、またはセクションとその下位を削除します\n"
    "  format TEMPLATE SECONDS      経過時間の表示形式を試します\n"
    "  dde poke TEXT | dde request  動作中の kalvo にコマンドを送ります / 状態を問い合わせます\n"
    "  stop [--timeout SECONDS]     動作中の kalvo を正常に終了させ、終わるまで待ちます\n"
    "  autostart on|off|status      ログオン時の自動起動を登録 / 解除 / 確認します\n"
    "  report day|month|year        日別・月別・年別の集計を表示します (text, csv, json)\n"
    "  graph day|month|year         日別・月別・年別のグラフを PNG に書き出します\n"
    "  check [--file PATH] [--trial]  記録ファイルをチェックし、異常なレコードを破棄します\n"
    "  reorg --delete DATE|--dispose|--sort|--merge [--file PATH]  記録ファイルを整理します\n"
    "  recompute [--trial]          時間別の記録から合計を再計算します\n"
    "  backup                       システム全体を BackUp/ にバックアップします\n"
    "  restore --yes                システム全体を BackUp/ から復元します\n"
    "  restore --undo --yes         最後の復元の前の状態 (RestoreUndo/) に戻します\n"
    "  fleet init|connect|status|disconnect|push|report|graph  複数のマシンの記録を集めます\n"
    "\n"
    "プログラムフォルダは --home DIR、なければ KALVORA_HOME、なければ\n"
    "$XDG_DATA_HOME/Kalvora/ (~/.local/share/Kalvora/) です。/ で始まらない FILE と\n"
    "--file PATH は、どのコマンドでもプログラムフォルダからのパスです。指定したファイルが\n"
    "ないとき、フォルダや FIFO などの通常のファイルでないとき、記録ファイルがレコードの\n"
    "途中で切れているときは、そのファイルと理由を示してエラーにします。読むだけのコマンドは\n"
    "設定ストアを読み取り専用で開き、読み取り専用のフォルダ (--home /media/backup/Kalvora)\n"
    "でも何も書き換えません。\n"
    "各コマンドの説明と例は kalvoctl COMMAND --help で表示します。\n"
    "kalvoctl --version はバージョンを表示します。終了ステータスは成功で 0、失敗で 1、\n"
    "コマンドラインの誤りで 2 です。\n";

// What `kalvoctl COMMAND --help` prints.
const std::map<std::string, const char*> kCommandHelp = {
    {"records",
     "使い方: kalvoctl records FILE\n"
     "\n"
     "記録ファイル (Kalvo.KVD や日付つきのコピー *.KV_) の一日ごとの記録を CSV で出力します。\n"
     "列は No, Year, Month, Day, Hour, Minute, Second (記録の日時), Time (その日の秒数),\n"
     "Times (起動回数), H00 … H23 (各時間の秒数) です。FILE が / で始まらないときは\n"
     "プログラムフォルダからのパスです。大きさが 78 バイトの倍数でないファイル (最後の\n"
     "レコードが欠けたもの) は出力せず、その大きさを示してエラーにします。FIFO やデバイス\n"
     "などの通常のファイルでないものは開かずにエラーにします。\n"
     "\n"
     "例:\n"
     "  kalvoctl records Personal/taro/Kalvo.KVD\n"
     "  kalvoctl --home /media/backup/Kalvora records Public/Kalvo.KVD > public.csv\n"
     "  kalvoctl records \"$PWD/Kalvo.KVD\"\n"},
    {"users", "使い方: kalvoctl [--home DIR] users [FILE]\n"
              "\n"
              "ユーザーの一覧 Users.sys を CSV で出力します。パスワードは出力しません。\n"
              "FILE を省くとプログラムフォルダの Users.sys を読み、まだないときは見出しだけを\n"
              "出力します。FILE が / で始まらないときはプログラムフォルダからのパスです。\n"
              "\n"
              "例:\n"
              "  kalvoctl users\n"
              "  kalvoctl --home /media/backup/Kalvora users\n"},
    {"groups", "使い方: kalvoctl [--home DIR] groups [FILE]\n"
               "\n"
               "グループの一覧 Group.sys を CSV で出力します。パスワードは出力しません。\n"
               "FILE を省くとプログラムフォルダの Group.sys を読み、まだないときは見出しだけを\n"
               "出力します。FILE が / で始まらないときはプログラムフォルダからのパスです。\n"
               "\n"
               "例:\n"
               "  kalvoctl groups\n"},
    {"entries", "使い方: kalvoctl [--home DIR] entries FILE\n"
                "\n"
                "グループのメンバー一覧 Entry.sys を CSV で出力します。FILE が / で始まらない\n"
                "ときはプログラムフォルダからのパスです。\n"
                "\n"
                "例:\n"
                "  kalvoctl entries Group/家族/Entry.sys\n"},
    {"reg",
     "使い方: kalvoctl [--home DIR] reg list SECTION [--format text|tsv|json]\n"
     "        kalvoctl [--home DIR] reg get SECTION KEY\n"
     "        kalvoctl [--home DIR] reg set SECTION KEY VALUE\n"
     "        kalvoctl [--home DIR] reg delete SECTION [KEY]\n"
     "\n"
     "設定ストア Registry.db の値を表示・変更します。セクション名の区切りは \\ で、\n"
     "大文字と小文字は区別しません。delete にキーを付けないと、セクションとその下位の\n"
     "セクションをすべて削除します。kalvo は記録中に値を書き直すので、set と delete は\n"
     "kalvo の記録中には断られます。kalvo を終了してから使ってください。\n"
     "list と get は設定ストアを読み取り専用で開くので、読み取り専用のフォルダでも使えます。\n"
     "空のファイルや Kalvora のものでないデータベースは、どのコマンドでもエラーです。\n"
     "\n"
     "list の --format: text は key=value (値の改行はそのまま)、tsv はキーと値をタブで\n"
     "区切り、\\ タブ CR LF を \\\\ \\t \\r \\n と書きます。json は\n"
     "{\"section\":...,\"values\":[{\"key\":...,\"value\":...},...]} を 1 行で出力します。\n"
     "セクション名とキー名は UTF-8 で、制御文字を含まないものです。セクション名は空でなく、\n"
     "\\ で区切った各階層にも名前が要ります。値も UTF-8 でなければなりません。\n"
     "\n"
     "例:\n"
     "  kalvoctl reg list PublicSystem\n"
     "  kalvoctl reg list 'Personal\\taro\\Diaries' --format tsv\n"
     "  kalvoctl reg get PublicSystem Completed\n"
     "  kalvoctl reg set 'Personal\\taro\\System' MSG False\n"
     "  kalvoctl reg delete 'Personal\\taro\\System' MSG\n"},
    {"format", "使い方: kalvoctl format TEMPLATE SECONDS\n"
               "\n"
               "経過時間の表示形式 (環境設定の情報表示) を、SECONDS 秒の経過で試します。\n"
               "\\sec \\min \\hou \\day は合計、#Sec #Min #Hou #day #mon #yea は各部分、\n"
               "&065 は文字コードで置き換わります。\\\\ #### &&&& はそれぞれ \\ # & になります。\n"
               "\n"
               "例:\n"
               "  kalvoctl format '\\Hou：#Min：#Sec 経過' 3725      (1：02：05 経過)\n"
               "  kalvoctl format '\\min 分' 600                    (10 分)\n"},
    {"dde", "使い方: kalvoctl [--home DIR] dde poke TEXT\n"
            "        kalvoctl [--home DIR] dde request\n"
            "\n"
            "そのプログラムフォルダで動作中の kalvo にコマンドを送ります (poke)、または\n"
            "その項目の内容を問い合わせます (request)。コマンドは次の 4 つです。\n"
            "  writepublic   Public.ini へ書き出す\n"
            "  readpublic    Public.ini から読む\n"
            "  reloadpublic  記録を読み直す\n"
            "  systemdown    すぐに終了する (正常終了の記録は残りません)\n"
            "kalvo が動いていないときはエラーになります。\n"
            "\n"
            "例:\n"
            "  kalvoctl dde poke writepublic\n"
            "  kalvoctl dde request\n"},
    {"stop",
     "使い方: kalvoctl [--home DIR] stop [--timeout SECONDS]\n"
     "\n"
     "そのプログラムフォルダで動作中の kalvo を正常に終了させます。メニューの「終了」や\n"
     "ログオフと同じく、正常終了として記録されます (終了の確認は出ません)。kalvo の\n"
     "コマンド受付ソケットを開いている自分のプロセスに SIGTERM を送り、終わるまで待ちます。\n"
     "SECONDS (既定 30) 秒たっても終わらないとき、kalvo が動いていないときはエラーです。\n"
     "共有のプログラムフォルダで別のユーザーの kalvo が動いているときは、そのユーザー名を\n"
     "示してエラーにします。その kalvo を終了できるのはそのユーザーだけです (dde も同じ)。\n"
     "通知領域 (トレイ) のないデスクトップでも、これで終了できます。\n"
     "\n"
     "例:\n"
     "  kalvoctl stop\n"
     "  kalvoctl --home /data/Kalvora stop --timeout 60\n"},
    {"autostart",
     "使い方: kalvoctl [--home DIR] autostart on | off | status\n"
     "\n"
     "ログオンのたびに kalvo が起動するよう、XDG の自動起動エントリ\n"
     "$XDG_CONFIG_HOME/autostart/kalvora.desktop (ふつうは ~/.config/autostart/) を\n"
     "作ります (on)、消します (off)、登録されているかと起動するプログラムを表示します (status)。\n"
     "起動するプログラムは kalvoctl と同じフォルダの kalvo、なければ PATH から探す kalvo です。\n"
     "on に --home DIR か KALVORA_HOME でプログラムフォルダを指定すると、ログオン時の kalvo も\n"
     "そのフォルダで記録します (Exec=env KALVORA_HOME=DIR kalvo)。指定しなければ既定の\n"
     "フォルダです。status は登録されているプログラムとフォルダを表示します。\n"
     "\n"
     "例:\n"
     "  kalvoctl autostart on\n"
     "  kalvoctl --home /data/Kalvora autostart on\n"
     "  kalvoctl autostart status\n"
     "  kalvoctl autostart off\n"},
    {"report",
     "使い方: kalvoctl [--home DIR] report day|month|year [--date YYYY-MM-DD |\n"
     "        --month YYYY-MM | --year YYYY] [--file PATH] [--format text|csv|json]\n"
     "\n"
     "日別・月別・年別データの窓と同じ集計を表示します。日付を省くと今日です。\n"
     "--file を省くと、ログオン中のユーザーが今計測している単位の記録ファイルを読みます。\n"
     "PATH が / で始まらないときはプログラムフォルダからのパスです。ないファイル、フォルダ、\n"
     "78 バイトのレコードの倍数でないファイルはエラーです。\n"
     "占有率 (share) は小数 2 桁で、全体が 0 のときは 0.00 です。csv の行末は CR LF です。\n"
     "\n"
     "例:\n"
     "  kalvoctl report month --month 2024-06 --format csv\n"
     "  kalvoctl report day --date 1996-05-08 --format json\n"},
    {"graph",
     "使い方: kalvoctl [--home DIR] graph day|month|year [日付の指定] [--file PATH]\n"
     "        [--kind bar|line] [--max SECONDS] [--scale N] --out FILE.png\n"
     "\n"
     "日別・月別・年別データの窓が描くのと同じグラフを PNG に書き出します (点滅は青)。\n"
     "--max を省くと、その窓にユーザーが保存した Y 軸の最大値を使います。最大値 0 は\n"
     "エラーです。--scale N は画素を N 倍に拡大します。--file PATH は report と同じです。\n"
     "\n"
     "例:\n"
     "  kalvoctl graph month --month 2024-06 --kind line --out june.png\n"},
    {"check", "使い方: kalvoctl [--home DIR] check [--file PATH] [--trial]\n"
              "\n"
              "記録ファイルの全レコードをチェックし、異常なレコードをエラーログへ書いてから\n"
              "ファイルから破棄します。表示はシステムエディットの画面と同じです。--file を省くと\n"
              "ログオン中のユーザーの個人記録ファイルです。PATH が / で始まらないときは\n"
              "プログラムフォルダからのパスで、ないファイル、フォルダ、78 バイトのレコードの\n"
              "倍数でないファイルはエラーです。--trial は何も変更しません。\n"
              "kalvo の記録中は --trial 以外は実行できません。\n"
              "\n"
              "例:\n"
              "  kalvoctl check --trial\n"
              "  kalvoctl check\n"},
    {"reorg",
     "使い方: kalvoctl [--home DIR] reorg (--delete YYYY-MM-DD | --dispose | --sort | --merge)\n"
     "                          [--file PATH]\n"
     "\n"
     "記録ファイルを書き直します。--delete はその日付の最初のレコードを削除、--dispose は\n"
     "記録のないレコードを削除して合計を時間別の記録から計算し直し、--sort は日付順に\n"
     "並べ、--merge は同じ日付のレコードを一つにまとめます (並べ替えも行います)。\n"
     "ファイルは一時ファイルに書いてから置き換えるので、途中で失敗しても元のままです。\n"
     "--file を省くとログオン中のユーザーの個人記録ファイルです。PATH が / で始まらない\n"
     "ときはプログラムフォルダからのパスで、ないファイル、フォルダ、78 バイトのレコードの\n"
     "倍数でないファイルは何も変えずにエラーにします。\n"
     "kalvo の記録中は実行できません。\n"
     "\n"
     "例:\n"
     "  kalvoctl reorg --merge\n"
     "  kalvoctl reorg --delete 1996-05-08 --file Personal/taro/Kalvo.KVD\n"},
    {"backup", "使い方: kalvoctl [--home DIR] backup\n"
               "\n"
               "すべてのユーザー、グループ、共有グループ、日記、タイムイベント、ピヨの言葉を\n"
               "プログラムフォルダの BackUp/ に書き出します。新しい組を横のフォルダに書き終えて\n"
               "から置き換えるので、失敗しても以前のバックアップはそのままです。kalvo の記録中\n"
               "でも実行できます。\n"
               "\n"
               "kalvoctl backup は cron (crontab -e に 0 3 * * * kalvoctl backup) や systemd の\n"
               "タイマーから毎晩実行できます。\n"
               "\n"
               "例:\n"
               "  kalvoctl backup\n"
               "  kalvoctl --home /data/Kalvora backup\n"},
    {"restore", "使い方: kalvoctl [--home DIR] restore [--undo] --yes\n"
                "\n"
                "BackUp/ の組を全部確かめてから、すべての記録と設定をその内容で置き換えます。\n"
                "置き換えた元の状態は RestoreUndo/ に残します。日ごとのコピー (*.KV_, *.sy_) は\n"
                "そのまま引き継ぎます。kalvo の記録中は実行できません。\n"
                "--undo は RestoreUndo/ の状態 (ファイルと設定) に戻し、戻す前の状態を\n"
                "RestoreUndo/ に残します。もう一度 --undo を実行すると復元後の状態に戻ります。\n"
                "\n"
                "例:\n"
                "  kalvoctl stop && kalvoctl restore --yes\n"
                "  kalvoctl restore --undo --yes\n"},
    {"fleet",
     "使い方: kalvoctl fleet init CONNINFO\n"
     "        kalvoctl [--home DIR] fleet connect CONNINFO [--name MACHINE]\n"
     "        kalvoctl [--home DIR] fleet status | disconnect | push [--all] [--quiet]\n"
     "        kalvoctl [--home DIR] fleet report day|month|year [日付の指定]\n"
     "          [--format text|csv|json] [--by machine|user|unit] [--machine NAME...]\n"
     "          [--user NAME...] [--conninfo CONNINFO]\n"
     "        kalvoctl [--home DIR] fleet graph day|month|year [日付の指定] [--machine NAME...]\n"
     "          [--user NAME...] [--kind bar|line] [--max SECONDS] [--scale N] --out FILE.png\n"
     "\n"
     "複数のマシンの記録を一つの PostgreSQL データベースに集めます。CONNINFO は libpq の\n"
     "接続文字列か URI (postgresql://db.example/kalvora?sslmode=verify-full) です。\n"
     "パスワードを含む CONNINFO は断ります。パスワードは ~/.pgpass (PGPASSFILE)、\n"
     "サービスファイル、クライアント証明書、GSSAPI で渡してください。\n"
     "\n"
     "init       管理者が一度だけ実行し、スキーマ kalvora、ロール kalvora_writer と\n"
     "           kalvora_reader、行ごとの権限を作ります (古いスキーマは更新し、新しいものは\n"
     "           変えずに断ります)。\n"
     "connect    このプログラムフォルダをサーバーに接続し、設定 (セクション Fleet) に\n"
     "           残します。MACHINE を省くとホスト名です。/etc/machine-id から作った\n"
     "           このマシンの識別子で登録し、別のマシンが使っている名前は断ります。\n"
     "status     サーバー、マシン、最後の送信、送信待ちの日数、サーバーの応答を表示します。\n"
     "disconnect 接続を解除します (サーバーの記録はそのままです)。\n"
     "push       すべてのユーザーの個人、グループ、共有グループの日ごとの記録と、ユーザー\n"
     "           ごとの起動、正常終了、ダウンの回数と合計時間を送ります。変わった日だけを\n"
     "           一つのトランザクションで送り、ここで消えた日はサーバーからも消します。\n"
     "           --all はすべてを送り直します。--quiet は成功したとき何も表示しません。\n"
     "           ウィンドウのタイトル、日記、ピヨの言葉、パスワードは送りません。\n"
     "           kalvo の記録中でも実行できます。\n"
     "report     全マシンの合計を report と同じ形で表示します。--by でマシン、ユーザー、\n"
     "           単位ごとに分けます。読み出しはロール kalvora_reader で行います。\n"
     "graph      全マシンの合計を graph と同じ絵で PNG に書き出します。\n"
     "\n"
     "例:\n"
     "  kalvoctl fleet init 'host=db.example dbname=kalvora user=admin'\n"
     "  kalvoctl fleet connect postgresql://pc01@db.example/kalvora --name pc01\n"
     "  kalvoctl fleet push\n"
     "  kalvoctl fleet report month --month 2024-06 --by machine --format csv\n"},
    {"recompute", "使い方: kalvoctl [--home DIR] recompute [--trial]\n"
                  "\n"
                  "ログオン中のユーザーの個人記録ファイルの時間別の記録から、各日の合計と\n"
                  "システムの記録 (総合使用秒数、起動回数、正常終了回数) を計算し直し、誤差を\n"
                  "4 行で表示します。--trial は誤差を表示するだけで何も変更しません。\n"
                  "kalvo の記録中は --trial 以外は実行できません。\n"
                  "\n"
                  "例:\n"
                  "  kalvoctl recompute --trial\n"},
};

} // namespace

namespace kalvora::ctl {

int Failure(Context& ctx, const std::string& message)
{
    ctx.err << "kalvoctl: " << message << "\n";
    return 1;
}

int UsageError(Context& ctx, const std::string& message)
{
    Failure(ctx, message);
    return 2;
}

std::string InProgramFolder(const Context& ctx, const std::string& file)
{
    return file.starts_with('/') ? file : ctx.home + file;
}

} // namespace kalvora::ctl

int main(int argc, char** argv)
{
    using namespace kalvora::ctl;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::optional<std::string> home;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        if (args[i] == "--home" || args[i].starts_with("--home=")) {
            if (args[i] == "--home")
                home = i + 1 < args.size() ? args[++i] : std::string();
            else
                home = args[i].substr(7);
            // An empty folder would silently be the default one, the wrong folder to change.
            if (home->empty()) {
                std::cerr << "kalvoctl: --home の後にプログラムフォルダ DIR を指定してください"
                             " (使い方: kalvoctl [--home DIR] COMMAND [ARGS])\n";
                return 2;
            }
        } else if (args[i] == "--help" || args[i] == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (args[i] == "--version" || args[i] == "-V") {
            std::cout << "kalvoctl (" << kalvora::kProgramTitle << ") " << kalvora::kProgramVersion
                      << "\n";
            return 0;
        } else {
            break;
        }
    }
    if (i >= args.size()) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string folder =
        home ? kalvora::CanonicalFolder(*home) : kalvora::ResolveProgramFolder();
    const char* variable = std::getenv("KALVORA_HOME");
    const bool homeGiven = home || (variable != nullptr && *variable != '\0');

    const std::map<std::string, int (*)(Context&)> commands = {
        {"records", RunRecords},
        {"users", RunUsers},
        {"groups", RunGroups},
        {"entries", RunEntries},
        {"reg", RunReg},
        {"format", RunFormat},
        {"dde", RunDde},
        {"autostart", RunAutostart},
        {"report", RunReport},
        {"graph", RunGraph},
        {"check", RunCheck},
        {"reorg", RunReorg},
        {"recompute", RunRecompute},
        {"stop", RunStop},
        {"backup", RunBackup},
        {"restore", RunRestore},
        {"fleet", RunFleet},
    };
    const auto command = commands.find(args[i]);
    Context ctx{
        folder,
        std::vector<std::string>(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end()),
        std::cout, std::cerr, homeGiven};
    if (command == commands.end())
        return UsageError(ctx, "不明なコマンドです: " + args[i] +
                                   " (kalvoctl --help で一覧を表示します)");
    if (!ctx.args.empty() && (ctx.args[0] == "--help" || ctx.args[0] == "-h")) {
        const auto help = kCommandHelp.find(args[i]);
        std::cout << (help != kCommandHelp.end() ? help->second : kUsage);
        return 0;
    }
    return command->second(ctx);
}
