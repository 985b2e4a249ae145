/*
 * Turns errno values into framework causes, and causes into text. ErrnoToException picks the
 * cause, which the exception carries together with the file name. When text is wanted, CauseText
 * uses the cause as a row number in the table of that exception class. what() returns the row's
 * short form, while GetErrorMessage passes its sentence through FillIn to put the name in.
 */
#include "platform/files/file_exception.h"

#include <cerrno>
#include <iterator>

namespace {

/// A cause's sentence: "%1" stands for the file name.
struct CCauseText {
    const char* brief;
    const char* sentence;
};

// The row number is the cause, so the rows must stay in the order of the enum in CFileException.
constexpr CCauseText kFileCauses[] = {
    {"no error", "No error occurred while accessing %1."},
    {"file error", "An unexpected error occurred while accessing %1."},
    {"file not found", "%1 was not found."},
    {"bad path", "%1 contains an invalid path."},
    {"too many open files", "%1 could not be opened because there are too many open files."},
    {"access denied", "Access to %1 was denied."},
    {"invalid file", "An invalid file was used for %1."},
    {"current directory", "%1 could not be removed because it is the current folder."},
    {"directory full", "%1 could not be created because the folder is full."},
    {"bad seek", "Seek failed on %1."},
    {"hardware I/O error", "A hardware I/O error was reported while accessing %1."},
    {"sharing violation", "A sharing violation occurred while accessing %1."},
    {"lock violation", "A locking violation occurred while accessing %1."},
    {"disk full", "The disk is full while accessing %1."},
    {"end of file", "An attempt was made to access %1 past its end."},
};

// Rows follow the enum in CArchiveException, whose numbers differ from the file causes: 3 is
// endOfFile here but badPath there. The last three rows share a sentence, so only what() tells
// them apart.
constexpr CCauseText kArchiveCauses[] = {
    {"no error", "No error occurred while reading or writing %1."},
    {"archive error", "An unexpected error occurred while reading or writing %1."},
    {"archive is loading", "Tried to write to %1 while it was being read."},
    {"unexpected end of file", "An unexpected end of file was found while reading %1."},
    {"archive is storing", "Tried to read from %1 while it was being written."},
    {"bad index", "%1 has an unexpected format."},
    {"bad class", "%1 has an unexpected format."},
    {"unexpected format", "%1 has an unexpected format."},
};

// Stops the build when a cause is added without its row; two swapped rows would still pass.
static_assert(std::size(kFileCauses) == CFileException::endOfFile + 1);
static_assert(std::size(kArchiveCauses) == CArchiveException::badSchema + 1);

template <std::size_t N>
const CCauseText& CauseText(const CCauseText (&table)[N], int cause)
{
    // Causes are plain ints that callers may set freely, so one outside the table, such as 15 for
    // a file, gets row 1.
    if (cause < 0 || static_cast<std::size_t>(cause) >= N)
        return table[1]; // the generic cause
    return table[cause];
}

// With an empty name, "Access to %1 was denied." becomes "Access to the file was denied."
std::string FillIn(const char* sentence, const std::string& fileName)
{
    const std::string name = fileName.empty() ? std::string("the file") : fileName;
    std::string text(sentence);
    const auto at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z')
        text.front() = static_cast<char>(text.front() - 'a' + 'A'); // "the file was not found."
    return text;
}

} // namespace

const char* CMemoryException::what() const noexcept
{
    return "out of memory";
}

std::string CMemoryException::GetErrorMessage() const
{
    return "Out of memory.";
}

// Several errno values share one cause. The causes removeCurrentDir, directoryFull and endOfFile
// never come from here.
int CFileException::ErrnoToException(int errnoValue)
{
    switch (errnoValue) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST: return accessDenied;
    // CFile::Read and CFile::Write pass EACCES in place of EBADF, so using a file against its
    // access mode gives accessDenied instead.
    case EBADF: return invalidFile;
    case ESPIPE: return badSeek;
    case EIO: return hardIO;
    case EAGAIN:
    case EBUSY:
    case ETXTBSY: return sharingViolation;
    case EDEADLK:
    case ENOLCK: return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    default: return genericException;
    }
}

void CFileException::ThrowErrno(int errnoValue, const std::string& fileName)
{
    // Keeps the raw errno beside the cause: ENOSPC and EFBIG both give diskFull, and m_lOsError
    // still tells which it was.
    throw CFileException(ErrnoToException(errnoValue), errnoValue, fileName);
}

const char* CFileException::what() const noexcept
{
    // Points to a string literal, so the text outlives the exception and nothing is allocated.
    return CauseText(kFileCauses, m_cause).brief;
}

std::string CFileException::GetErrorMessage() const
{
    return FillIn(CauseText(kFileCauses, m_cause).sentence, m_strFileName);
}

const char* CArchiveException::what() const noexcept
{
    return CauseText(kArchiveCauses, m_cause).brief;
}

std::string CArchiveException::GetErrorMessage() const
{
    return FillIn(CauseText(kArchiveCauses, m_cause).sentence, m_strFileName);
}
