#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

class CStream;
struct z_stream_s;

/// Compresses and decompresses data between streams and memory blocks with zlib's deflate
/// method. A run starts with BeginCompression; its first Write or Compress makes it deflate,
/// its first Read, ReadAsync or Decompress makes it inflate; EndCompression finishes it.
/// Stream failures are recorded in the streams; zlib failures make the run fail (-1).
class CZCodec {
public:
    /// Run flags: the deflate level in bits 0-7, the deflate strategy in bits 8-15.
    static constexpr DWORD kLevelMask = 0xFF;
    static constexpr DWORD kStrategyShift = 8;
    /// Keep a CRC-32 over the compressed bytes: those read while inflating, those written while
    /// deflating.
    static constexpr DWORD kUpdateCrc = 0x10000;
    /// The compressed input starts with a gzip header (inflating).
    static constexpr DWORD kGzipHeader = 0x20000;
    /// The read limit of a new run: no limit.
    static constexpr DWORD kNoReadLimit = 0xFFFFFFFF;
    static constexpr std::size_t kDefaultBufferSize = 32768;
    static constexpr int kDefaultMemoryLevel = 8;

    CZCodec();
    CZCodec(std::size_t inBufferSize, std::size_t outBufferSize, int memoryLevel);
    CZCodec(const CZCodec&) = delete;
    CZCodec& operator=(const CZCodec&) = delete;
    virtual ~CZCodec();

    /// Starts a new run with the given flags, dropping whatever run was under way.
    virtual void BeginCompression(DWORD flags);
    /// Finishes the run: a deflating run writes the rest of the compressed data. Answers the
    /// input consumed (deflating) or the output produced (inflating) over the whole run, 0 for
    /// an idle run, -1 when the run failed.
    virtual long EndCompression();
    void BeginGzipRead(DWORD flags) { BeginCompression(flags | kGzipHeader); }

    /// Deflates count bytes of the block into the destination. Answers count, or -1.
    long Write(CStream& destination, const void* block, DWORD count);
    /// Inflates from the source into the block, at most count bytes. Answers the bytes produced,
    /// 0 once an earlier call reached the end of the compressed data, -1 after an error. Running
    /// out of input is no error: the call answers what it produced.
    long Read(CStream& source, void* block, DWORD count);
    /// As Read, for a source whose bytes may still be arriving: when the source holds fewer
    /// bytes than the next input piece needs, it records "pending" (797) on the source and
    /// answers what was produced so far.
    long ReadAsync(CStream& source, void* block, DWORD count);
    /// Deflates everything the source yields into the destination. Answers the input bytes
    /// consumed by this call, or -1.
    long Compress(CStream& source, CStream& destination);
    /// Inflates up to the end of the compressed data or of the input. Answers the bytes
    /// produced by this call, 0 once the end was reached earlier, or -1.
    long Decompress(CStream& source, CStream& destination);

    /// Limits the compressed bytes still to be read from the source.
    void SetReadLimit(DWORD count) { m_ReadLimit = count; }
    /// The read limit plus the input still buffered (saturating).
    DWORD GetReadRemaining() const;

    void SetCRC(DWORD crc) { m_Crc = crc; }
    DWORD GetCRC() const { return m_Crc; }
    void UpdateCRC(std::span<const BYTE> bytes);
    /// Carries the CRC over the four bytes of the value, most significant first.
    void UpdateCRCValue(DWORD value);

    bool IsOk() const { return m_Ok; }
    bool IsFinished() const { return m_Finished; }

private:
    enum class State { Idle, Inflating, Deflating };

    void InitState(State state, CStream* source);
    void InitDeflating();
    void InitInflating(CStream* source);
    bool ReadGzipHeader(CStream& source);
    void EndZlibState();
    /// Deflates all of zlib's input, writing back the output buffer whenever it is full.
    void DeflateInput();
    /// Writes the bytes of the output buffer to the destination and frees the buffer again.
    void WriteBack();
    /// Reads the next input piece when zlib has no input left and the limit allows. With
    /// waitForData, answers false (and records pending on the source) when the source does not
    /// yet hold the whole piece.
    bool FillInput(CStream& source, bool waitForData);
    long ReadInto(CStream& source, void* block, DWORD count, bool waitForData);

    State m_State = State::Idle;
    bool m_Ok = true;
    bool m_Finished = false;
    int m_MemoryLevel = kDefaultMemoryLevel;
    std::size_t m_InBufferSize = kDefaultBufferSize;
    std::size_t m_OutBufferSize = kDefaultBufferSize;
    std::vector<BYTE> m_InBuffer;  // allocated while a run uses it
    std::vector<BYTE> m_OutBuffer; // allocated while a deflating or decompressing run uses it
    CStream* m_Destination = nullptr;
    DWORD m_ReadLimit = kNoReadLimit;
    DWORD m_Crc = 0;
    DWORD m_Flags = 0;
    std::unique_ptr<z_stream_s> m_ZStream;
};
