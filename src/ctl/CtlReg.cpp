#include "base/Utf8Text.h"
#include "ctl/Commands.h"
#include "ctl/CtlStore.h"
#include "storage/SqliteSettingsStore.h"

#include <optional>
#include <string_view>

namespace kalvora::ctl {
namespace {

constexpr const char* kUsage =
    "使い方: kalvoctl reg list SECTION [--format text|tsv|json] | get SECTION KEY | "
    "set SECTION KEY VALUE | delete SECTION [KEY]";

constexpr char kHex[] = "0123456789ABCDEF";

// Calls `each` with every character of `text` and whether it is a stray byte, one that is not
// part of well-formed UTF-8.
template <typename Each> void ForEachChar(std::string_view text, Each each)
{
    while (!text.empty()) {
        const auto [first, rest] = SplitChars(text, 1);
        each(first, first.size() == 1 && static_cast<unsigned char>(first[0]) >= 0x80);
        text = rest;
    }
}

// One line per key that a script can split at the tab and undo exactly: \ tab CR LF are
// escaped, and a stray byte becomes \xHH, so the output is always UTF-8.
std::string TsvField(std::string_view text)
{
    std::string field;
    field.reserve(text.size());
    ForEachChar(text, [&](std::string_view c, bool stray) {
        if (stray) {
            const auto byte = static_cast<unsigned char>(c[0]);
            field += "\\x";
            field += kHex[byte >> 4];
            field += kHex[byte & 0xF];
        } else if (c == "\\") {
            field += "\\\\";
        } else if (c == "\t") {
            field += "\\t";
        } else if (c == "\r") {
            field += "\\r";
        } else if (c == "\n") {
            field += "\\n";
        } else {
            field += c;
        }
    });
    return field;
}

// A JSON string; JSON cannot carry a stray byte, which becomes U+FFFD.
std::string JsonString(std::string_view text)
{
    std::string json = "\"";
    ForEachChar(text, [&](std::string_view c, bool stray) {
        const auto byte = static_cast<unsigned char>(c[0]);
        if (stray) {
            json += "\xEF\xBF\xBD";
        } else if (c == "\"" || c == "\\") {
            json += '\\';
            json += c;
        } else if (c == "\n") {
            json += "\\n";
        } else if (c == "\r") {
            json += "\\r";
        } else if (c == "\t") {
            json += "\\t";
        } else if (c.size() == 1 && byte < 0x20) {
            json += "\\u00";
            json += kHex[byte >> 4];
            json += kHex[byte & 0xF];
        } else {
            json += c;
        }
    });
    return json + "\"";
}

bool HasControl(std::string_view name)
{
    bool found = false;
    ForEachChar(name, [&](std::string_view c, bool) {
        const auto first = static_cast<unsigned char>(c[0]);
        // C0, DEL, and C1 (U+0080 to U+009F, encoded as C2 80 to C2 9F)
        if ((c.size() == 1 && (first < 0x20 || first == 0x7F)) ||
            (c.size() == 2 && first == 0xC2 && static_cast<unsigned char>(c[1]) <= 0x9F))
            found = true;
    });
    return found;
}

// Why a section or key name cannot be stored or looked up, if it cannot. The name is shown
// escaped, so the message itself is clean text.
std::optional<std::string> BadName(std::string_view name, bool section)
{
    const std::string what = section ? "セクション名" : "キー名";
    if (section && name.empty())
        return "セクション名が空です";
    if (!IsUtf8(name))
        return what + "が UTF-8 として正しくありません: " + TsvField(name);
    if (HasControl(name))
        return what + "に制御文字は使えません: " + TsvField(name);
    // "\" separates levels; an empty level names no section the program writes.
    if (section && (name.front() == '\\' || name.back() == '\\' ||
                    name.find("\\\\") != std::string_view::npos))
        return "セクション名の各階層 (\\ の前後) には名前が要ります: " + std::string(name);
    return std::nullopt;
}

int List(Context& ctx, SqliteSettingsStore& store, const std::string& section,
         const std::string& format)
{
    auto values = store.GetAllValues(section);
    if (!values)
        return Failure(ctx, values.error().description);
    if (!*values)
        return Failure(ctx, "セクションがありません: " + section);
    if (format == "json") {
        ctx.out << "{\"section\":" << JsonString(section) << ",\"values\":[";
        bool first = true;
        for (const auto& [key, value] : **values) {
            ctx.out << (first ? "" : ",") << "{\"key\":" << JsonString(key)
                    << ",\"value\":" << JsonString(value) << "}";
            first = false;
        }
        ctx.out << "]}\n";
        return 0;
    }
    for (const auto& [key, value] : **values) {
        if (format == "tsv")
            ctx.out << TsvField(key) << '\t' << TsvField(value) << '\n';
        else
            ctx.out << key << '=' << value << '\n';
    }
    return 0;
}

int Get(Context& ctx, SqliteSettingsStore& store, const std::string& section,
        const std::string& key)
{
    auto value = store.FindValue(section, key);
    if (!value)
        return Failure(ctx, value.error().description);
    if (!*value)
        return Failure(ctx, "キーがありません: [" + section + "] " + key);
    ctx.out << **value << '\n';
    return 0;
}

int Delete(Context& ctx, SqliteSettingsStore& store, const std::string& section,
           const std::optional<std::string>& key)
{
    // Say so when there is nothing to delete, rather than succeed silently on a typing error.
    if (key) {
        auto value = store.FindValue(section, *key);
        if (!value)
            return Failure(ctx, value.error().description);
        if (!*value)
            return Failure(ctx, "キーがありません: [" + section + "] " + *key);
    } else {
        auto values = store.GetAllValues(section);
        if (!values)
            return Failure(ctx, values.error().description);
        if (!*values)
            return Failure(ctx, "セクションがありません: " + section);
    }
    if (auto deleted = store.DeleteValues(section, key); !deleted)
        return Failure(ctx, deleted.error().description);
    return 0;
}

// Takes "--format F" or "--format=F" out of the arguments; an error text when it is wrong.
std::optional<std::string> TakeFormat(std::vector<std::string>& args, std::string& format)
{
    bool seen = false;
    for (std::size_t i = 0; i < args.size();) {
        std::optional<std::string> value;
        std::size_t taken = 1;
        if (args[i] == "--format") {
            if (i + 1 >= args.size())
                return "--format の後に text, tsv か json を指定してください";
            value = args[i + 1];
            taken = 2;
        } else if (args[i].starts_with("--format=")) {
            value = args[i].substr(9);
        }
        if (!value) {
            ++i;
            continue;
        }
        if (seen)
            return "--format が二度指定されています";
        if (*value != "text" && *value != "tsv" && *value != "json")
            return "--format は text, tsv か json です: " + *value;
        seen = true;
        format = *value;
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i + taken));
    }
    return std::nullopt;
}

} // namespace

