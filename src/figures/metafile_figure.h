#pragma once

#include "figure/figure.h"
#include "platform/metafile/enh_metafile.h"
#include "platform/metafile/win_metafile.h"

#include <array>
#include <memory>
#include <span>
#include <string>

/// A vector picture: one enhanced metafile played into the figure's box. Windows metafiles are
/// turned into enhanced ones when loaded, and the figure keeps their placeable header. The
/// metafile is always played upright into the rectangle spanned by two opposite corners of the
/// box; new metafile figures are locked against rotation and flips. The figure owns the
/// metafile.
class CFile;

class CMetafileFigure : public CFigure {
public:
    /// The bytes the placeable header takes in the stored records: its 22 bytes and two zeros.
    static constexpr std::size_t kStoredPlaceableSize = 24;

    /// An empty metafile figure, locked against rotation and flips.
    CMetafileFigure();
    ~CMetafileFigure() override;
    CMetafileFigure(const CMetafileFigure&) = delete;
    CMetafileFigure& operator=(const CMetafileFigure&) = delete;

    // ---- Set-up.

    /// OriginX and OriginY.
    void SetPinPosition(double x, double y);
    /// Reads a Windows metafile file (see ReadWindowsMetafile); FALSE when it cannot be opened
    /// or read.
    BOOL LoadFile(const char* path);
    /// Reads a Windows metafile, with or without placeable header, from the stream's current
    /// position, turns it into an enhanced metafile and sizes the box from the placeable header.
    /// FALSE for a short stream, a header type other than 1 or 2, or no picture. Without a
    /// placeable header the box takes the converted picture's own frame.
    BOOL ReadWindowsMetafile(CFile* file);
    /// Reads an enhanced-metafile file and sizes the box from its frame; throws an int 0 when
    /// the file holds no enhanced metafile.
    BOOL LoadEnhancedFile(const char* path);
    /// Takes the metafile over and sizes the box from its frame (0.01 mm, times the drawing
    /// scale / 10). TRUE when the figure holds a metafile.
    BOOL SetMetafile(HENHMETAFILE emf);

    // ---- The metafile and its stored forms.

    HENHMETAFILE GetMetafile() const { return m_hEmf; }
    /// Takes the metafile over without touching the box (the records' cells place it); an
    /// earlier metafile is released.
    void AttachMetafile(HENHMETAFILE emf);
    /// Deletes the metafile.
    void ReleaseMetafile();
    const CPlaceableHeader& GetPlaceable() const { return m_Placeable; }
    void SetPlaceable(const CPlaceableHeader& header) { m_Placeable = header; }
    /// The placeable header as the records store it: 22 bytes little-endian, then two zeros.
    std::array<BYTE, kStoredPlaceableSize> GetStoredPlaceable() const;
    /// Takes the header from its stored form (the first 22 of the bytes; fewer clear it).
    void SetStoredPlaceable(std::span<const BYTE> bytes);

    /// The figure part of another metafile figure, a copy of its metafile and its header.
    void CopyFrom(const CMetafileFigure& other);
    void CopyFrom(const CFigure& other) override;

    // ---- Overrides.

    FigureType GetType() override { return FigureType::Metafile; }
    void InitDblClick() override;
    [[nodiscard]] std::unique_ptr<CFigure> Clone() override;
    void ReleaseSections() override;
    void SerializeFile(CArchiveEx& ar, int version) override;
    void Serialize(CArchive& ar, int version) override;
    int Draw() override;
    int GetRotatedBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                         int flag) override;
    CFigure* HitTest(CDPoint pagePoint, int layerTest) override;
    BOOL GetHandleAt(CDPoint pagePoint, HandleHit& hit, int ignored, BOOL setActive) override;

private:
    /// The rectangle the device points of the box's corners (0, 0) and (Width, Height) span.
    RECT GetDeviceRect();
    /// The box of a Windows metafile: the placeable header's box at its units per inch (1440
    /// when it gives 0), in document units without the drawing scale.
    CDPoint GetWindowsMetafileSize() const;
    /// Width and Height from the enhanced metafile's frame, times the drawing scale.
    void SizeFromFrame();

    HENHMETAFILE m_hEmf = 0; // owned
    CPlaceableHeader m_Placeable;
};
