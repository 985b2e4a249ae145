#pragma once

#include "platform/gdi/dc.h"
#include "platform/metafile/enh_metafile.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

class CEmfRecordingBackend;

/// A device context that records an enhanced metafile, in pixels of its reference device. Lines,
/// polylines, polygons, rectangles, ellipses, arcs, TextOut and paths are recorded as those
/// calls with the pens, brushes, fonts and modes they use; region fills, FillRect, DrawText and
/// single pixels as the device lays them out (regions filled with a brush), blits as
/// StretchDIBits, and the clip region whenever it changes. Played back at the size it was
/// recorded, the metafile gives the same pixels as drawing directly.
///
/// The attribute device (the reference device, "DISPLAY" without one) answers GetDeviceCaps,
/// except that TECHNOLOGY is DT_METAFILE.
class CMetaFileDC : public CDC, private CDCCallSink {
public:
    CMetaFileDC();
    ~CMetaFileDC() override;

    /// Starts recording. `reference` gives the resolution and size (the screen without one);
    /// `frame` (0.01 mm, may be null) the picture's frame, which is otherwise the bounds of
    /// what was drawn; `description` (may be null) the application and picture names separated
    /// by '\0' and ended by two. `fileName` (may be null) is where CloseEnhanced writes the
    /// metafile as well. FALSE when already recording.
    BOOL CreateEnhanced(CDC* reference, const char* fileName, const RECT* frame,
                        const char* description);
    /// Ends the recording and answers the metafile; 0 when not recording or the file cannot be
    /// written. The device context can record again afterwards.
    HENHMETAFILE CloseEnhanced();

    /// Makes the recording go to `file`, from its start, in blocks as it is made, instead of
    /// being kept whole in memory: for a metafile that is only written out. The file's first
    /// bytes are room for the header, zeros until the caller writes the header that
    /// CloseStreamed answers over them. Call it before anything is drawn; FALSE when not
    /// recording or when records were made already.
    BOOL StreamTo(std::FILE* file);
    /// Ends a streamed recording: the records left are written to the file, and the header
    /// record, its nBytes counting the whole metafile, is answered. Empty when a write failed
    /// or the recording does not stream (it then goes on). The file name given to
    /// CreateEnhanced is not written.
    std::optional<CByteBlock> CloseStreamed();

private:
    friend class CEmfRecordingBackend;

    explicit CMetaFileDC(CEmfRecordingBackend* recorder);
    bool WantsText(DCOp op) const override { return op == DCOp::TextOut; }
    void OnCall(const CDCCallView& call) override;

    CEmfRecordingBackend* m_Recorder = nullptr;
    std::string m_FileName;
};

/// A new metafile device context recording (see CMetaFileDC::CreateEnhanced); null on failure.
std::unique_ptr<CMetaFileDC> CreateEnhMetaFile(CDC* reference, const char* fileName,
                                               const RECT* frame, const char* description);
/// Ends the recording of the device context, which is destroyed, and answers the metafile.
HENHMETAFILE CloseEnhMetaFile(std::unique_ptr<CMetaFileDC> dc);
