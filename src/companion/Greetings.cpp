#include "companion/Greetings.h"

#include "companion/ListItems.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <random>

namespace kalvora {
namespace {

constexpr std::string_view kCongratulation = "　おめでとうございます！！";

constexpr std::string_view kSpring = "春";
constexpr std::string_view kSummer = "夏";
constexpr std::string_view kAutumn = "秋";
constexpr std::string_view kWinter = "冬";

constexpr std::string_view kProphecyHead = "予言::";
constexpr std::array<std::string_view, 4> kProphecyLists = {
    "今日中に,明日は,今年、,来年こそ,春に,夏に,秋に,冬に,暑い日に,暖かい日に,涼しい日に,寒い日に,"
    "晴れの日に,雨の日に,曇りの日に,遅く起きた朝に,良い事があった日に,", // when
    "あなたが,親類が,親戚が,友人が,赤の他人が,変な人が,大切な人が,嫌いな人が,動物が,ペットが,"
    "パソコンが,", // who
    "家で,外で,道路で,路地で,空で,永遠の時の中で,夢の中で,車の中で,寝床の中で,幸せの中で,"
    "喜びの中で,水中で,宇宙で,", // where
    "転ぶ,探し物をする,借金をする,幸せをつかむ,変装する,逃走する,脱走する,追跡する,食べる,遊ぶ,"
    "寝る,読む,書く,逆立ちする,拭く,会話する,切る,調理する,", // what
};

constexpr int kProphecyFrom = 50;

// The greetings that do not depend on the clock; the others are built in GreetingOfTheDay.
constexpr std::array<std::string_view, kProphecyFrom> kFixedGreetings = {
    "はじめまして、ピヨです。あなたのお名前はなんというのですか？",
    "これからもよろしくおねがいしますね。",
    "調子はどうですか？私はいつも元気ですよ。",
    "あなたのご趣味はなんですか？ちなみに私は映画を見るのが好きなんです。",
    "今日は晴れるといいですね。やっぱり曇りや雨より気持ちいいですもの。",
    "どんなことよりも平和が一番だとおもいません？",
    "実はお昼寝することも好きなんです。秘密ですよ。",
    "なにかしたいものがありますか？",
    "あなたはどんなフォーラムが好きですか？私は個性的なのがいいな。",
    "", // 9: by the hour
    // 10: our own wording; no names or addresses, those belong in the help document
    "作者へのご質問は、ヘルプに載っている問い合わせ先か、このソフトの課題管理のページに"
    "送ってみてくださいね。",
    "今日、何か良いことがありましたか？",
    "あなたの好きな番組はなんでしょうか？私はテレビよりも映画の方がいいですけど。",
    "私はNEC生まれですが、この機種はなんでしょうか？いいスペックだと動きやすくなるんです。",
    "宇宙に簡単に行けるようになるって素敵なことだと思います。",
    "あなたご結婚はしていますか？・・・私はいい人がいればしたいんですけど・・・・",
    "一番大切は物は何だと思いますか？私は色々あるんですけど、それでは「一番」ではないですね。",
    "", // 17: by the month
    "", // 18: by the season
    "作者はいつも寝不足ですって。困ったものです。",
    "最近私も暇になっちゃいました。一時は目が回るほど忙しかったのですけどね。",
    "一生懸命頑張っているんですけど、誤差ができたらごめんなさい。",
    "私のコントロールにバグはありませんでしょうか？",
    "９５は使いやすいと思いませんか？私は３.１に比べて随分快適になりました。",
    "一度は宝くじ当たってほしいですね。毎日祈ってみましょうか。",
    "宝くじは「夢」を買うものだと思います。わくわくしますもの。",
    "健康に気をつけて病気にならないでくださいね。",
    "睡眠はきちんと取っていますか？作者みたいになっちゃダメですよ。",
    "天気のいい日には外で動くのもいいですね。",
    "朝早く起きてみるとすがすがしい気分になれますよ。",
    "あなたは文化系ですか、運動系ですか？わたしはどっちかって言うと文系ですねぇ。",
    "", // 31: by the season
    "健康第一！　　です。体は大事にしてください。",
    "これからも宜しくお願いします。",
    "作者にメールを出してみては？話題はなんでも構いません。きっと返事をくれますよ。",
    "明日いいことがありますように・・・・",
    "バグや困ったことがあったら、作者に相談してくださいね。",
    "貴方はプログラマですか？",
    "どんな職業ですか？パイロットなんかは格好いいですね。",
    "月にいってみたいと思いませんか？一度でいいから行ってみたいですよね。",
    "宇宙人と話してみたいです。でも友好的じゃないと恐いですけどね。",
    "私の誕生日は 96年4月14日なんですよ。知ってました？",
    "作者は "
    "1999年を心待ちにしていたみたいでした。なんでもノストラなんとかの予言とかで・・・・、私にはよく"
    "分かりませんでした。",
    "お友達は何人ぐらいいらっしゃいますか？",
    "何かを完成させるのは素晴らしいことですよ。あなたも何か挑戦してくださいね、いつでもいいですから"
    "。",
    "今日という日を決めるのはあなたですよ。・・・・ってちょっとキザですね。",
    "明日は晴れるでしょうか。曇りとかだと気持ちまで暗くなってしまいます。",
    "作者はとっても疲れたみたいです。なんか私のせいみたいで・・・・、まあでも、何かを作ることは作者"
    "の趣味ですから大丈夫でしょう。",
    "クラシック、ロック、ジャズ、ポップス、種類を問わず音楽は素晴らしいですね。",
    "・・・・・・急に作者からの辞令で来れなくなってしまいました・・・・・。寂しいですけど、元気でい"
    "てください。これからは楽しい予言が始まりますので楽しみにしてくださいね。",
};

std::string Joined(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (std::string_view part : parts)
        text += part;
    return text;
}

std::string HundredHoursMessage(std::int32_t days)
{
    std::string_view comment;
    if (days <= 30)
        comment = "あなたは・・・・さらにハードですね。間違いなくヘビーユーザーですよ。健康には気を"
                  "付けてくださいね。";
    else if (days <= 39)
        comment = "あなたは作者と同じくらいですね。ちょっとやりすぎかもしれませんよ、程々にして下さ"
                  "いね。";
    else
        comment = "まあ、やりすぎよりはいいんじゃないでしょうかね。";
    return Joined(
        {kCongratulation,
         "　個人の計測時間が100時間を超えましたよ！！　作者は約１ヶ月でこうなりましたが、", comment,
         "これからもよろしくお願いします。"});
}

std::string SeasonGreeting(std::int32_t month)
{
    const std::string_view season = SeasonWord(month);
    if (season == kSpring)
        return std::string("春は出会いの季節ですね。桜も奇麗ですし、私はこの季節が好きです。");
    if (season == kSummer)
        return std::string("夏は太陽の季節ですね。海なんか最高です。");
    if (season == kAutumn)
        return std::string("秋は食べ物の季節だと思いません？・・・・でもふとることを心配するとそん"
                           "なに食べられませんけどね。");
    return std::string("冬は別れの季節です。なんとなく寂しいですね。");
}

std::string Prophecy(const UniformRandom& random)
{
    std::string text(kProphecyHead);
    for (std::string_view list : kProphecyLists)
        text += PickRandomItem(list, random);
    return text;
}

} // namespace

UniformRandom MakeUniformRandom(std::uint32_t seed)
{
    // 24 random bits scaled by 2^-24 stay below 1; a float distribution may round up to 1.0.
    return [engine = std::mt19937(seed)]() mutable {
        return static_cast<float>(engine() >> 8) * 0x1.0p-24F;
    };
}

std::int32_t NextMilestoneHours(std::int32_t hours)
{
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    if (hours > 9999)
        return hours > kMax - 1000 ? kMax : hours + 1000;
    if (hours == 9999)
        return 10000;
    if (hours >= 5000)
        return 9999;
    if (hours >= 1000)
        return 5000;
    if (hours == 999)
        return 1000;
    if (hours >= 777)
        return 999;
    if (hours >= 500)
        return 777;
    if (hours >= 100)
        return 500;
    if (hours < 50)
        return 50;
    return 100;
}

std::string MilestoneMessage(std::int32_t hours, std::int32_t days)
{
    if (hours >= 10000)
        return Joined({kCongratulation,
                       "　とうとうやりましたね！、個人の計測時間が10000時間を超えました！！"
                       "　もうここまで来れば止めません。思う存分パソコンに熱中して下さい。・"
                       "・・その時はできれば片隅に私を置いといて下さいね。"});
    if (hours == 9999)
        return std::string(
            "　あと一時間で個人の計測時間が10000時間をかぞえます。なにか凄いですね。");
    if (hours >= 5000)
        return Joined({kCongratulation, "　個人の計測時間が5000時間を超えましたよ！！　パソコンのや"
                                        "りすぎにはくれぐれも注意して下さいね。"});
    if (hours >= 1000)
        return Joined({kCongratulation,
                       "　ついに個人の計測時間が1000時間を超えました！！　こんなに使っていた"
                       "だいてピヨはとても幸せです。作者に報告すれば認定番号がもらえるかも・"
                       "・・・。これからもよろしくお願いしますね。"});
    if (hours == 999)
        return std::string("　個人の計測時間があと1時間で1000時間ですね、わくわくしませんか？");
    if (hours >= 777)
        return std::string("　あら、個人の計測時間が777時間ですね。なんとなく縁起いいですね。");
    if (hours >= 500)
        return Joined({kCongratulation, "　個人の計測時間が500時間を超えましたよ！！　これからも私"
                                        "を使ってやって下さいね、そのほうが私も嬉しいです。"});
    if (hours >= 100)
        return HundredHoursMessage(days);
    if (hours >= 50)
        return Joined({kCongratulation, "　個人の計測時間が50時間を超えたみたいですね。　パソコンの"
                                        "やりすぎには注意して下さいよ。"});
    return Joined({kCongratulation, "　個人の計測時間が", std::to_string(hours),
                   "時間を超えましたよ！！　引き続きよろしくお願いしますね。"});
}

std::string_view SeasonWord(std::int32_t month)
{
    if (month >= 3 && month <= 5)
        return kSpring;
    if (month >= 6 && month <= 8)
        return kSummer;
    if (month >= 9 && month <= 11)
        return kAutumn;
    return kWinter;
}

std::string GreetingOfTheDay(std::int32_t index, const ClockMark& now, const UniformRandom& random)
{
    if (index < 0)
        return {};
    if (index >= kProphecyFrom)
        return Prophecy(random);
    switch (index) {
    case 9: return Joined({"今日はどんなことをし", now.Hour < 16 ? "ます" : "ました", "か？"});
    case 17: {
        const bool inFullSeason =
            now.Month == 1 || now.Month == 4 || now.Month == 8 || now.Month == 10;
        return std::string(inFullSeason ? "季節は盛りですね。四季というのは美しいものです。"
                                        : "季節の移り変わりは大変ですね。");
    }
    case 18:
        return Joined({"この", SeasonWord(now.Month),
                       "にまだどこにも行ってませんか？わたしは忙しくて・・・"});
    case 31: return SeasonGreeting(now.Month);
    default: return std::string(kFixedGreetings[static_cast<std::size_t>(index)]);
    }
}

std::string PickRandomItem(std::string_view list, const UniformRandom& random)
{
    const int count = CountListItems(list);
    if (count == 0)
        return {};
    // Out-of-range draws (1.0 included) are held to the first or the last item.
    const float r = random();
    int n = 1;
    if (r >= 1.0F)
        n = count;
    else if (r > 0.0F)
        n = std::min(count, static_cast<int>(std::floor(count * static_cast<double>(r))) + 1);
    for (int skipped = 1; skipped < n; ++skipped)
        list.remove_prefix(list.find(',') + 1);
    return std::string(list.substr(0, list.find(',')));
}

} // namespace kalvora
