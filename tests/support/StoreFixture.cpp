#include "support/StoreFixture.h"

#include "platform/FileSystem.h"

#include <stdexcept>

namespace kalvora::test {

std::unique_ptr<SqliteSettingsStore> OpenStore(const std::string& path)
{
    auto opened = SqliteSettingsStore::Open(path);
    if (!opened)
        throw std::runtime_error(opened.error().description);
    return std::move(*opened);
}

std::vector<std::string> SettingKeys(SettingsStore& store, const std::string& section)
{
    auto values = store.GetAllValues(section);
    EXPECT_TRUE(values) << values.error().description;
    std::vector<std::string> keys;
    if (values && *values)
        for (const auto& pair : **values)
            keys.push_back(pair.first);
    return keys;
}

void SaveSetting(SettingsStore& store, const std::string& section, const std::string& key,
                 const std::string& value)
{
    auto saved = store.SaveValue(section, key, value);
    ASSERT_TRUE(saved) << saved.error().description;
}

UserFilesFixture::UserFilesFixture()
    : locations(home.Path(), currentUser), files(PosixFiles(), locations)
{
}

} // namespace kalvora::test
