#include "platform/framework/handle_registry.h"

namespace {

constexpr std::uint32_t kIndexMask = CHandleSlots::kMaxSlots - 1;
constexpr std::uint32_t kGenerationShift = CHandleSlots::kIndexBits;
constexpr std::uint32_t kKindShift = 28;

} // namespace

std::optional<CHandleSlots::CAllocation> CHandleSlots::Allocate()
{
    std::uint32_t index = 0;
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

std::optional<std::uint32_t> CHandleSlots::FindIndex(DWORD handle) const
{
    if (GetKindOf(handle) != m_Kind)
        return std::nullopt;
    const std::uint32_t index = handle & kIndexMask;
    if (index >= m_Slots.size())
        return std::nullopt;
    const CSlot& slot = m_Slots[index];
    if (!slot.live || handle != MakeHandle(index))
        return std::nullopt;
    return index;
}

void CHandleSlots::Free(std::uint32_t index)
{
    assert(index < m_Slots.size() && m_Slots[index].live && "only a live slot is freed");
    CSlot& slot = m_Slots[index];
    slot.live = false;
    slot.generation = static_cast<BYTE>(slot.generation == 0xFF ? 1 : slot.generation + 1);
    --m_LiveCount;
    m_FreeSlots.push_back(index);
}

DWORD CHandleSlots::MakeHandle(std::uint32_t index) const
{
    const auto kind = static_cast<std::uint32_t>(m_Kind);
    return (kind << kKindShift) |
           (static_cast<std::uint32_t>(m_Slots[index].generation) << kGenerationShift) | index;
}
