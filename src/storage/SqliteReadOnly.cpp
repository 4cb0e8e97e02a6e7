#include "storage/SqliteSettingsStore.h"

#include "storage/SqliteText.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <tuple>

// Opening the store for reading only, also where SQLite may not create the files of its log.
namespace kalvora {

using sqlite_text::kBusyTimeoutMs;
using sqlite_text::LooksLikeForeignFile;
using sqlite_text::NotOurStoreText;

namespace {

// The store as an SQLite URI that reads the file as it lies, without locks or a log.
std::string ImmutableUri(const std::string& path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            uri += '%';
            uri += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
            uri += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
            uri += c;
        }
    }
    return uri + "?mode=ro&immutable=1";
}

// Copies the database and its log into a fresh private folder; the folder's path.
Result<std::string> CopyToScratch(const std::string& path, const std::string& wal)
{
    std::error_code ec;
    std::string folder =
        (std::filesystem::temp_directory_path(ec) / "kalvora-store-XXXXXX").string();
    if (ec || ::mkdtemp(folder.data()) == nullptr)
        return std::unexpected(ErrnoError(ec ? ec.value() : errno));
    const auto options = std::filesystem::copy_options::none;
    if (!std::filesystem::copy_file(path, folder + "/Registry.db", options, ec) ||
        !std::filesystem::copy_file(wal, folder + "/Registry.db-wal", options, ec)) {
        const int code = ec ? ec.value() : EIO;
        std::filesystem::remove_all(folder, ec);
        return std::unexpected(ErrnoError(code));
    }
    return folder;
}

} // namespace

Result<std::unique_ptr<SqliteSettingsStore>>
SqliteSettingsStore::OpenReadOnly(const std::string& path)
{
    const std::string what = "設定ストア " + path + " を開けません";
    if (LooksLikeForeignFile(path))
        return Fail(SQLITE_NOTADB, what + ": " + sqlite3_errstr(SQLITE_NOTADB));
    auto open = [](const std::string& name, int extra) {
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(name.c_str(), &db,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | extra, nullptr);
        std::unique_ptr<SqliteSettingsStore> store(new SqliteSettingsStore(db));
        if (rc == SQLITE_OK)
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
        return std::pair{rc, std::move(store)};
    };
    auto [rc, store] = open(path, 0);
    if (rc != SQLITE_OK)
        return std::unexpected(store->StoreError(rc, what));
    auto holds = store->HoldsRegistry();
    // A WAL database needs its -wal and -shm files, which a reader cannot create in a folder
    // it may not write to.
    const int primary = holds ? SQLITE_OK : (holds.error().code & 0xff);
    if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN) {
        std::error_code ec;
        const std::string wal = path + "-wal";
        const bool walHoldsPages =
            std::filesystem::exists(wal, ec) && std::filesystem::file_size(wal, ec) > 0 && !ec;
        if (!walHoldsPages) {
            // Without a log the file holds every commit, and no writer has it open (the last
            // one removes the log), so it can be read as it lies.
            std::tie(rc, store) = open(ImmutableUri(path), SQLITE_OPEN_URI);
        } else {
            // A log without its index (a copy of a folder taken while a recorder ran): SQLite
            // reads it only where it may build the index, so the pair is read from a private
            // copy.
            auto scratch = CopyToScratch(path, wal);
            if (!scratch)
                return Fail(scratch.error().code, what + ": " + scratch.error().description);
            std::tie(rc, store) = open(*scratch + "/Registry.db", 0);
            store->m_scratch = *scratch;
        }
        if (rc != SQLITE_OK)
            return std::unexpected(store->StoreError(rc, what));
        holds = store->HoldsRegistry();
    }
    if (!holds)
        return std::unexpected(store->StoreError(holds.error().code, what));
    if (!*holds)
        return Fail(kCodeNotOurStore, NotOurStoreText(path));
    if (auto prepared = store->Prepare(); !prepared)
        return std::unexpected(
            Error{prepared.error().code, what + ": " + prepared.error().description});
    return std::move(store);
}

} // namespace kalvora
