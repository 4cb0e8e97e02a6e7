#pragma once

class QCoreApplication;

namespace kalvora {

// Loads Qt's Japanese texts for the standard buttons (はい / いいえ / OK / キャンセル) whatever
// the system locale, since the whole interface is Japanese. False when none were found.
bool InstallJapaneseTranslations(QCoreApplication& app);

} // namespace kalvora
