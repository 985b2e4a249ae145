/*
 * Adds a preview column to the toolkit's file dialog and redraws it whenever the current file
 * changes. A path passes the check box and the extension table before the program's function makes
 * a bitmap of it; the pixels are then copied into a toolkit image, the bitmap is deleted and the
 * image is scaled into the label. The check box writes m_bShowPreview, which MakePreview reads on
 * each call, so the setting carries over to the next run of the same object.
 */
#include "platform/dialogs/file_dialog_preview.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi_object.h"

#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

/// The preview area of 141 x 126 dialog units in pixels of the dialog font.
constexpr int kPreviewWidth = 141 * 3 / 2;
// Integer division makes the area 211 by 204 pixels (423 / 2 and 1638 / 8).
constexpr int kPreviewHeight = 126 * 13 / 8;
/// Larger bitmaps are not drawn: their pixels would be copied for nothing.
constexpr long long kMaxPreviewPixels = 64LL << 20;

// Extensions are stored in capitals without the dot, the form IsPreviewed compares with.
struct PreviewExtension {
    const char* extension;
    int kind;
};

constexpr PreviewExtension kPreviewExtensions[] = {
    {"BMP", PreviewKind::Bitmap},        {"JPG", PreviewKind::JpegGif},
    {"GIF", PreviewKind::JpegGif},       {"PCT", PreviewKind::Pict},
    {"TIF", PreviewKind::Tiff},          {"TIFF", PreviewKind::Tiff},
    {"PNG", PreviewKind::Png},           {"WMF", PreviewKind::MetafileTarga},
    {"EMF", PreviewKind::MetafileTarga}, {"TGA", PreviewKind::MetafileTarga},
};

/// The bitmap's pixels as a toolkit image; a null image for none.
QImage PreviewImageOf(HBITMAP handle)
{
    // Only 32-bit bitmaps pass, because the rows are copied unchanged into a format of four bytes
    // per pixel. The product is widened so that it cannot overflow before the test. At the limit,
    // 8192 by 8192 pixels take 268435456 bytes, which still fits the LONG sizes below.
    BITMAP info{};
    CBitmap* bitmap = handle ? CBitmap::FromHandle(handle) : nullptr;
    if (!bitmap || !bitmap->GetBitmap(&info) || info.bmWidth <= 0 || info.bmHeight <= 0 ||
        static_cast<long long>(info.bmWidth) * info.bmHeight > kMaxPreviewPixels ||
        info.bmBitsPixel != 32)
        return {};
    QImage image(info.bmWidth, info.bmHeight, QImage::Format_RGB32);
    const LONG bytes = static_cast<LONG>(image.sizeInBytes());
    std::vector<BYTE> bits(static_cast<std::size_t>(info.bmWidth) * info.bmHeight * 4);
    if (bitmap->GetBitmapBits(static_cast<LONG>(bits.size()), bits.data()) != bytes)
        return {};
    for (int y = 0; y < info.bmHeight; ++y)
        std::memcpy(image.scanLine(y), bits.data() + static_cast<std::size_t>(y) * info.bmWidth * 4,
                    static_cast<std::size_t>(info.bmWidth) * 4);
    return image;
}

} // namespace

CFileDialogWithPreview::CFileDialogWithPreview(BOOL openFile, std::string defaultExtension,
                                               std::string fileName, DWORD flags,
                                               std::string filter, CWnd* parent)
    : COpenFileDialog(openFile, std::move(defaultExtension), std::move(fileName), flags,
                      std::move(filter), parent)
{
}

void CFileDialogWithPreview::SetTemplate(UINT templateId, UINT /*explorerTemplateId*/)
{
    // The number is only kept for GetTemplate; the controls are built in PrepareToolkitDialog.
    m_nTemplate = templateId;
}

BOOL CFileDialogWithPreview::IsPreviewed(const std::string& path) const
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return FALSE;
    std::string extension = path.substr(dot + 1);
    // The parameter is unsigned char because toupper is undefined for negative values, which bytes
    // above 127 can be in a plain char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const PreviewExtension& entry : kPreviewExtensions) {
        // With the default kinds (1 + 2 + 4 = 7), "photo.jpg" matches bit 2 and is previewed,
        // while "scan.tiff" needs bit 32 and is not.
        if (extension == entry.extension)
            return (m_nPreviewKinds & entry.kind) != 0 ? TRUE : FALSE;
    }
    return FALSE;
}

HBITMAP CFileDialogWithPreview::MakePreview(const std::string& path) const
{
    // Calling an empty std::function throws, so a dialog without a maker answers 0 here.
    if (!m_bShowPreview || !m_previewMaker || !IsPreviewed(path))
        return 0;
    return m_previewMaker(path);
}

void CFileDialogWithPreview::PrepareToolkitDialog(QFileDialog& dialog)
{
    // The toolkit's own dialog, so that the preview can stand beside the file list.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // With any other layout the dialog still works, only without the preview column.
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return;
    auto* column = new QVBoxLayout;
    auto* area = new QLabel(&dialog);
    area->setObjectName(QStringLiteral("preview%1").arg(kPreviewArea));
    area->setFixedSize(kPreviewWidth, kPreviewHeight);
    area->setAlignment(Qt::AlignCenter);
    area->setFrameShape(QFrame::StyledPanel);
    auto* show = new QCheckBox(QStringLiteral("Show preview"), &dialog);
    show->setObjectName(QStringLiteral("check%1").arg(kShowPreview));
    show->setChecked(m_bShowPreview != FALSE);
    column->addWidget(area);
    column->addWidget(show);
    column->addStretch();
    // The column count is the index of the first free column; spanning all rows keeps the preview
    // beside the whole dialog.
    grid->addLayout(column, 0, grid->columnCount(), grid->rowCount(), 1);

    // The area is cleared first, so a file without a preview does not keep the picture of the one
    // before.
    const auto draw = [this, area](const QString& file) {
        area->clear();
        const HBITMAP bitmap = MakePreview(file.toStdString());
        if (!bitmap)
            return;
        const QImage image = PreviewImageOf(bitmap);
        // The image holds its own copy of the pixels, so the bitmap can go now; deleting it before
        // the null test frees it on both paths.
        DeleteObject(bitmap);
        if (image.isNull())
            return;
        // The aspect ratio is kept and small pictures are enlarged: 400 by 400 becomes 204 by 204.
        area->setPixmap(QPixmap::fromImage(
            image.scaled(area->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    };
    QObject::connect(&dialog, &QFileDialog::currentChanged, area, draw);
    QObject::connect(show, &QCheckBox::toggled, area, [this, area, draw, &dialog](bool on) {
        // Must be set before draw, since MakePreview returns 0 while the member is off.
        m_bShowPreview = on ? TRUE : FALSE;
        const QStringList chosen = dialog.selectedFiles();
        if (on && !chosen.isEmpty())
            draw(chosen.front());
        else
            area->clear();
    });
}
