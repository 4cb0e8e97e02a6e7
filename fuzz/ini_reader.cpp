// INI files of arbitrary bytes, and writes of arbitrary names and values into them.
// Input: file bytes, NUL, section, NUL, key, NUL, value.
#include "FuzzSupport.h"

#include "base/Cp932.h"
#include "storage/IniFile.h"

#include <string>
#include <utility>
#include <vector>

using namespace kalvora;
using namespace kalvora::fuzz;

namespace {

constexpr const char* kPath = "/fuzz/Public.ini";

// Every read kind of one key; the results, so a later read can be compared with them.
struct Reads {
    Result<std::int32_t> number;
    Result<std::string> text;
    Result<bool> flag;
    friend bool operator==(const Reads& a, const Reads& b)
    {
        auto same = [](const auto& x, const auto& y) {
            return x.has_value() == y.has_value() && (!x || *x == *y) &&
                   (x || x.error().code == y.error().code);
        };
        return same(a.number, b.number) && same(a.text, b.text) && same(a.flag, b.flag);
    }
};

Reads ReadAll(const IniDocument& doc, std::string_view section, std::string_view key)
{
    return {doc.ReadInt(section, key, -7), doc.ReadText(section, key, "none"),
            doc.ReadBool(section, key, std::nullopt)};
}

// The section and key names the file itself holds, as UTF-8 where they convert.
std::vector<std::pair<std::string, std::string>> NamesIn(std::string_view bytes)
{
    std::vector<std::pair<std::string, std::string>> names;
    std::string section;
    while (!bytes.empty() && names.size() < 16) {
        const auto end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        if (line.starts_with('[') && line.find(']') != std::string_view::npos) {
            section = FromCp932(line.substr(1, line.find(']') - 1)).value_or("");
        } else if (const auto equals = line.find('='); equals != std::string_view::npos) {
            if (auto key = FromCp932(line.substr(0, equals)))
                names.emplace_back(section, *key);
        }
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view rest = Bytes(data, size);
    const std::string_view file = NextField(rest);
    const std::string section(NextField(rest));
    const std::string key(NextField(rest));
    const std::string value(rest);

    MemoryFiles fs;
    fs.files[kPath] = std::string(file);
    auto doc = IniDocument::Load(fs, kPath);
    KALVORA_REQUIRE(doc.has_value());
    // Every line a write does not touch goes back byte for byte.
    KALVORA_REQUIRE(doc->Bytes() == file);

    auto names = NamesIn(file);
    names.emplace_back(section, key);
    std::vector<Reads> before;
    for (const auto& [s, k] : names)
        before.push_back(ReadAll(*doc, s, k));

    // Single accesses read what the document reads.
    KALVORA_REQUIRE(ReadAll(*doc, section, key) ==
                    (Reads{ReadIniInt(fs, kPath, section, key, -7),
                           ReadIniText(fs, kPath, section, key, "none"),
                           ReadIniBool(fs, kPath, section, key, std::nullopt)}));

    if (!doc->WriteText(section, key, value)) {
        KALVORA_REQUIRE(doc->Bytes() == file); // a refused write leaves the document as it was
        return 0;
    }
    // A written value reads back as code page 932 holds it, unless it is longer than a read.
    const auto encoded = ToCp932(value);
    KALVORA_REQUIRE(encoded.has_value());
    if (encoded->size() <= kIniTextLimit) {
        const auto read = doc->ReadText(section, key);
        KALVORA_REQUIRE(read && *read == FromCp932(*encoded).value_or(value));
    }
    // ... also from the saved file, and no other key changed.
    KALVORA_REQUIRE(doc->Save().has_value());
    auto reloaded = IniDocument::Load(fs, kPath);
    KALVORA_REQUIRE(reloaded && reloaded->Bytes() == doc->Bytes());
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        const auto& [s, k] = names[i];
        const Reads now = ReadAll(*reloaded, s, k);
        if (!(now ==
              ReadAll(*reloaded, section, key))) // not the written key under another spelling
            KALVORA_REQUIRE(now == before[i]);
    }
    return 0;
}
