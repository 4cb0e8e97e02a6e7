#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kalvora {

class ErrorLog;
class RegistryRecords;
class Ui;
class WordList;
struct SystemRecord;

// The sentences that open and close the control conversation.
inline constexpr const char* kControlOpenSentence = "Cexp #Aozc# Egfcapg Daikbt";
inline constexpr const char* kControlCloseSentence = "Runoo #Omgt# Marrvvz Kqfhob";

// What the companion needs to answer: the learned words, the user's record as held in memory
// (its MSGAI and the dump), the stored record, the log for the dump and the message window.
struct TalkServices {
    const WordList& words;
    const SystemRecord& system;
    const RegistryRecords& registry;
    ErrorLog& log;
    Ui& ui;
};

// The rule cascade of ピヨ. One engine per talk window: the control conversation is off when
// the window opens.
class TalkEngine {
public:
    // Opens the word-list editor with an unknown sentence in its sentence box.
    using OpenEditor = std::function<void(const std::string& sentence)>;

    TalkEngine(const TalkServices& services, OpenEditor openEditor)
        : m_s(services), m_openEditor(std::move(openEditor))
    {
    }

    bool ControlMode() const { return m_controlMode; }

    // Enter in the input box: nullopt for a blank line (nothing is added), otherwise the line
    // the talk window appends. The pointer is the hourglass while the answer is sought.
    std::optional<std::string> Enter(const std::string& typed);

    // The answer to one sentence as typed, possibly empty.
    std::string TalkReply(const std::string& text);

private:
    std::string Talk(const std::string& text, bool question);
    std::string Condition(const std::string& text, bool question) const;
    std::string Learned(const std::string& text);
    std::string Command(const std::string& text);
    std::string DumpSystem();

    TalkServices m_s;
    OpenEditor m_openEditor;
    bool m_controlMode = false;
    bool m_pointerPushed = false;
};

} // namespace kalvora
