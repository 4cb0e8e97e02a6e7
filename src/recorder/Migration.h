#pragma once

#include "recorder/PrepareStart.h"

#include <optional>
#include <string>

namespace kalvora {

// The DDE client link "Kalvo|MainForm", item "DDESource", towards an older copy that is still
// measuring: a takeover asks it for its live counters and then ends it.
class OlderCopyLink {
public:
    virtual ~OlderCopyLink() = default;
    // False when no copy answers within the link time-out.
    virtual bool Open() = 0;
    // Pokes the question and takes the item's text 1200 ms later; nullopt without an answer.
    virtual std::optional<std::string> Ask(const std::string& question) = 0;
    virtual void Poke(const std::string& command) = 0;
    virtual void Wait(int ms) = 0;
    virtual void Close() = 0;
};

// The link of this system: the old and the new program share one program folder, whose
// instance lock this copy holds, so no older copy can be running to answer.
class NoOlderCopy final : public OlderCopyLink {
public:
    bool Open() override { return false; }
    std::optional<std::string> Ask(const std::string&) override { return std::nullopt; }
    void Poke(const std::string&) override {}
    void Wait(int) override {}
    void Close() override {}
};

// VersionStep over a given link.
EntryResult VersionStep(Recorder& recorder, OlderCopyLink& link);

} // namespace kalvora
