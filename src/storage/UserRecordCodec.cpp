#include "storage/UserRecordCodec.h"

#include "base/PasswordDigest.h"
#include "storage/CodeText.h"

#include <cerrno>
#include <initializer_list>
#include <vector>

namespace kalvora {
namespace {

constexpr std::int16_t kTrue = -1;

class ByteWriter {
public:
    explicit ByteWriter(std::size_t length) { m_bytes.reserve(length); }

    void Byte(std::uint8_t value) { m_bytes.push_back(static_cast<char>(value)); }
    void Int16(std::int16_t value)
    {
        const auto bits = static_cast<std::uint16_t>(value);
        Byte(static_cast<std::uint8_t>(bits & 0xFF));
        Byte(static_cast<std::uint8_t>(bits >> 8));
    }
    void Int32(std::int32_t value)
    {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            Byte(static_cast<std::uint8_t>((bits >> shift) & 0xFF));
    }
    void Bool(bool value) { Int16(value ? kTrue : 0); }
    void Codes(const std::vector<std::int16_t>& codes)
    {
        for (const std::int16_t code : codes)
            Int16(code);
    }
    std::string Take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : m_bytes(bytes) {}

    std::uint8_t Byte() { return static_cast<std::uint8_t>(m_bytes[m_at++]); }
    std::int16_t Int16()
    {
        const auto low = static_cast<std::uint16_t>(Byte());
        const auto high = static_cast<std::uint16_t>(Byte());
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
    }
    std::int32_t Int32()
    {
        std::uint32_t bits = 0;
        for (int shift = 0; shift < 32; shift += 8)
            bits |= static_cast<std::uint32_t>(Byte()) << shift;
        return static_cast<std::int32_t>(bits);
    }
    bool Bool() { return Int16() != 0; }
    Result<std::string> Text(std::size_t slots, const char* field)
    {
        std::vector<std::int16_t> codes(slots);
        for (auto& code : codes)
            code = Int16();
        auto text = CodesToText(codes);
        if (!text)
            return Fail(text.error().code, std::string(field) + ": " + text.error().description);
        return text;
    }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

Result<std::vector<std::int16_t>> FieldCodes(std::string_view text, std::size_t slots,
                                             const char* field)
{
    auto codes = TextToCodes(text, slots);
    if (!codes)
        return Fail(codes.error().code, std::string(field) + ": " + codes.error().description);
    return codes;
}

// A clear password read from an older file is written back as its digest.
std::int32_t StoredPassword(std::int32_t value, PasswordKind kind)
{
    return IsClearPassword(value) ? DigestPassword(value, kind) : value;
}

Status CheckLength(std::string_view bytes, std::size_t length)
{
    if (bytes.size() != length)
        return Fail(EINVAL, "レコードの長さが " + std::to_string(bytes.size()) + " バイトです (" +
                                std::to_string(length) + " バイトのはずです)。");
    return {};
}

} // namespace

Result<std::string> EncodeUser(const UserRecord& record)
{
    auto name = FieldCodes(record.Name, kNameSlots, "Name");
    if (!name)
        return std::unexpected(name.error());
    auto group = FieldCodes(record.GroupName, kNameSlots, "GroupName");
    if (!group)
        return std::unexpected(group.error());
    ByteWriter w(kUserRecordLength);
    w.Codes(*name);
    w.Byte(record.AccessMode);
    w.Codes(*group);
    w.Bool(record.UsePassWord);
    w.Int32(StoredPassword(record.PassWord, PasswordKind::User));
    for (const bool flag :
         {record.CheckSysEdit, record.CheckUserEdit, record.CheckMaintenance, record.CheckSetup,
          record.CheckSystem, record.CheckGraph, record.CheckDiary, record.CheckTimer})
        w.Bool(flag);
    return w.Take();
}

namespace {

// The 2.00 and the 2.10 record begin alike; they differ in the length and the access flags.
Result<UserRecord> DecodeUserWithFlags(std::string_view bytes, std::size_t length,
                                       std::initializer_list<bool UserRecord::*> flags)
{
    if (auto ok = CheckLength(bytes, length); !ok)
        return std::unexpected(ok.error());
    ByteReader r(bytes);
    UserRecord record;
    auto name = r.Text(kNameSlots, "Name");
    if (!name)
        return std::unexpected(name.error());
    record.Name = std::move(*name);
    record.AccessMode = r.Byte();
    auto group = r.Text(kNameSlots, "GroupName");
    if (!group)
        return std::unexpected(group.error());
    record.GroupName = std::move(*group);
    record.UsePassWord = r.Bool();
    record.PassWord = r.Int32();
    for (bool UserRecord::*flag : flags)
        record.*flag = r.Bool();
    return record;
}

} // namespace

Result<UserRecord> DecodeUser(std::string_view bytes)
{
    return DecodeUserWithFlags(bytes, kUserRecordLength,
                               {&UserRecord::CheckSysEdit, &UserRecord::CheckUserEdit,
                                &UserRecord::CheckMaintenance, &UserRecord::CheckSetup,
                                &UserRecord::CheckSystem, &UserRecord::CheckGraph,
                                &UserRecord::CheckDiary, &UserRecord::CheckTimer});
}

Result<UserRecord> DecodeOldUser(std::string_view bytes)
{
    return DecodeUserWithFlags(bytes, kOldUserRecordLength,
                               {&UserRecord::CheckSystem, &UserRecord::CheckGraph,
                                &UserRecord::CheckDiary, &UserRecord::CheckSetup,
                                &UserRecord::CheckSysEdit, &UserRecord::CheckTimer});
}

Result<std::string> EncodeGroup(const GroupRecord& record)
{
    auto name = FieldCodes(record.GroupName, kNameSlots, "GroupName");
    if (!name)
        return std::unexpected(name.error());
    auto manager = FieldCodes(record.Manager, kNameSlots, "Manager");
    if (!manager)
        return std::unexpected(manager.error());
    auto message = FieldCodes(record.Message, kMessageSlots, "Message");
    if (!message)
        return std::unexpected(message.error());
    ByteWriter w(kGroupRecordLength);
    w.Codes(*name);
    w.Bool(record.HasManager);
    w.Codes(*manager);
    w.Bool(record.UseEntryPassWord);
    w.Int32(StoredPassword(record.EntryPassWord, PasswordKind::Group));
    w.Bool(record.AutoDelete);
    w.Codes(*message);
    return w.Take();
}

Result<GroupRecord> DecodeGroup(std::string_view bytes)
{
    if (auto ok = CheckLength(bytes, kGroupRecordLength); !ok)
        return std::unexpected(ok.error());
    ByteReader r(bytes);
    GroupRecord record;
    auto name = r.Text(kNameSlots, "GroupName");
    if (!name)
        return std::unexpected(name.error());
    record.GroupName = std::move(*name);
    record.HasManager = r.Bool();
    auto manager = r.Text(kNameSlots, "Manager");
    if (!manager)
        return std::unexpected(manager.error());
    record.Manager = std::move(*manager);
    record.UseEntryPassWord = r.Bool();
    record.EntryPassWord = r.Int32();
    record.AutoDelete = r.Bool();
    auto message = r.Text(kMessageSlots, "Message");
    if (!message)
        return std::unexpected(message.error());
    record.Message = std::move(*message);
    return record;
}

Result<std::string> EncodeEntry(std::string_view name)
{
    auto codes = FieldCodes(name, kNameSlots, "EntryName");
    if (!codes)
        return std::unexpected(codes.error());
    ByteWriter w(kEntryRecordLength);
    w.Codes(*codes);
    return w.Take();
}

Result<std::string> DecodeEntry(std::string_view bytes)
{
    if (auto ok = CheckLength(bytes, kEntryRecordLength); !ok)
        return std::unexpected(ok.error());
    ByteReader r(bytes);
    return r.Text(kNameSlots, "EntryName");
}

Result<std::string> DecodeUserName(std::string_view bytes)
{
    if (auto ok = CheckLength(bytes, kUserRecordLength); !ok)
        return std::unexpected(ok.error());
    return ByteReader(bytes).Text(kNameSlots, "Name");
}

Result<std::string> DecodeGroupName(std::string_view bytes)
{
    if (auto ok = CheckLength(bytes, kGroupRecordLength); !ok)
        return std::unexpected(ok.error());
    return ByteReader(bytes).Text(kNameSlots, "GroupName");
}

Error RecordError(std::string_view file, std::int64_t record, const Error& cause)
{
    return Error{cause.code, std::string(file) + " のレコード " + std::to_string(record) + " の " +
                                 cause.description};
}

} // namespace kalvora
