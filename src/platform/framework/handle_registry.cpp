/*
 * Allocation takes slots from the table's end or a queue of released ones, and the generation
 * changes at release, so Allocate packs it as it stands.
 */
#include "platform/framework/handle_registry.h"

std::optional<CHandleSlots::CAllocation> CHandleSlots::Allocate()
{
    std::uint32_t index = 0;
    // Once the table has kMaxSlots entries, even a lone free slot is reused.
    if (m_FreeSlots.size() > kMinFreeSlots ||
        (m_Slots.size() == kMaxSlots && !m_FreeSlots.empty())) {
        index = m_FreeSlots.front();
        m_FreeSlots.pop_front();
    } else if (m_Slots.size() < kMaxSlots) {
        index = static_cast<std::uint32_t>(m_Slots.size());
        m_Slots.emplace_back();
    } else {
        return std::nullopt;
    }
    m_Slots[index].live = true;
    ++m_LiveCount;
    return CAllocation{index, MakeHandle(index)};
}

void CHandleSlots::Free(std::uint32_t index)
{
    assert(index < m_Slots.size() && m_Slots[index].live && "only a live slot is freed");
    CSlot& slot = m_Slots[index];
    slot.live = false;
    // 255 wraps to 1, since generation 0 would give slot 0 of kind Object the handle 0.
    slot.generation = static_cast<BYTE>(slot.generation == 0xFF ? 1 : slot.generation + 1);
    --m_LiveCount;
    m_FreeSlots.push_back(index);
}
