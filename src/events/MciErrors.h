#pragma once

#include <cstdint>
#include <string>

namespace kalvora {

// The multimedia error codes the session returns (the numbers of the command-string interface,
// so that a caller comparing codes sees the familiar ones) and one of our own.
namespace MciError {
inline constexpr std::uint32_t None = 0;
inline constexpr std::uint32_t InvalidDeviceId = 257;
inline constexpr std::uint32_t UnrecognizedKeyword = 259;
inline constexpr std::uint32_t UnrecognizedCommand = 261;
inline constexpr std::uint32_t Hardware = 262;
inline constexpr std::uint32_t InvalidDeviceName = 263;
inline constexpr std::uint32_t CannotLoadDriver = 266;
inline constexpr std::uint32_t MissingCommandString = 267;
inline constexpr std::uint32_t BadInteger = 270;
inline constexpr std::uint32_t MissingParameter = 273;
inline constexpr std::uint32_t UnsupportedFunction = 274;
inline constexpr std::uint32_t FileNotFound = 275;
inline constexpr std::uint32_t DeviceNotReady = 276;
inline constexpr std::uint32_t Driver = 278;
inline constexpr std::uint32_t OutOfRange = 282;
inline constexpr std::uint32_t DeviceTypeRequired = 287;
inline constexpr std::uint32_t DuplicateAlias = 289;
inline constexpr std::uint32_t BadTimeFormat = 293;
inline constexpr std::uint32_t NoClosingQuote = 294;
inline constexpr std::uint32_t InvalidFile = 296;
inline constexpr std::uint32_t Timeout = 300;       // our own: the helper did not answer in time
inline constexpr std::uint32_t NoAudioOutput = 512; // our own: no sound server or output device
} // namespace MciError

// The text of a code, in Japanese; empty for a code we do not know.
std::string MciErrorText(std::uint32_t code);

} // namespace kalvora
