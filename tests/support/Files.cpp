#include "support/Files.h"

#include "base/Cp932.h"

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace kalvora::test {

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string DataFile(const std::string& name)
{
    return std::string(KALVORA_TEST_DATA) + "/" + name;
}

std::string CopyDataFile(const std::string& name, const std::string& path)
{
    WriteBytes(path, ReadBytes(DataFile(name)));
    return path;
}

std::string Cp932(std::string_view utf8)
{
    return ToCp932(utf8).value();
}

} // namespace kalvora::test
