// Users.sys, Group.sys and Entry.sys of arbitrary bytes: the codecs and the walks over them.
#include "FuzzSupport.h"

#include "base/PasswordDigest.h"
#include "storage/Locations.h"
#include "storage/UserFiles.h"
#include "storage/UserRecordCodec.h"

using namespace kalvora;
using namespace kalvora::fuzz;

namespace {

// Digesting a clear password costs milliseconds on purpose; a value that is already no clear
// number is written as it stands, which keeps the fuzzer fast and the round trip exact.
std::int32_t NotClear(std::int32_t password)
{
    return IsClearPassword(password) ? -2 : password;
}

void CheckUser(std::string_view bytes)
{
    const auto user = DecodeUser(bytes);
    const auto name = DecodeUserName(bytes);
    if (bytes.size() != kUserRecordLength) {
        KALVORA_REQUIRE(!user && !name);
        return;
    }
    KALVORA_REQUIRE(bool(name) || !user); // a readable record has a readable name
    if (!user)
        return;
    KALVORA_REQUIRE(*name == user->Name);
    UserRecord record = *user;
    record.PassWord = NotClear(record.PassWord);
    // What was read can be written back, and reads back the same.
    const auto encoded = EncodeUser(record);
    KALVORA_REQUIRE(encoded && encoded->size() == kUserRecordLength);
    const auto again = DecodeUser(*encoded);
    KALVORA_REQUIRE(again && *again == record);
}

void CheckGroup(std::string_view bytes)
{
    const auto group = DecodeGroup(bytes);
    const auto name = DecodeGroupName(bytes);
    if (bytes.size() != kGroupRecordLength) {
        KALVORA_REQUIRE(!group && !name);
        return;
    }
    KALVORA_REQUIRE(bool(name) || !group);
    if (!group)
        return;
    KALVORA_REQUIRE(*name == group->GroupName);
    GroupRecord record = *group;
    record.EntryPassWord = NotClear(record.EntryPassWord);
    const auto encoded = EncodeGroup(record);
    KALVORA_REQUIRE(encoded && encoded->size() == kGroupRecordLength);
    const auto again = DecodeGroup(*encoded);
    KALVORA_REQUIRE(again && *again == record);
}

void CheckEntry(std::string_view bytes)
{
    const auto entry = DecodeEntry(bytes);
    if (bytes.size() != kEntryRecordLength) {
        KALVORA_REQUIRE(!entry);
        return;
    }
    if (!entry)
        return;
    const auto encoded = EncodeEntry(*entry);
    KALVORA_REQUIRE(encoded && encoded->size() == kEntryRecordLength);
    const auto again = DecodeEntry(*encoded);
    KALVORA_REQUIRE(again && *again == *entry);
}

// The walks the start-up makes over planted files: they may fail, never crash.
void WalkFiles(std::string_view bytes)
{
    MemoryFiles fs;
    UserRecord current;
    current.Name = "taro";
    current.AccessMode = 2;
    current.GroupName = "Team";
    const Locations locations("/fuzz/", current);
    fs.files[locations.DataPath("Users.sys", MeasureKind::ProgramFolder)] = std::string(bytes);
    fs.files[locations.DataPath("Group.sys", MeasureKind::ProgramFolder)] = std::string(bytes);
    fs.files[locations.DataPath("Entry.sys", MeasureKind::Group)] = std::string(bytes);
    UserFiles files(fs, locations);

    const auto users = files.CountUsers();
    KALVORA_REQUIRE(users && *users == static_cast<std::int32_t>(bytes.size() / kUserRecordLength));
    (void)files.FindUser("taro");
    (void)files.GetUser(" taro ");
    if (*users > 0) {
        if (const auto last = files.ReadUser(); last && !last->Name.empty()) {
            const auto found = files.FindUser(last->Name);
            KALVORA_REQUIRE(!found || (*found >= 1 && *found <= *users));
        }
    }
    const auto groups = files.CountGroups();
    KALVORA_REQUIRE(groups &&
                    *groups == static_cast<std::int32_t>(bytes.size() / kGroupRecordLength));
    (void)files.FindGroup("Team");
    (void)files.GetGroup("Team");
    if (const auto entries = files.ReadEntries()) {
        const int taken = UserFiles::CountEntries(*entries);
        KALVORA_REQUIRE(taken >= 0 && taken <= static_cast<int>(kEntrySlots));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = Bytes(data, size);
    for (std::string_view part : {input, input.substr(0, kUserRecordLength)})
        CheckUser(part);
    for (std::string_view part : {input, input.substr(0, kGroupRecordLength)})
        CheckGroup(part);
    for (std::string_view part : {input, input.substr(0, kEntryRecordLength)})
        CheckEntry(part);
    WalkFiles(input);
    return 0;
}
