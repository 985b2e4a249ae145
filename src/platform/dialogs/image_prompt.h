#pragma once

#include "platform/dialogs/dialog.h"
#include "platform/gdi/bitmap.h"

#include <memory>

class CImagePrompt;
class CPage;

/// What answers the picture options dialog's preview requests: a picture of the dialog's
/// current choices (owned by the dialog from then on), or none. `pictureSize` receives the size
/// of the picture that the choices give, which a large picture's preview shows reduced.
class CImagePreviewSource {
public:
    virtual ~CImagePreviewSource() = default;
    virtual std::unique_ptr<CBitmap> MakeImagePreview(const CImagePrompt& prompt,
                                                      SIZE& pictureSize) = 0;
};

/// The picture options of the Graphic File export: size, bit count, what is drawn and the
/// zoom, with a preview of the picture. The program fills the members before DoModal and reads
/// them back after IDOK.
class CImagePrompt : public CDialog {
public:
    explicit CImagePrompt(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CImagePrompt"; }
    INT_PTR DoModal() override;

    /// The picture size in pixels when the size does not follow the zoom.
    int m_Width = 200;
    int m_Height = 200;
    /// The bit count of the file (1, 4, 8 or 24); 0 for a format of its own depth, whose
    /// dialog offers no choice.
    int m_BitCount = 24;
    /// Non-zero: the picture's size follows the zoom instead of m_Width x m_Height.
    int m_UseZoom = 1;
    /// What is drawn: 0 the page, 1 its figures, 2 the selection.
    int m_Range = 2;
    /// Non-zero: the zoom is the view's (m_ViewZoom); zero: 100 %.
    int m_UseViewZoom = 0;
    /// 0 PNG, 1 JPEG, 2 GIF, TGA or EMF, 8 TIFF; -1 (the default) BMP.
    int m_FormatKind = -1;
    /// The JPEG quality, 0 to 100, offered for JPEG only.
    int m_JpegQuality = 75;
    /// Kept as it is given.
    int m_ExtraOption = 1;
    /// The page of the active view (the dialog only hands it to the preview).
    CPage* m_pPage = nullptr;
    /// The active view's zoom factor.
    double m_ViewZoom = 1.0;
    /// Answers the preview; none shows no preview.
    CImagePreviewSource* m_pPreviewSource = nullptr;
};
