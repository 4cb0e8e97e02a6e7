#include "events/MciErrors.h"

namespace kalvora {

std::string MciErrorText(std::uint32_t code)
{
    switch (code) {
    case MciError::None: return "指定されたコマンドは正常に実行されました。";
    case MciError::InvalidDeviceId: return "デバイス ID が正しくありません。";
    case MciError::UnrecognizedKeyword: return "コマンドのパラメータを認識できません。";
    case MciError::UnrecognizedCommand: return "指定されたコマンドを認識できません。";
    case MciError::Hardware: return "メディア デバイスにハードウェアのエラーがあります。";
    case MciError::InvalidDeviceName:
        return "指定されたデバイスは開かれていないか、認識されません。";
    case MciError::CannotLoadDriver: return "サウンド補助プログラム kalvo-sound を起動できません。";
    case MciError::MissingCommandString: return "コマンド文字列がありません。";
    case MciError::BadInteger: return "コマンドの整数値が正しくありません。";
    case MciError::MissingParameter: return "コマンドに必要なパラメータがありません。";
    case MciError::UnsupportedFunction: return "このデバイスではそのコマンドを使えません。";
    case MciError::FileNotFound: return "指定されたファイルが見つかりません。";
    case MciError::DeviceNotReady: return "デバイスの準備ができていません。";
    case MciError::Driver: return "サウンド補助プログラム kalvo-sound が終了しました。";
    case MciError::OutOfRange: return "指定された値は範囲外です。";
    case MciError::DeviceTypeRequired: return "デバイスの種類を指定してください。";
    case MciError::DuplicateAlias: return "指定された別名は既に使われています。";
    case MciError::BadTimeFormat: return "指定された時間の形式は使えません。";
    case MciError::NoClosingQuote: return "引用符が閉じられていません。";
    case MciError::InvalidFile: return "このファイルは再生できません。";
    case MciError::Timeout: return "サウンド補助プログラム kalvo-sound が応答しません。";
    case MciError::NoAudioOutput:
        return "音声の出力先 (サウンド サーバー) がないため、サウンドは再生されません。";
    default: return {};
    }
}

} // namespace kalvora
