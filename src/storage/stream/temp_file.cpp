/*
 * Creates temporary files and decides at destruction whether they stay. Ownership sits in a
 * CTemporaryFile, and calling Release on it leaves the file on disk; the destructors do so unless
 * removal was enabled. The name is copied at creation and stays empty on failure, which is what
 * IsValid tests. CTempFileStream adds a stream that is opened by name on first use.
 */
#include "storage/stream/temp_file.h"

#include "storage/stream/file_stream.h"

#include <cerrno>
#include <utility>

namespace {

// How many numbered names a CTempFileStream tries before it gives up.
constexpr std::uint32_t kMaxNumberedAttempts = 100000;

} // namespace

std::string TempFolderName()
{
    return GetTempFolder();
}

std::string CreateTempName(std::string_view leadingText)
{
    // Release gives up ownership and supplies the name, so the file survives the local object.
    std::optional<CTemporaryFile> file = CTemporaryFile::Create(leadingText);
    return file ? file->Release() : std::string();
}

CTempFile::CTempFile(std::string_view leadingText, BYTE flag)
    : m_file(CTemporaryFile::Create(leadingText)), m_flag(flag)
{
    if (m_file)
        m_name = m_file->GetPath();
}

CTempFile::~CTempFile()
{
    if (m_file && m_remove == 0)
        m_file->Release(); // the file outlives the object
}

CTempFileStream::CTempFileStream(std::string_view leadingText, std::uint32_t flag) : m_flag(flag)
{
    Adopt(CTemporaryFile::Create(leadingText));
}

CTempFileStream::CTempFileStream(std::string_view leadingText, std::string_view extension,
                                 std::uint32_t counterStart, std::uint32_t flag)
    : m_flag(flag)
{
    std::string stem = TempFolderName() + "/";
    // A slash in the leading text would name another folder, so "a/b" becomes "a_b".
    for (const char c : leadingText)
        stem += c == '/' ? '_' : c;
    const std::string tail = extension.empty() ? std::string(".tmp") : std::string(extension);
    std::uint32_t counter = counterStart;
    for (std::uint32_t attempt = 0; attempt < kMaxNumberedAttempts; ++attempt, ++counter) {
        std::optional<CTemporaryFile> file =
            CTemporaryFile::CreateAt(stem + std::to_string(counter) + tail);
        if (file) {
            Adopt(std::move(file));
            return;
        }
        // errno must still be the one set by CreateAt, so no other call may come between.
        if (errno != EEXIST)
            return; // the folder refuses new files: every further name would fail as well
    }
}

CTempFileStream::~CTempFileStream()
{
    m_stream.reset(); // closes the file before it may be removed
    if (m_file && m_remove == 0)
        m_file->Release();
}

CFileStream* CTempFileStream::GetStream(StreamOpenMode mode)
{
    // Later calls return the existing stream and ignore their mode.
    if (!m_stream)
        m_stream = std::make_unique<CFileStream>(m_name, mode);
    return m_stream.get();
}

void CTempFileStream::Adopt(std::optional<CTemporaryFile> file)
{
    m_file = std::move(file);
    if (m_file)
        m_name = m_file->GetPath();
}
