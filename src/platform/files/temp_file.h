#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

/// The folder for temporary files: $TMPDIR when it names a folder, else "/tmp".
std::string GetTempFolder();

/// A scratch file under a name that nobody else had: created exclusively (never an existing
/// file or a link planted under a guessable name), readable and writable by the user only, and
/// removed when its owner lets it go, also when that happens through an exception.
class CTemporaryFile {
public:
    /// Makes "<folder>/<prefix>XXXXXX<suffix>" with a random part; the folder defaults to
    /// GetTempFolder(). A '/' in the prefix or suffix becomes '_', so the file stays in the
    /// folder. Empty when no file could be made; errno tells why.
    [[nodiscard]] static std::optional<CTemporaryFile>
    Create(std::string_view prefix, std::string_view suffix = {}, std::string_view folder = {});
    /// Makes exactly this file; empty when anything exists under the name.
    [[nodiscard]] static std::optional<CTemporaryFile> CreateAt(std::string path);

    CTemporaryFile(CTemporaryFile&& other) noexcept;
    CTemporaryFile& operator=(CTemporaryFile&& other) noexcept;
    CTemporaryFile(const CTemporaryFile&) = delete;
    CTemporaryFile& operator=(const CTemporaryFile&) = delete;
    ~CTemporaryFile();

    /// Gives the file up: it stays on disk, and its path is returned.
    std::string Release();
    /// Removes the file now; true when it is gone.
    bool Remove();

    /// The path; empty once released or removed.
    const std::string& GetPath() const { return m_Path; }

private:
    explicit CTemporaryFile(std::string path) : m_Path(std::move(path)) {}

    std::string m_Path;
};
