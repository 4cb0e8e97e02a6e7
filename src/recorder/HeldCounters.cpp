#include "recorder/HeldCounters.h"

#include "platform/FileSystem.h"
#include "storage/ErrorLog.h"

#include <limits>

namespace kalvora {
namespace {

template <typename T> bool Increment(T& field)
{
    if (field == std::numeric_limits<T>::max())
        return false;
    ++field;
    return true;
}

} // namespace

void HeldCounters::CountOne(std::int16_t& field, const std::string& name)
{
    if (!Increment(field))
        m_held.push_back(name + " は上限の " + std::to_string(field) +
                         " に達しているため増やしませんでした");
}

void HeldCounters::CountOne(std::int32_t& field, const std::string& name)
{
    if (!Increment(field))
        m_held.push_back(name + " は上限の " + std::to_string(field) +
                         " に達しているため増やしませんでした");
}

void HeldCounters::Log(ErrorLog& log, const char* operation) const
{
    if (m_held.empty())
        return;
    auto file = log.OpenLog();
    if (!file)
        return;
    for (const std::string& line : m_held)
        (void)file->Write(std::string(operation) + ": " + line + "\r\n");
}

} // namespace kalvora
