#pragma once

#include "figure/pointer_map.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

/// A list of distinct pointers in the order they were added, each with a value riding along.
/// Adding, removing and finding cost O(1) on average however long the list grows: short lists
/// are searched in place, longer ones through an index, and a removed item leaves a hole that
/// is swept out once holes outnumber the items.
///
/// Items are visited by slot (0 .. GetSlotCount() - 1, skipping holes). Adding while visiting is
/// safe; removing may sweep the holes and move items to other slots.
template <class T, class Extra = std::nullptr_t>
class CLinkList {
public:
    struct Item {
        T* key = nullptr; // nullptr marks a hole
        Extra extra{};
    };

    /// FALSE, changing nothing, when the key is already listed.
    bool Add(T* key, Extra extra = {})
    {
        if (!key || Contains(key))
            return false;
        m_Items.PushBack({key, std::move(extra)});
        ++m_Live;
        if (m_pIndex)
            *m_pIndex->Insert(key).first = m_Items.GetSize() - 1;
        else if (m_Items.GetSize() > kIndexFrom)
            BuildIndex();
        return true;
    }

    /// FALSE when the key was not listed.
    bool Remove(const T* key)
    {
        const std::size_t slot = FindSlot(key);
        if (slot == kNone)
            return false;
        m_Items[slot] = Item{};
        if (m_pIndex)
            m_pIndex->Erase(key);
        --m_Live;
        const std::size_t holes = m_Items.GetSize() - m_Live;
        if (holes > m_Live && holes > kIndexFrom)
            Sweep();
        return true;
    }

    bool Contains(const T* key) const { return FindSlot(key) != kNone; }

    /// The value added with the key; nullptr when the key is not listed.
    const Extra* Find(const T* key) const
    {
        const std::size_t slot = FindSlot(key);
        return slot == kNone ? nullptr : &m_Items[slot].extra;
    }

    bool IsEmpty() const { return m_Live == 0; }
    std::size_t GetCount() const { return m_Live; }
    std::size_t GetSlotCount() const { return m_Items.GetSize(); }
    /// The item in a slot; its key is nullptr for a hole.
    const Item& GetSlot(std::size_t slot) const { return m_Items[slot]; }

    /// Appends the listed items in order to `out`: a copy that is safe to walk while the list
    /// changes.
    void CopyItems(std::vector<Item>& out) const
    {
        for (const Item& item : m_Items) {
            if (item.key)
                out.push_back(item);
        }
    }

    std::vector<Item> GetItems() const
    {
        std::vector<Item> items;
        items.reserve(m_Live);
        CopyItems(items);
        return items;
    }

private:
    static constexpr std::size_t kIndexFrom = 16; // shorter lists are searched in place
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::size_t FindSlot(const T* key) const
    {
        if (!key)
            return kNone;
        if (m_pIndex) {
            const std::size_t* slot = m_pIndex->Find(key);
            return slot ? *slot : kNone;
        }
        for (std::size_t slot = 0; slot < m_Items.GetSize(); ++slot) {
            if (m_Items[slot].key == key)
                return slot;
        }
        return kNone;
    }

    void BuildIndex()
    {
        m_pIndex = std::make_unique<CPointerMap<T, std::size_t>>();
        for (std::size_t slot = 0; slot < m_Items.GetSize(); ++slot) {
            if (m_Items[slot].key)
                *m_pIndex->Insert(m_Items[slot].key).first = slot;
        }
    }

    void Sweep()
    {
        CSmallList<Item, 2> items;
        for (Item& item : m_Items) {
            if (item.key)
                items.PushBack(std::move(item));
        }
        m_Items = std::move(items);
        m_pIndex.reset();
        if (m_Items.GetSize() > kIndexFrom)
            BuildIndex();
    }

    CSmallList<Item, 2> m_Items;
    std::unique_ptr<CPointerMap<T, std::size_t>> m_pIndex;
    std::size_t m_Live = 0;
};

/// CLinkList for lists that mostly hold one item: the first item is kept in place, and the
/// second moves the items to a CLinkList of their own, which serves from then on. The items,
/// their order, the results of every operation and the visiting rules are those of CLinkList;
/// an empty or one-item list takes a third of its room (a page numbers ten of these a figure).
template <class T, class Extra = std::nullptr_t>
class CCompactLinkList {
public:
    using Item = typename CLinkList<T, Extra>::Item;

    CCompactLinkList() = default;
    CCompactLinkList(CCompactLinkList&&) noexcept = default;
    CCompactLinkList& operator=(CCompactLinkList&&) noexcept = default;

    /// FALSE, changing nothing, when the key is already listed.
    bool Add(T* key, Extra extra = {})
    {
        if (m_pMany)
            return m_pMany->Add(key, std::move(extra));
        if (!key || m_One.key == key)
            return false;
        if (!m_One.key) {
            m_One = Item{key, std::move(extra)};
            return true;
        }
        auto many = std::make_unique<CLinkList<T, Extra>>();
        many->Add(m_One.key, m_One.extra);
        many->Add(key, std::move(extra));
        m_pMany = std::move(many);
        m_One = Item{};
        return true;
    }

    /// FALSE when the key was not listed.
    bool Remove(const T* key)
    {
        if (m_pMany)
            return m_pMany->Remove(key);
        if (!key || m_One.key != key)
            return false;
        m_One = Item{};
        return true;
    }

    bool Contains(const T* key) const
    {
        return m_pMany ? m_pMany->Contains(key) : key && m_One.key == key;
    }

    /// The value added with the key; nullptr when the key is not listed.
    const Extra* Find(const T* key) const
    {
        if (m_pMany)
            return m_pMany->Find(key);
        return key && m_One.key == key ? &m_One.extra : nullptr;
    }

    bool IsEmpty() const { return m_pMany ? m_pMany->IsEmpty() : !m_One.key; }
    std::size_t GetCount() const { return m_pMany ? m_pMany->GetCount() : (m_One.key ? 1 : 0); }
    std::size_t GetSlotCount() const { return m_pMany ? m_pMany->GetSlotCount() : 1; }
    /// The item in a slot; its key is nullptr for a hole.
    const Item& GetSlot(std::size_t slot) const { return m_pMany ? m_pMany->GetSlot(slot) : m_One; }

    /// Appends the listed items in order to `out`: a copy that is safe to walk while the list
    /// changes.
    void CopyItems(std::vector<Item>& out) const
    {
        if (m_pMany)
            m_pMany->CopyItems(out);
        else if (m_One.key)
            out.push_back(m_One);
    }

    std::vector<Item> GetItems() const
    {
        std::vector<Item> items;
        items.reserve(GetCount());
        CopyItems(items);
        return items;
    }

private:
    Item m_One;
    std::unique_ptr<CLinkList<T, Extra>> m_pMany;
};
