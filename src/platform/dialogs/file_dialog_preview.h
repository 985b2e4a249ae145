#pragma once

#include "platform/dialogs/open_file_dialog.h"
#include "platform/gdi/gdi_types.h"

#include <functional>
#include <string>

/// The kinds of files a preview dialog draws, a bit each (`m_nPreviewKinds`).
struct PreviewKind {
    static constexpr int Bitmap = 0x01;
    static constexpr int JpegGif = 0x02;
    static constexpr int Pict = 0x04;
    static constexpr int Tiff = 0x20;
    static constexpr int Png = 0x40;
    static constexpr int MetafileTarga = 0x80; // WMF, EMF and TGA
};

/// The open dialog of the picture commands: beside the file list, a preview area (141 x 126
/// dialog units) shows the file under the cursor, drawn by the program's own readers, with a
/// "Show preview" check box. The program gives the drawing of a preview as a function; the
/// dialog draws only files whose kind `m_nPreviewKinds` names. Scripted answers go through the
/// file dialog hook, which notes the preview kinds.
class CFileDialogWithPreview : public COpenFileDialog {
public:
    /// The picture of the file at the path as a bitmap the dialog owns from then on; 0 when
    /// there is none.
    using PreviewMaker = std::function<HBITMAP(const std::string& path)>;

    static constexpr UINT kPreviewArea = 1111;
    static constexpr UINT kShowPreview = 1211;

    CFileDialogWithPreview(BOOL openFile, std::string defaultExtension, std::string fileName,
                           DWORD flags, std::string filter, CWnd* parent = nullptr);

    const char* GetRuntimeClassName() const { return "CFileDialogWithPreview"; }
    /// The dialog templates that hold the preview area (the program's 306).
    void SetTemplate(UINT templateId, UINT explorerTemplateId);
    UINT GetTemplate() const { return m_nTemplate; }
    /// Whether a file of the path's extension is previewed under `m_nPreviewKinds`.
    BOOL IsPreviewed(const std::string& path) const;
    /// The preview of the file as the dialog draws it; 0 without one (the caller deletes it).
    HBITMAP MakePreview(const std::string& path) const;

    /// The kinds previewed; the constructor gives bitmaps, JPEG and GIF, and PICT.
    int m_nPreviewKinds = PreviewKind::Bitmap | PreviewKind::JpegGif | PreviewKind::Pict;
    /// "Show preview": the preview area draws only while it is on.
    BOOL m_bShowPreview = TRUE;
    PreviewMaker m_previewMaker;

protected:
    void PrepareToolkitDialog(QFileDialog& dialog) override;
    int GetAskedPreviewKinds() const override { return m_nPreviewKinds; }

private:
    UINT m_nTemplate = 0;
};
