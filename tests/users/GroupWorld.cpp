#include "GroupWorld.h"

#include "storage/RegistryRecords.h"
#include "storage/UserFiles.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kalvora::test {

GroupWorld::GroupWorld()
    : services{world.rec().users,     world.rec().registry, *world.store,
               world.rec().locations, world.files,          world.ui,
               world.rec().log}
{
    world.rec().locations.MakeFolders(world.files);
}

void GroupWorld::AddUser(const std::string& name, int days, int firstDay)
{
    UserRecord user;
    user.Name = name;
    ASSERT_TRUE(services.users.SaveUser(user));
    std::filesystem::create_directories(world.home / ("Personal/" + name));
    std::vector<DayRecord> records;
    SystemRecord totals;
    for (int i = firstDay; i < firstDay + days; ++i) {
        DayRecord day;
        day.Date = {2024 + i / 360, 1 + (i / 30) % 12, 1 + i % 30, 8, 0, 0};
        day.Times = 1;
        day.Hour[static_cast<std::size_t>(i % 24)] = static_cast<std::int16_t>(i % 3000 + 1);
        day.Time = day.Hour[static_cast<std::size_t>(i % 24)];
        records.push_back(day);
        totals.Time += day.Time;
        ++totals.StartingTimes;
    }
    totals.EndingTimes = static_cast<std::int16_t>(totals.StartingTimes - 1);
    totals.Last = {2025, 1, 1, 0, 0, 0};
    ASSERT_TRUE(services.registry.WriteSystem(totals, name));
    ASSERT_TRUE(StoreRecords(world.files, PersonalFile(name), records));
}

std::string GroupWorld::PersonalFile(const std::string& name) const
{
    return world.home / ("Personal/" + name + "/Kalvo.KVD");
}

std::string GroupWorld::GroupFile(const std::string& group) const
{
    return world.home / ("Group/" + group + "/Kalvo.KVD");
}

std::vector<DayRecord> GroupWorld::Records(const std::string& path)
{
    auto records = LoadRecords(world.files, path);
    EXPECT_TRUE(records) << records.error();
    return records ? *records : std::vector<DayRecord>{};
}

UserRecord GroupWorld::User(const std::string& name)
{
    auto user = services.users.GetUser(name);
    EXPECT_TRUE(user);
    return user ? *user : UserRecord{};
}

GroupSystemRecord GroupWorld::Unit(const std::string& group)
{
    auto unit = services.registry.ReadUnitSystem(group, MeasureKind::Group);
    EXPECT_TRUE(unit);
    return unit ? *unit : GroupSystemRecord{};
}

SystemRecord GroupWorld::Totals(const std::string& name)
{
    auto totals = services.registry.ReadSystem(name);
    EXPECT_TRUE(totals);
    return totals ? *totals : SystemRecord{};
}

std::map<std::string, std::string> GroupWorld::Snapshot(const std::vector<std::string>& sections)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> items;
    for (auto it = fs::recursive_directory_iterator(world.home.Path());
         it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), world.home.Path()).string();
        if (name.starts_with("Registry.db") || name == "LogFile.log")
            continue;
        if (it->is_symlink())
            items[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            items[name] = "<folder>";
        else
            items[name] = ReadBytes(it->path().string());
    }
    for (const std::string& section : sections) {
        auto values = services.store.GetAllValues(section);
        std::string text = "<section>";
        if (values && *values)
            for (const auto& [key, value] : **values)
                text += key + "=" + value + ";";
        else if (values)
            text = "<none>";
        items["[" + section + "]"] = text;
    }
    return items;
}

} // namespace kalvora::test
