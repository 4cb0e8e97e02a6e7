#pragma once

#include <string>
#include <string_view>

namespace kalvora::test {

// The whole file; empty when it cannot be read.
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

// A file of tests/data.
std::string DataFile(const std::string& name);
// Puts a file of tests/data at `path`, which it returns.
std::string CopyDataFile(const std::string& name, const std::string& path);

// The text in code page 932, as the program's files hold it; `utf8` must be encodable.
std::string Cp932(std::string_view utf8);

} // namespace kalvora::test
