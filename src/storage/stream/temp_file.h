#pragma once

#include "platform/files/temp_file.h"
#include "platform/win_types.h"
#include "storage/stream/stream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CFileStream;

/// The folder for temporary files of the storage code.
std::string TempFolderName();

/// Makes a new, empty file with a fresh name in the temporary folder, created exclusively, and
/// answers its name; empty when no file could be made. The caller removes the file.
std::string CreateTempName(std::string_view leadingText);

/// Names a temporary file (made empty and exclusively at once). The file is removed with the
/// object when EnableRemove was called, and stays otherwise.
class CTempFile {
public:
    explicit CTempFile(std::string_view leadingText, BYTE flag = 0);
    ~CTempFile();
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;

    const std::string& GetName() const { return m_name; }
    BOOL IsValid() const { return m_name.empty() ? FALSE : TRUE; }
    void EnableRemove(BOOL remove = TRUE) { m_remove = remove ? 1 : 0; }
    BYTE GetFlag() const { return m_flag; }

private:
    std::optional<CTemporaryFile> m_file;
    std::string m_name;
    BYTE m_flag = 0;
    BYTE m_remove = 0;
};

/// A temporary file together with a file stream on it, made on the first GetStream. The file is
/// removed with the object when EnableRemove was called.
class CTempFileStream {
public:
    explicit CTempFileStream(std::string_view leadingText, std::uint32_t flag = 0);
    /// Names of the form <folder>/<leading text><counter><extension> (".tmp" when none is
    /// given), trying one counter after the other from the start value until a name is free.
    CTempFileStream(std::string_view leadingText, std::string_view extension,
                    std::uint32_t counterStart, std::uint32_t flag = 0);
    ~CTempFileStream();
    CTempFileStream(const CTempFileStream&) = delete;
    CTempFileStream& operator=(const CTempFileStream&) = delete;

    const std::string& GetName() const { return m_name; }
    /// The file stream, opened with the mode of the first call.
    CFileStream* GetStream(StreamOpenMode mode);
    BOOL IsValid() const { return m_name.empty() ? FALSE : TRUE; }
    void EnableRemove(BOOL remove = TRUE) { m_remove = remove ? 1 : 0; }
    std::uint32_t GetFlag() const { return m_flag; }

private:
    void Adopt(std::optional<CTemporaryFile> file);

    std::optional<CTemporaryFile> m_file;
    std::string m_name;
    std::unique_ptr<CFileStream> m_stream;
    std::uint32_t m_flag = 0;
    BYTE m_remove = 0;
};
