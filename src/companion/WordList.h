#pragma once

#include "base/Error.h"

#include <optional>
#include <string>
#include <vector>

namespace kalvora {

class SettingsStore;

// The learned pairs of the companion: section "PiyoWords", the same for every user. A key is a
// sentence, its value the answer; the store matches keys without ASCII case, and so does the
// list of the editor.
class WordList {
public:
    static constexpr const char* kSection = "PiyoWords";

    explicit WordList(SettingsStore& store) : m_store(store) {}

    // Every sentence, sorted as the editor lists them.
    Result<std::vector<std::string>> Sentences() const;
    // The answer to exactly this sentence (one indexed lookup); empty when there is none.
    Result<std::string> Answer(const std::string& sentence) const;
    Status Save(const std::string& sentence, const std::string& answer) const;
    Status Delete(const std::string& sentence) const;

private:
    SettingsStore& m_store;
};

// The order of a sorted list box: ASCII case folded first, then as stored.
bool ListOrderLess(const std::string& a, const std::string& b);

// The sorted items of the editor's list. Items are found by their trimmed text without ASCII
// case, as the store finds its keys, so one row never shows as two items.
class SortedItems {
public:
    void Assign(std::vector<std::string> items);
    const std::vector<std::string>& Items() const { return m_items; }
    bool Empty() const { return m_items.empty(); }

    // -1 when no item matches.
    int Find(const std::string& text) const;
    // Adds unless found; the index of the item either way.
    int Add(const std::string& text);
    void Remove(int index);

private:
    std::vector<std::string> m_items;
};

// The state of the word-list editor apart from its widgets: the list, its selection and what the
// two boxes should show after each command.
class WordListEditor {
public:
    explicit WordListEditor(SettingsStore& store) : m_words(store) {}

    struct Boxes {
        std::string sentence;
        std::string answer;
    };

    Status Open();
    const std::vector<std::string>& Items() const { return m_list.Items(); }
    int Selected() const { return m_selected; }
    void Select(int index) { m_selected = index; }

    // A click on an item: the sentence and its stored answer.
    Result<Boxes> Click(int index);
    // 追加・更新: nullopt when either box is blank; otherwise the pair is stored trimmed and its
    // item, found or added, becomes the selected one.
    Result<std::optional<int>> Add(const std::string& sentence, const std::string& answer);
    // 削除 after a Yes: the selected sentence leaves the store and the list. The boxes then
    // show the first item (as a click would), or nothing when the list is empty. nullopt when
    // nothing was selected.
    Result<std::optional<Boxes>> DeleteSelected();

private:
    WordList m_words;
    SortedItems m_list;
    int m_selected = -1;
};

} // namespace kalvora
