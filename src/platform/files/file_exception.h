#pragma once

#include "platform/win_types.h"

#include <exception>
#include <string>
#include <utility>

/// The base of the framework's exceptions. Thrown and caught by value/const reference;
/// what() gives a short English description of the cause.
class CException : public std::exception {
public:
    /// A sentence for the user, naming the file where one is known.
    [[nodiscard]] virtual std::string GetErrorMessage() const = 0;
};

/// Memory ran short while growing a memory file.
class CMemoryException : public CException {
public:
    const char* what() const noexcept override;
    [[nodiscard]] std::string GetErrorMessage() const override;
};

/// A failed file operation. m_lOsError keeps the errno value behind it (-1 when none).
class CFileException : public CException {
public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    CFileException() = default;
    explicit CFileException(int cause, LONG osError = -1, std::string fileName = {})
        : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName))
    {
    }

    /// The cause that an errno value stands for (genericException when none fits).
    [[nodiscard]] static int ErrnoToException(int errnoValue);
    [[noreturn]] static void ThrowErrno(int errnoValue, const std::string& fileName = {});

    const char* what() const noexcept override;
    [[nodiscard]] std::string GetErrorMessage() const override;

    int m_cause = none;
    LONG m_lOsError = -1;
    std::string m_strFileName;
};

/// A failure of the framework archive: reading past the end of the data (endOfFile = 3), data
/// that is not in the expected form (badSchema), or the archive used in the wrong direction.
class CArchiveException : public CException {
public:
    enum {
        none,
        genericException,
        readOnly,  // written to while loading
        endOfFile, // read past the end of the data
        writeOnly, // read from while storing
        badIndex,
        badClass,
        badSchema, // the data is not in the form the reader expects
    };

    CArchiveException() = default;
    explicit CArchiveException(int cause, std::string fileName = {})
        : m_cause(cause), m_strFileName(std::move(fileName))
    {
    }

    const char* what() const noexcept override;
    [[nodiscard]] std::string GetErrorMessage() const override;

    int m_cause = none;
    std::string m_strFileName;
};
