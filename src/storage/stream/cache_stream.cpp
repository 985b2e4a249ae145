/*
 * Serves one stream from two places: every read, write, seek and flush goes through m_current,
 * which points to the memory stream first and to the file stream after the move. DoWrite and
 * DoFlush test the limit and call SwapOut, which works once and in one direction. After a
 * forwarded call, TakeError copies the inner stream's error into this one.
 */
#include "storage/stream/cache_stream.h"

#include "storage/stream/file_stream.h"
#include "storage/stream/memory_stream.h"
#include "storage/stream/temp_file.h"

namespace {

constexpr std::uint32_t kMemoryGrowBy = 64;
constexpr std::uint32_t kDefaultInitialSize = 4096;
// Read, write, truncate: the move always starts an empty file.
constexpr StreamOpenMode kSwapMode = kStreamRead | kStreamWrite | kStreamTruncate;

} // namespace

// The header declares m_threshold, m_memory and m_current in this order, and members are
// initialised in that order, so each one can use the one before it.
CCacheStream::CCacheStream(std::uint32_t threshold)
    : m_threshold(threshold == 0 ? kDefaultThreshold : threshold),
      m_memory(std::make_unique<CMemoryStream>(m_threshold, kMemoryGrowBy)),
      m_current(m_memory.get())
{
}

CCacheStream::CCacheStream(const std::string& fileName, std::uint32_t initialSize,
                           std::uint32_t threshold)
    : m_swapName(fileName), m_threshold(threshold == 0 ? kDefaultThreshold : threshold),
      m_nameGiven(TRUE)
{
    if (initialSize > m_threshold)
        initialSize = m_threshold;
    if (initialSize == 0)
        initialSize = kDefaultInitialSize;
    m_memory = std::make_unique<CMemoryStream>(initialSize, kMemoryGrowBy);
    m_current = m_memory.get();
}

CCacheStream::~CCacheStream()
{
    // Noted now because m_swapStream is reset before the answer is needed.
    const bool madeFile = m_swapStream != nullptr;
    m_current = nullptr;
    m_memory.reset();
    m_swapStream.reset(); // closes the file before it is removed
    if (madeFile && !m_nameGiven && m_tempFile)
        m_tempFile->EnableRemove();
    m_tempFile.reset();
}

std::uint32_t CCacheStream::GetSize()
{
    // The flush may itself move the contents into the file, so the size is measured only
    // afterwards.
    Flush();
    const std::uint32_t back = Tell();
    const std::uint32_t size = Seek(kStreamEnd);
    Seek(back);
    return size;
}

void* CCacheStream::GetBuffer()
{
    // Flushed first because the flush can free the memory stream; the pointer is taken from what
    // remains.
    Flush();
    return m_memory ? m_memory->GetData() : nullptr;
}

bool CCacheStream::IsOnFile() const
{
    return m_current != nullptr && m_current == m_swapStream.get();
}

std::uint32_t CCacheStream::DoRead(void* buffer, std::uint32_t count)
{
    const std::uint32_t got = m_current->Read(buffer, count);
    TakeError();
    return got;
}

std::uint32_t CCacheStream::DoWrite(const void* buffer, std::uint32_t count)
{
    // With a limit of 20480, writing 480 bytes at position 20000 stays in memory and 481 moves.
    // The 64-bit sum cannot wrap round to a small number.
    if (m_memory && std::uint64_t{m_current->Tell()} + count > m_threshold)
        SwapOut();
    const std::uint32_t put = m_current->Write(buffer, count);
    TakeError();
    return put;
}

std::uint32_t CCacheStream::DoSeek(std::uint32_t position)
{
    const std::uint32_t result = m_current->Seek(position);
    TakeError();
    return result;
}

void CCacheStream::DoFlush()
{
    m_current->Flush();
    if (m_memory && m_memory->GetBlockSize() > m_threshold)
        SwapOut();
    TakeError();
}

void CCacheStream::DoSetSize(std::uint32_t size)
{
    m_current->SetStreamSize(size);
    TakeError();
}

std::uint32_t CCacheStream::SwapOut()
{
    if (!m_memory || m_swapFailed)
        return m_current->Tell();

    if (!m_swapStream && m_swapName.empty()) {
        if (m_nameHandler.IsSet()) {
            // The handler may call SetSwapName on this stream, hence the second look at the name
            // below.
            const CCallbackLink handler = m_nameHandler;
            m_nameHandler.Clear(); // called only once
            handler.Call(this);
        }
        if (m_swapName.empty()) {
            m_tempFile = std::make_unique<CTempFile>("sgcache");
            m_swapName = m_tempFile->GetName();
        }
    }

    const std::uint32_t position = m_memory->Tell();
    m_memory->Seek(0);
    auto file = std::make_unique<CFileStream>(m_swapName, kSwapMode);
    if (file->GetError() == kStreamNoError) {
        file->CopyFrom(*m_memory);
        // Pushes buffered bytes out now, so that a full disk shows in the error check while the
        // memory copy still exists.
        file->Flush();
    }
    if (m_swapName.empty() || file->GetError() != kStreamNoError ||
        m_memory->GetError() != kStreamNoError) {
        // The file could not take the contents: they stay in memory, where they are safe.
        file.reset();
        if (m_tempFile) {
            m_tempFile->EnableRemove();
            m_tempFile.reset();
            m_swapName.clear();
        }
        m_swapFailed = true;
        return m_memory->Seek(position);
    }

    // m_current is redirected before the memory stream it pointed to is destroyed.
    m_swapStream = std::move(file);
    m_current = m_swapStream.get();
    m_memory.reset();
    return m_swapStream->Seek(position);
}

void CCacheStream::ResetError()
{
    // Both errors must go: one left in the inner stream would be copied back by the next
    // TakeError.
    CStream::ResetError();
    if (m_current != nullptr)
        m_current->ResetError();
}

void CCacheStream::TakeError()
{
    if (m_current != nullptr && m_current->GetError() != kStreamNoError)
        SetError(m_current->GetError());
}
