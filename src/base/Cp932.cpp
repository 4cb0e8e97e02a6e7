#include "base/Cp932.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace kalvora {
namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    Result<std::string> Convert(std::string_view input, const char* what)
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            return Fail(errno, "文字コード変換を開けません (CP932)。");
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        out.resize(input.size() * 3 + 8);
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        while (inLeft > 0) {
            if (iconv(m_cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG) {
                    const auto used = static_cast<std::size_t>(outPtr - out.data());
                    out.resize(out.size() * 2);
                    outPtr = out.data() + used;
                    outLeft = out.size() - used;
                    continue;
                }
                const auto offset = static_cast<std::size_t>(in - input.data());
                return Fail(kCodeUnencodable,
                            std::string(what) + " (位置 " + std::to_string(offset) + ")");
            }
        }
        out.resize(static_cast<std::size_t>(outPtr - out.data()));
        return out;
    }

private:
    iconv_t m_cd;
};

Converter& Encoder()
{
    thread_local Converter c("CP932", "UTF-8");
    return c;
}

Converter& Decoder()
{
    thread_local Converter c("UTF-8", "CP932");
    return c;
}

} // namespace

Result<std::string> ToCp932(std::string_view utf8)
{
    return Encoder().Convert(utf8, "コードページ 932 で表せない文字があります");
}

Result<std::string> FromCp932(std::string_view bytes)
{
    return Decoder().Convert(bytes, "コードページ 932 の文字として読めないバイトがあります");
}

std::string ReduceToCp932(std::string_view utf8)
{
    if (auto bytes = ToCp932(utf8)) {
        if (auto back = FromCp932(*bytes))
            return std::move(*back);
    }
    std::string reduced;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        length = std::min(length, utf8.size() - i);
        auto bytes = ToCp932(utf8.substr(i, length));
        auto back = bytes ? FromCp932(*bytes) : Result<std::string>(std::unexpected(bytes.error()));
        reduced += back ? *back : std::string("?");
        i += length;
    }
    return reduced;
}

Result<std::size_t> Cp932Length(std::string_view utf8)
{
    auto bytes = ToCp932(utf8);
    if (!bytes)
        return std::unexpected(bytes.error());
    return bytes->size();
}

Result<std::vector<std::int16_t>> ToCharCodes(std::string_view utf8)
{
    auto bytes = ToCp932(utf8);
    if (!bytes)
        return std::unexpected(bytes.error());
    std::vector<std::int16_t> codes;
    codes.reserve(bytes->size());
    for (std::size_t i = 0; i < bytes->size(); ++i) {
        const auto lead = static_cast<unsigned char>((*bytes)[i]);
        if (IsCp932LeadByte(lead) && i + 1 < bytes->size()) {
            const auto trail = static_cast<unsigned char>((*bytes)[++i]);
            codes.push_back(
                static_cast<std::int16_t>(static_cast<std::uint16_t>(lead << 8 | trail)));
        } else {
            codes.push_back(static_cast<std::int16_t>(lead));
        }
    }
    return codes;
}

Result<std::string> FromCharCodes(std::span<const std::int16_t> codes)
{
    std::string bytes;
    bytes.reserve(codes.size() * 2);
    for (const std::int16_t code : codes) {
        if (code == 0)
            break;
        const auto value = static_cast<std::uint16_t>(code);
        if (value > 0xFF)
            bytes.push_back(static_cast<char>(value >> 8));
        bytes.push_back(static_cast<char>(value & 0xFF));
    }
    return FromCp932(bytes);
}

} // namespace kalvora
