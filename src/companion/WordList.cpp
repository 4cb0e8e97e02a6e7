#include "companion/WordList.h"

#include "base/AsciiText.h"
#include "storage/SettingsStore.h"

#include <algorithm>

namespace kalvora {

Result<std::vector<std::string>> WordList::Sentences() const
{
    auto values = m_store.GetAllValues(kSection);
    if (!values)
        return std::unexpected(values.error());
    std::vector<std::string> sentences;
    if (*values) {
        sentences.reserve((*values)->size());
        for (auto& [key, value] : **values)
            sentences.push_back(std::move(key));
    }
    std::ranges::sort(sentences, ListOrderLess);
    return sentences;
}

Result<std::string> WordList::Answer(const std::string& sentence) const
{
    return m_store.GetValue(kSection, sentence, {});
}

Status WordList::Save(const std::string& sentence, const std::string& answer) const
{
    return m_store.SaveValue(kSection, sentence, answer);
}

Status WordList::Delete(const std::string& sentence) const
{
    return m_store.DeleteValues(std::string(kSection), sentence);
}

bool ListOrderLess(const std::string& a, const std::string& b)
{
    // Bytes compare unsigned, so every UTF-8 sequence sorts after ASCII.
    const auto folded = [](char x, char y) {
        return static_cast<unsigned char>(AsciiLower(x)) <
               static_cast<unsigned char>(AsciiLower(y));
    };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded))
        return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded))
        return false;
    return a < b;
}

void SortedItems::Assign(std::vector<std::string> items)
{
    m_items = std::move(items);
    std::ranges::sort(m_items, ListOrderLess);
}

int SortedItems::Find(const std::string& text) const
{
    const std::string wanted = TrimSpaces(text);
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (EqualsIgnoringAsciiCase(TrimSpaces(m_items[i]), wanted))
            return static_cast<int>(i);
    return -1;
}

int SortedItems::Add(const std::string& text)
{
    if (const int found = Find(text); found >= 0)
        return found;
    const auto at = std::ranges::upper_bound(m_items, text, ListOrderLess) - m_items.begin();
    m_items.insert(m_items.begin() + at, text);
    return static_cast<int>(at);
}

void SortedItems::Remove(int index)
{
    if (index >= 0 && index < static_cast<int>(m_items.size()))
        m_items.erase(m_items.begin() + index);
}

Status WordListEditor::Open()
{
    auto sentences = m_words.Sentences();
    if (!sentences)
        return std::unexpected(sentences.error());
    m_list.Assign(std::move(*sentences));
    m_selected = -1;
    return {};
}

Result<WordListEditor::Boxes> WordListEditor::Click(int index)
{
    if (index < 0 || index >= static_cast<int>(Items().size()))
        return Boxes{};
    m_selected = index;
    const std::string& sentence = Items()[static_cast<std::size_t>(index)];
    auto answer = m_words.Answer(sentence);
    if (!answer)
        return std::unexpected(answer.error());
    return Boxes{sentence, std::move(*answer)};
}

Result<std::optional<int>> WordListEditor::Add(const std::string& sentence,
                                               const std::string& answer)
{
    const std::string key = TrimSpaces(sentence);
    const std::string value = TrimSpaces(answer);
    if (key.empty() || value.empty())
        return std::optional<int>{};
    if (auto saved = m_words.Save(key, value); !saved)
        return std::unexpected(saved.error());
    m_selected = m_list.Add(key);
    return std::optional<int>{m_selected};
}

Result<std::optional<WordListEditor::Boxes>> WordListEditor::DeleteSelected()
{
    if (m_selected < 0 || m_selected >= static_cast<int>(Items().size()))
        return std::optional<Boxes>{};
    if (auto deleted = m_words.Delete(Items()[static_cast<std::size_t>(m_selected)]); !deleted)
        return std::unexpected(deleted.error());
    m_list.Remove(m_selected);
    m_selected = -1;
    if (m_list.Empty())
        return std::optional<Boxes>{Boxes{}};
    auto first = Click(0);
    if (!first)
        return std::unexpected(first.error());
    return std::optional<Boxes>{std::move(*first)};
}

} // namespace kalvora
