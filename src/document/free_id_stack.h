#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

/// The free figure ids of a page in the order they were freed: a stack whose last entry is
/// handed out first, from which any id can also be taken out (its earliest entry). Every
/// operation takes constant time on average however long the list is: an id taken out leaves
/// a gap that is closed later, and the entries of an id are found through an index.
///
/// A run of ascending ids put in at once on an empty stack (the gaps a purge lists) is kept
/// apart and searched by halving, so that a long run costs no index.
class CFreeIdStack {
public:
    /// Puts the ascending ids after the others: as a run of its own when the stack is empty,
    /// else one by one.
    void AppendAscending(const std::vector<int>& ids);
    void Push(int id);
    /// Takes the last entry away; nothing when there is none.
    void PopBack();
    /// Takes the earliest entry equal to the id away; FALSE when the id is not listed.
    bool RemoveFirst(int id);
    void Clear();

    bool IsEmpty() const { return m_nRunLive + m_nStackLive == 0; }
    std::size_t GetCount() const { return m_nRunLive + m_nStackLive; }
    /// The last entry; 0 on an empty stack.
    int Back() const;
    /// Every entry, earliest first.
    std::vector<int> GetIds() const;

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    /// An entry of the stack part: its id and its neighbours among the live entries of the
    /// same id.
    struct Entry {
        int id = 0;
        bool live = true;
        std::size_t prev = kNone;
        std::size_t next = kNone;
    };
    /// The live entries of one id in the stack part, earliest and latest.
    struct Ends {
        std::size_t first = kNone;
        std::size_t last = kNone;
    };

    void Unlink(std::size_t at);
    /// Drops the gaps at the ends of the run and of the stack part.
    void TrimBacks();
    /// Closes the gaps of the stack part once they outnumber its entries.
    void CompactIfSparse();

    std::vector<int> m_Run; // ascending, unique
    std::vector<char> m_RunLive;
    std::size_t m_nRunLive = 0;
    std::vector<Entry> m_Stack;
    std::size_t m_nStackLive = 0;
    std::unordered_map<int, Ends> m_Index;
};
