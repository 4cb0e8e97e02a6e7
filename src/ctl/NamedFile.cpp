#include "ctl/NamedFile.h"

namespace kalvora::ctl {

std::expected<std::unique_ptr<File>, std::string> OpenNamedFile(const std::string& path,
                                                                std::size_t length)
{
    auto file = PosixFiles().Open(path, OpenMode::Read);
    if (!file)
        return std::unexpected(path + ": " + file.error().description);
    auto size = (*file)->Size();
    if (!size)
        return std::unexpected(path + ": " + size.error().description);
    // A torn file is told, not shown as a shorter history; the recorder keeps it aside.
    if (const std::uint64_t rest = *size % length; rest != 0)
        return std::unexpected(path + ": " + std::to_string(*size) + " バイトで、" +
                               std::to_string(length) +
                               " バイトのレコードの倍数ではありません (最後のレコードに " +
                               std::to_string(length - rest) + " バイト足りません)");
    return std::move(*file);
}

std::expected<std::string, std::string> ReadNamedFile(const std::string& path, std::size_t length)
{
    auto file = OpenNamedFile(path, length);
    if (!file)
        return std::unexpected(file.error());
    auto size = (*file)->Size();
    auto bytes = size ? (*file)->ReadAt(0, static_cast<std::size_t>(*size))
                      : Result<std::string>(std::unexpected(size.error()));
    if (!bytes)
        return std::unexpected(path + ": " + bytes.error().description);
    // Grown or shrunk since the look at its size: still whole records only.
    if (bytes->size() % length != 0)
        return std::unexpected(path + ": 読んでいる間に大きさが変わりました。");
    return std::move(*bytes);
}

} // namespace kalvora::ctl
