#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace kalvora {

// The repairs of the steps done so far, run newest first unless the whole change went through.
class UndoSteps {
public:
    UndoSteps() = default;
    UndoSteps(const UndoSteps&) = delete;
    UndoSteps& operator=(const UndoSteps&) = delete;
    ~UndoSteps()
    {
        if (m_kept)
            return;
        for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step)
            (*step)();
    }

    void Add(std::function<void()> repair) { m_steps.push_back(std::move(repair)); }
    void Keep() { m_kept = true; }

private:
    std::vector<std::function<void()>> m_steps;
    bool m_kept = false;
};

} // namespace kalvora
