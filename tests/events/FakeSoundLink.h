#pragma once

#include "platform/SoundLink.h"

#include <functional>
#include <string>
#include <vector>

namespace kalvora::test {

// The helper's side played by the test: every request line is recorded and answered by
// `answer` ("OK" when it gives nothing); `failure` makes the link itself fail.
class FakeSoundLink final : public SoundLink {
public:
    std::vector<std::string> lines;
    std::function<std::string(const std::string&)> answer;
    int failure = 0;
    Result<std::string> Request(const std::string& line, int) override
    {
        lines.push_back(line);
        if (failure)
            return Fail(failure, "link");
        const std::string text = answer ? answer(line) : std::string();
        return text.empty() ? std::string("OK") : text;
    }
};

} // namespace kalvora::test
