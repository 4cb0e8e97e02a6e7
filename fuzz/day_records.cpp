// A record file of arbitrary bytes: the codec and every read and save over it.
#include "FuzzSupport.h"
#include "runtime/NullUi.h"
#include "runtime/RecordFailureReport.h"

#include "platform/Clock.h"
#include "platform/UserName.h"
#include "storage/DayRecordCodec.h"
#include "storage/ErrorLog.h"
#include "storage/Locations.h"
#include "storage/RecordFile.h"

using namespace kalvora;
using namespace kalvora::fuzz;

namespace {

constexpr const char* kPath = "/fuzz/Personal/taro/Kalvo.KVD";

std::int32_t FirstOfDate(std::string_view file, const ClockMark& date)
{
    for (std::size_t at = 0; at + kDayRecordSize <= file.size(); at += kDayRecordSize) {
        if (SameDate(UnpackDayDate(file.substr(at, kDayRecordSize)), date))
            return static_cast<std::int32_t>(at / kDayRecordSize + 1);
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = Bytes(data, size);

    // One record: packing what was unpacked gives the bytes back, missing ones as zeros.
    std::string first(input.substr(0, kDayRecordSize));
    first.resize(kDayRecordSize, '\0');
    const DayRecord one = UnpackDayRecord(input);
    KALVORA_REQUIRE(PackDayRecord(one) == first);
    KALVORA_REQUIRE(UnpackDayDate(input) == one.Date);

    // The whole input as a record file.
    MemoryFiles fs;
    fs.files[kPath] = std::string(input);
    UserRecord user;
    user.Name = "taro";
    const Locations locations("/fuzz/", user);
    NullUi ui;
    ErrorLog log(fs, locations, SystemClock(), SystemUserName());
    const SystemRecord system;
    RecordFailureReport report(log, ui, system);
    RecordFile records(fs, locations, report);

    const auto whole = static_cast<std::int32_t>(size / kDayRecordSize);
    const auto count = records.CountRecords(MeasureKind::Personal);
    KALVORA_REQUIRE(count && *count == whole);
    const auto all = records.ReadAllRecords(MeasureKind::Personal);
    KALVORA_REQUIRE(all && all->size() == static_cast<std::size_t>(whole));
    for (std::size_t i = 0; i < all->size(); ++i)
        KALVORA_REQUIRE((*all)[i] == UnpackDayRecord(input.substr(i * kDayRecordSize)));
    // Past the end: zeros, the bytes of a partial tail where there is one.
    const std::size_t tail = static_cast<std::size_t>(whole) * kDayRecordSize;
    KALVORA_REQUIRE(records.ReadRecord(whole + 1, MeasureKind::Personal) ==
                    UnpackDayRecord(input.substr(tail)));
    KALVORA_REQUIRE(records.ReadRecord(whole + 2, MeasureKind::Personal) == DayRecord{});

    // Saving a record of a date in the file overwrites the first of that date and nothing else
    // but a partial tail, which the save mends away.
    if (whole > 0) {
        const std::size_t pick =
            static_cast<std::size_t>(input[0]) % static_cast<std::size_t>(whole);
        DayRecord changed = (*all)[pick];
        const std::int32_t number = FirstOfDate(input, changed.Date);
        KALVORA_REQUIRE(number >= 1 && static_cast<std::size_t>(number) <= pick + 1);
        KALVORA_REQUIRE(records.FindRecord(changed.Date, MeasureKind::Personal) == number);
        changed.Time ^= 0x5A5A;
        changed.Hour[pick % 24] = static_cast<std::int16_t>(changed.Hour[pick % 24] + 1);
        for (int round = 0; round < 2; ++round) { // the second save goes through the memo
            KALVORA_REQUIRE(records.SaveDayRecord(changed, MeasureKind::Personal) == number);
            std::string expected(input.substr(0, tail));
            expected.replace(static_cast<std::size_t>(number - 1) * kDayRecordSize, kDayRecordSize,
                             PackDayRecord(changed));
            KALVORA_REQUIRE(fs.files[kPath] == expected);
            changed.Times = static_cast<std::int16_t>(changed.Times + 1);
        }
    }

    // A date the file does not hold is appended over a partial tail.
    DayRecord fresh;
    fresh.Date = {one.Date.Year ^ 0x40000000, 1, 1, 0, 0, 0};
    fresh.Time = 7;
    const std::string before = fs.files[kPath];
    const std::int32_t expected = FirstOfDate(before, fresh.Date);
    const std::int32_t saved = records.SaveDayRecord(fresh, MeasureKind::Personal);
    if (expected != 0) {
        KALVORA_REQUIRE(saved == expected);
    } else {
        KALVORA_REQUIRE(saved == whole + 1);
        const std::string& after = fs.files[kPath];
        KALVORA_REQUIRE(after.size() == static_cast<std::size_t>(whole + 1) * kDayRecordSize);
        KALVORA_REQUIRE(after.compare(0, static_cast<std::size_t>(whole) * kDayRecordSize, before,
                                      0, static_cast<std::size_t>(whole) * kDayRecordSize) == 0);
        KALVORA_REQUIRE(UnpackDayRecord(std::string_view(after).substr(after.size() -
                                                                       kDayRecordSize)) == fresh);
    }
    KALVORA_REQUIRE(ui.boxes == 0);
    return 0;
}
