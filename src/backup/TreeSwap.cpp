#include "backup/TreeSwap.h"

#include "platform/FileSystem.h"
#include "storage/Locations.h"

namespace kalvora {

Status SwapTrees(FileSystem& fs, const std::string& home, const std::string& incoming,
                 const std::string& aside, const std::string& marker, int done)
{
    for (int step = done; step < kSwapSteps; ++step) {
        const std::string name(kSwappedItems[static_cast<std::size_t>(step / 2)]);
        const std::string from = step % 2 == 0 ? home + name : incoming + name;
        const std::string to = step % 2 == 0 ? aside + name : home + name;
        if (fs.IsFolder(from) || fs.IsPlainFile(from))
            if (auto moved = fs.Rename(from, to); !moved)
                return moved;
        if (auto marked = fs.ReplaceAll(marker, std::to_string(step + 1)); !marked)
            return marked;
    }
    return {};
}

Result<int> ReadStepCount(FileSystem& fs, const std::string& marker)
{
    auto text = fs.ReadAll(marker);
    if (!text)
        return std::unexpected(text.error());
    int done = 0;
    for (char c : *text)
        if (c >= '0' && c <= '9')
            done = done * 10 + (c - '0');
    return done;
}

Status CarryDailyCopies(FileSystem& fs, const std::string& home, const std::string& tree)
{
    auto entries = fs.ListEntries(home + "Personal");
    if (!entries)
        return {}; // no personal folder, nothing to carry
    for (const FolderEntry& entry : *entries) {
        if (entry.kind != FolderEntry::Kind::Folder || !IsSafePathName(entry.name))
            continue;
        const std::string from = home + "Personal/" + entry.name + "/";
        const std::string to = tree + "Personal/" + entry.name + "/";
        for (const char* pattern : {"*.KV_", "*.sy_"}) {
            auto names = fs.List(from, pattern);
            if (!names)
                return std::unexpected(names.error());
            for (const std::string& name : *names) {
                for (const std::string& folder : {tree + "Personal", to})
                    if (!fs.IsFolder(folder))
                        if (auto made = fs.MakeFolder(folder); !made)
                            return made;
                if (!fs.IsPlainFile(to + name))
                    if (auto copied = fs.Copy(from + name, to + name); !copied)
                        return copied;
            }
        }
    }
    return {};
}

} // namespace kalvora
