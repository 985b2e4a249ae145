#pragma once

#include "platform/memory/global_memory.h"
#include "platform/win_types.h"

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

class COleDataSource;

/// A device-dependent bitmap; on the clipboard here a packed DIB stands for it.
inline constexpr UINT CF_BITMAP = 2;
/// A packed DIB: BITMAPINFOHEADER, colour table and rows.
inline constexpr UINT CF_DIB = 8;
inline constexpr UINT CF_PALETTE = 9;

/// The data a paste or a drop reads: the clipboard's, or a data source's (a drag inside this
/// process). Every block it hands out is a copy the caller owns (ReadBytesInPlace alone lends
/// the held bytes for the length of one call), and every read is bounded by the limit the
/// caller gives, so data from another program cannot make it allocate more.
class COleDataObject {
public:
    COleDataObject() = default;
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    /// Reads the clipboard from now on. FALSE while another window holds the clipboard open.
    BOOL AttachClipboard();
    /// Reads the data source (not owned; it outlives the reads).
    void Attach(COleDataSource* source);
    /// Reads nothing any more.
    void Release();
    BOOL IsAttached() const { return m_bClipboard || m_pSource != nullptr; }

    /// Whether the format is offered. CF_BITMAP counts as offered when a packed DIB is.
    BOOL IsDataAvailable(UINT format) const;
    /// A copy of the format's bytes; FALSE, with `bytes` empty, when the format is not offered,
    /// cannot be rendered or holds more than `limit` bytes.
    BOOL GetBytes(UINT format, std::vector<BYTE>& bytes, std::size_t limit) const;
    /// A copy of the format's block, owned by the caller; 0 as GetBytes answers FALSE.
    [[nodiscard]] HGLOBAL GetGlobalData(UINT format, std::size_t limit) const;
    /// Reads the format's bytes where they lie, without a copy: `read` gets a read-only view
    /// that is valid only while it runs (the clipboard stays open and the block locked
    /// meanwhile, so `read` must not change the clipboard or the data source). FALSE, without
    /// calling `read`, as GetBytes answers FALSE. An exception from `read` passes through, the
    /// clipboard closed and the block unlocked again.
    BOOL ReadBytesInPlace(UINT format, std::size_t limit,
                          const std::function<void(std::span<const BYTE>)>& read) const;

private:
    BOOL m_bClipboard = FALSE;
    COleDataSource* m_pSource = nullptr;
};
