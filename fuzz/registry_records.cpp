// Settings sections of arbitrary keys and texts, read with and without badValues.
// Input: lines "key=text"; the first byte picks which record the section holds.
#include "FuzzSupport.h"

#include "storage/Locations.h"
#include "storage/RegistryRecords.h"
#include "storage/SqliteSettingsStore.h"

#include <memory>

using namespace kalvora;
using namespace kalvora::fuzz;

namespace {

SqliteSettingsStore& Store()
{
    static std::unique_ptr<SqliteSettingsStore> store = [] {
        auto opened = SqliteSettingsStore::Open(":memory:");
        KALVORA_REQUIRE(opened.has_value());
        return std::move(*opened);
    }();
    return *store;
}

SettingValues Pairs(std::string_view text)
{
    SettingValues pairs;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const auto equals = line.find('=');
        if (equals != std::string_view::npos)
            pairs.emplace_back(std::string(line.substr(0, equals)),
                               std::string(line.substr(equals + 1)));
    }
    return pairs;
}

// With badValues the read never fails; without, it fails exactly when a text was bad. What
// was read is written and read back the same.
template <typename Read, typename Write> void Check(Read read, Write write)
{
    std::vector<Error> bad;
    const auto lenient = read(&bad);
    KALVORA_REQUIRE(lenient.has_value());
    const auto strict = read(nullptr);
    KALVORA_REQUIRE(strict.has_value() == bad.empty());
    if (strict)
        KALVORA_REQUIRE(*strict == *lenient);
    KALVORA_REQUIRE(write(*lenient).has_value());
    std::vector<Error> none;
    const auto again = read(&none);
    KALVORA_REQUIRE(again && none.empty() && *again == *lenient);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input = Bytes(data, size);
    const unsigned kind = input.empty() ? 0U : static_cast<unsigned char>(input.front()) % 3U;
    if (!input.empty())
        input.remove_prefix(1);

    SqliteSettingsStore& store = Store();
    KALVORA_REQUIRE(store.DeleteValues().has_value());
    UserRecord user;
    user.Name = "taro";
    user.AccessMode = 2;
    user.GroupName = "Team";
    const Locations locations("/fuzz/", user);
    RegistryRecords registry(store, locations);

    const SettingValues pairs = Pairs(input);
    switch (kind) {
    case 0:
        KALVORA_REQUIRE(store.SaveValues("PublicSystem", pairs).has_value());
        Check([&](std::vector<Error>* bad) { return registry.ReadPublicSystem(bad); },
              [&](const PublicSystemRecord& r) { return registry.WritePublicSystem(r); });
        break;
    case 1:
        KALVORA_REQUIRE(store.SaveValues("Personal\\taro\\System", pairs).has_value());
        Check([&](std::vector<Error>* bad) { return registry.ReadSystem(std::nullopt, bad); },
              [&](const SystemRecord& r) { return registry.WriteSystem(r); });
        break;
    default:
        KALVORA_REQUIRE(store.SaveValues("Group\\Team\\System", pairs).has_value());
        Check(
            [&](std::vector<Error>* bad) {
                return registry.ReadUnitSystem(std::nullopt, MeasureKind::CurrentUnit, bad);
            },
            [&](const GroupSystemRecord& r) { return registry.WriteUnitSystem(r); });
        break;
    }
    return 0;
}
