/*
 * Holds a growing run of bytes in a heap block or, from 256 KiB of capacity up, in an anonymous
 * mapping. Resizing and appending reach SetCapacity through Grow, while Reserve calls it directly;
 * both ask only for more than the present capacity. m_Mapped records the kind of storage held,
 * because Free has to return it the same way.
 */
#include "platform/metafile/byte_block.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace {

// Blocks from this capacity up get a mapping of their own: growing it moves page tables, not
// bytes. Below it the heap is cheaper.
constexpr std::size_t kMappedFrom = std::size_t{256} << 10;
constexpr std::size_t kFirstCapacity = 256;

std::size_t RoundToPages(std::size_t bytes)
{
    constexpr std::size_t page = 4096;
    return (bytes + page - 1) / page * page;
}

} // namespace

CByteBlock::CByteBlock(CByteBlock&& other) noexcept
    : m_pData(std::exchange(other.m_pData, nullptr)), m_Size(std::exchange(other.m_Size, 0)),
      m_Capacity(std::exchange(other.m_Capacity, 0)), m_Mapped(std::exchange(other.m_Mapped, false))
{
}

CByteBlock& CByteBlock::operator=(CByteBlock&& other) noexcept
{
    if (this != &other) {
        Free();
        m_pData = std::exchange(other.m_pData, nullptr);
        m_Size = std::exchange(other.m_Size, 0);
        m_Capacity = std::exchange(other.m_Capacity, 0);
        m_Mapped = std::exchange(other.m_Mapped, false);
    }
    return *this;
}

CByteBlock::~CByteBlock()
{
    Free();
}

void CByteBlock::Free()
{
    if (!m_pData)
        return;
    if (m_Mapped)
        ::munmap(m_pData, m_Capacity);
    else
        std::free(m_pData);
    m_pData = nullptr;
    m_Size = 0;
    m_Capacity = 0;
    m_Mapped = false;
}

void CByteBlock::Reserve(std::size_t capacity)
{
    if (capacity > m_Capacity)
        SetCapacity(capacity);
}

void CByteBlock::ResizeUninitialized(std::size_t size)
{
    if (size > m_Capacity)
        Grow(size - m_Size);
    m_Size = size;
}

void CByteBlock::Resize(std::size_t size)
{
    const std::size_t old = m_Size;
    ResizeUninitialized(size);
    if (size > old)
        std::memset(m_pData + old, 0, size - old);
}

void CByteBlock::Grow(std::size_t more)
{
    // Rejects the request before the addition below could wrap round.
    if (more > SIZE_MAX / 2 - m_Size)
        throw std::bad_alloc();
    // Doubling keeps reallocations rare when bytes arrive one at a time: 256, 512, 1024 and so on.
    SetCapacity(std::max({m_Size + more, m_Capacity * 2, kFirstCapacity}));
}

void CByteBlock::SetCapacity(std::size_t capacity)
{
    if (capacity < kMappedFrom) {
        // A mapped block never gets here, since its capacity is already 256 KiB or more. An empty
        // block passes null, which realloc treats as a new allocation.
        void* grown = std::realloc(m_pData, capacity);
        if (!grown)
            throw std::bad_alloc();
        m_pData = static_cast<BYTE*>(grown);
        m_Capacity = capacity;
        return;
    }
    capacity = RoundToPages(capacity);
    void* mapped = MAP_FAILED;
    if (m_Mapped) {
        mapped = ::mremap(m_pData, m_Capacity, capacity, MREMAP_MAYMOVE);
    } else {
        mapped = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                        -1, 0);
        // Crossing the threshold is the one time the bytes are copied by hand; only the m_Size
        // bytes in use are carried over.
        if (mapped != MAP_FAILED && m_pData) {
            std::memcpy(mapped, m_pData, m_Size);
            std::free(m_pData);
        }
    }
    // Thrown before any member changes: a failed mremap or mmap leaves the old storage in place
    // and still owned.
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    // Large pages where the system offers them: a megabyte recording then takes a page fault
    // per two megabytes instead of one per page.
    ::madvise(mapped, capacity, MADV_HUGEPAGE);
    m_pData = static_cast<BYTE*>(mapped);
    m_Capacity = capacity;
    m_Mapped = true;
}