int RunReg(Context& ctx)
{
    std::vector<std::string> a = ctx.args;
    const std::string verb = a.empty() ? std::string() : a[0];
    std::string format = "text";
    if (verb == "list")
        if (auto wrong = TakeFormat(a, format))
            return UsageError(ctx, *wrong + " (" + kUsage + ")");
    const std::size_t n = a.size();
    const bool valid = (verb == "list" && n == 2) || (verb == "get" && n == 3) ||
                       (verb == "set" && n == 4) || (verb == "delete" && (n == 2 || n == 3));
    if (!valid)
        return UsageError(ctx, kUsage);
    if (auto bad = BadName(a[1], true))
        return Failure(ctx, *bad);
    if (n >= 3 && verb != "list")
        if (auto bad = BadName(a[2], false))
            return Failure(ctx, *bad);
    if (verb == "set" && !IsUtf8(a[3]))
        return Failure(ctx, "値が UTF-8 として正しくありません: " + TsvField(a[3]));

    if (verb == "list" || verb == "get") {
        auto store = OpenStoreToRead(ctx);
        if (!store)
            return Failure(ctx, store.error().description);
        return verb == "list" ? List(ctx, **store, a[1], format) : Get(ctx, **store, a[1], a[2]);
    }

    // A value set beside a running recorder would be overwritten by its next save.
    std::optional<SingleInstance> claim;
    if (auto refused = RefusedWhileRecording(ctx, claim))
        return *refused;
    auto store = OpenStoreToChange(ctx, verb == "set");
    if (!store)
        return Failure(ctx, store.error().description);
    if (verb == "set") {
        if (auto saved = (*store)->SaveValue(a[1], a[2], a[3]); !saved)
            return Failure(ctx, saved.error().description);
        return 0;
    }
    return Delete(ctx, **store, a[1], n == 3 ? std::optional<std::string>(a[2]) : std::nullopt);
}

} // namespace kalvora::ctl
