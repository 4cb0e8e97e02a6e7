#include "base/Error.h"

#include <cerrno>
#include <cstring>

namespace kalvora {

std::string ErrnoDescription(int errnum)
{
    switch (errnum) {
    case ENOENT: return "ファイルまたはフォルダが見つかりません。";
    case EACCES: return "アクセスが拒否されました。";
    case EPERM: return "この操作は許可されていません。";
    case ENOSPC: return "ディスクの空き容量が不足しています。";
    case EDQUOT: return "ディスク使用量の制限を超えました。";
    case EIO: return "デバイス I/O エラーです。";
    case EROFS: return "読み取り専用のファイルシステムです。";
    case EISDIR: return "フォルダをファイルとして開こうとしました。";
    case ENOTDIR: return "パスの途中がフォルダではありません。";
    case EEXIST: return "ファイルは既に存在します。";
    case ENAMETOOLONG: return "ファイル名が長すぎます。";
    case EMFILE:
    case ENFILE: return "開いているファイルが多すぎます。";
    case ELOOP: return "シンボリックリンクはたどれません。";
    default: break;
    }
    char buffer[256] = {};
    // GNU strerror_r returns the text, which may not live in buffer.
    const char* text = strerror_r(errnum, buffer, sizeof buffer);
    return text != nullptr ? std::string(text) : std::string("不明なエラーです。");
}

Error ErrnoError(int errnum)
{
    return Error{errnum, ErrnoDescription(errnum)};
}

} // namespace kalvora
