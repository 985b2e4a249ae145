#include "platform/files/file_replace.h"

#include <fcntl.h>
#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace {

/// More replaced files than this being given back at once: the next one is given back by the
/// caller, so that a burst of saves cannot hold on to the disk's space.
constexpr unsigned kMostReleasing = 4;
constexpr unsigned kRingEntries = 8;

/// The kernel's asynchronous submission ring, through which a close runs on one of the
/// kernel's workers for this process. A user thread would do as well, but the first one
/// switches the C library's heap to its locking paths for the rest of the process; the kernel's
/// workers are not threads the C library knows of.
class CReleaseRing {
public:
    /// The ring, set up on first use; null when the system offers none.
    static CReleaseRing* Get()
    {
        // Never destroyed: a close may still be under way while the program exits.
        static CReleaseRing* const ring = [] {
            auto* made = new CReleaseRing;
            if (made->Open())
                return made;
            delete made;
            return static_cast<CReleaseRing*>(nullptr);
        }();
        return ring && !ring->m_Broken ? ring : nullptr;
    }

    /// Hands the close of `descriptor` to a kernel worker; false when it could not (the
    /// descriptor is then still open and the caller's).
    bool SubmitClose(int descriptor)
    {
        Reap();
        if (m_Pending >= kMostReleasing)
            return false;
        const unsigned tail = *m_SqTail; // only this process's main thread moves it
        const unsigned index = tail & *m_SqMask;
        io_uring_sqe& entry = m_Entries[index];
        std::memset(&entry, 0, sizeof(entry));
        entry.opcode = IORING_OP_CLOSE;
        entry.fd = descriptor;
        entry.flags = IOSQE_ASYNC; // never inline: the worker gives the file back
        m_SqArray[index] = index;
        __atomic_store_n(m_SqTail, tail + 1, __ATOMIC_RELEASE);
        const long submitted = ::syscall(__NR_io_uring_enter, m_Ring, 1u, 0u, 0u, nullptr, 0);
        if (submitted != 1) {
            // The entry may still be taken later: the ring is not used again, and the
            // descriptor is left open rather than risk closing it twice.
            m_Broken = true;
            return true;
        }
        ++m_Pending;
        return true;
    }

    /// Waits until every submitted close is done.
    void Drain()
    {
        Reap();
        while (m_Pending > 0) {
            const long waited = ::syscall(__NR_io_uring_enter, m_Ring, 0u, m_Pending,
                                          IORING_ENTER_GETEVENTS, nullptr, 0);
            if (waited < 0 && errno != EINTR)
                return;
            Reap();
        }
    }

private:
    bool Open()
    {
        io_uring_params params{};
        const long ring = ::syscall(__NR_io_uring_setup, kRingEntries, &params);
        if (ring < 0)
            return false;
        m_Ring = static_cast<int>(ring);
        if (!(params.features & IORING_FEAT_SINGLE_MMAP))
            return Close();
        const std::size_t sqBytes = params.sq_off.array + params.sq_entries * sizeof(unsigned);
        const std::size_t cqBytes = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
        m_RingBytes = sqBytes > cqBytes ? sqBytes : cqBytes;
        void* rings = ::mmap(nullptr, m_RingBytes, PROT_READ | PROT_WRITE,
                             MAP_SHARED | MAP_POPULATE, m_Ring, IORING_OFF_SQ_RING);
        if (rings == MAP_FAILED)
            return Close();
        m_Rings = static_cast<unsigned char*>(rings);
        m_EntryBytes = params.sq_entries * sizeof(io_uring_sqe);
        void* entries = ::mmap(nullptr, m_EntryBytes, PROT_READ | PROT_WRITE,
                               MAP_SHARED | MAP_POPULATE, m_Ring, IORING_OFF_SQES);
        if (entries == MAP_FAILED)
            return Close();
        m_Entries = static_cast<io_uring_sqe*>(entries);
        m_SqTail = reinterpret_cast<unsigned*>(m_Rings + params.sq_off.tail);
        m_SqMask = reinterpret_cast<unsigned*>(m_Rings + params.sq_off.ring_mask);
        m_SqArray = reinterpret_cast<unsigned*>(m_Rings + params.sq_off.array);
        m_CqHead = reinterpret_cast<unsigned*>(m_Rings + params.cq_off.head);
        m_CqTail = reinterpret_cast<unsigned*>(m_Rings + params.cq_off.tail);
        return true;
    }

    bool Close()
    {
        if (m_Entries)
            ::munmap(m_Entries, m_EntryBytes);
        if (m_Rings)
            ::munmap(m_Rings, m_RingBytes);
        ::close(m_Ring);
        return false;
    }

    /// Counts the closes the kernel has finished.
    void Reap()
    {
        const unsigned head = *m_CqHead;
        const unsigned tail = __atomic_load_n(m_CqTail, __ATOMIC_ACQUIRE);
        if (head == tail)
            return;
        m_Pending -= tail - head < m_Pending ? tail - head : m_Pending;
        __atomic_store_n(m_CqHead, tail, __ATOMIC_RELEASE);
    }

    int m_Ring = -1;
    bool m_Broken = false;
    unsigned m_Pending = 0;
    unsigned char* m_Rings = nullptr;
    std::size_t m_RingBytes = 0;
    io_uring_sqe* m_Entries = nullptr;
    std::size_t m_EntryBytes = 0;
    unsigned* m_SqTail = nullptr;
    unsigned* m_SqMask = nullptr;
    unsigned* m_SqArray = nullptr;
    unsigned* m_CqHead = nullptr;
    unsigned* m_CqTail = nullptr;
};

/// Gives the file that `descriptor` alone keeps back on a kernel worker, or here when too many
/// are under way or the system offers no ring.
void Release(int descriptor)
{
    CReleaseRing* ring = CReleaseRing::Get();
    if (!ring || !ring->SubmitClose(descriptor))
        ::close(descriptor); // nothing was written through it: there is no error to see
}

} // namespace

void ReplaceFile(const std::string& from, const std::string& to, std::error_code& error)
{
    error.clear();
    // A reference to what stands at `to` (the link itself, when it is one) keeps it from being
    // given back inside the rename; without one the rename gives it back as usual. A file
    // with no blocks on the disk costs nothing to give back.
    int replaced = ::open(to.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (replaced >= 0) {
        struct stat status = {};
        if (::fstat(replaced, &status) != 0 || status.st_blocks == 0) {
            ::close(replaced);
            replaced = -1;
        }
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error.assign(errno, std::generic_category());
        if (replaced >= 0)
            ::close(replaced); // still named at `to`: nothing is given back
        return;
    }
    if (replaced >= 0)
        Release(replaced);
}

void WaitForReplacedFiles()
{
    if (CReleaseRing* ring = CReleaseRing::Get())
        ring->Drain();
}
