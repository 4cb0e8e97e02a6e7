#pragma once

#include <expected>
#include <string>
#include <utility>

namespace kalvora {

// The "error number and description" that failures carry to the user and the error log.
// `code` is an errno value for files, an SQLite result code for the settings store, or one of
// the kCode* values below for failures of our own.
struct Error {
    int code = 0;
    std::string description;
};

// Failures of our own that have no errno equivalent.
inline constexpr int kCodeBadValue = 13;      // a stored text does not convert to its field's type
inline constexpr int kCodeUnencodable = 5001; // text that code page 932 cannot hold
inline constexpr int kCodeTooLong = 5002;     // text longer than its slots

template <typename T> using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(int code, std::string description)
{
    return std::unexpected(Error{code, std::move(description)});
}

// errno with a Japanese description where we have one, the C library's text otherwise.
Error ErrnoError(int errnum);
std::string ErrnoDescription(int errnum);

} // namespace kalvora
