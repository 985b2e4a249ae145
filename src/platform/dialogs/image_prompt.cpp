/*
 * Shows the picture options window and keeps the CImagePrompt members in step with its controls.
 * DoModal first asks the dialog hook for an answer and builds the window only when there is none.
 * The controls are filled from the members and connected to a refresh step, which copies the
 * choices back into the members, hands the dialog to its preview source and shows the returned
 * bitmap. Because the source reads the choices from the members, the copying has to come before
 * each preview request. OK copies the choices once more before IDOK is returned.
 */
#include "platform/dialogs/image_prompt.h"

#include "platform/dialogs/dialog_window.h"
#include "platform/gdi/dib.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPalette>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

/// The side of the square the preview is fitted into, in pixels.
constexpr int kPreviewSide = 240;
/// The largest picture side the dialog accepts.
constexpr int kMaxPictureSide = 16384;
// Runs parallel to depthTexts in RunImagePrompt: entry i is the bit count behind text i. The
// fallback there selects index 3, so 24 has to stay last.
constexpr int kBitCounts[] = {1, 4, 8, 24};

/// The bitmap's pixels as an image; a null image when they cannot be read.
QImage ImageOfBitmap(const CBitmap& bitmap)
{
    // The size is checked first because it becomes the size of both the image and the requested
    // rows.
    BITMAP description{};
    if (!bitmap.GetBitmap(&description) || description.bmWidth <= 0 || description.bmHeight <= 0)
        return {};
    const int width = description.bmWidth;
    const int height = description.bmHeight;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first, as QImage keeps them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // RGB32 takes four bytes a pixel, so its rows need no padding and match a 32-bit DIB's rows;
    // GetDIBits can therefore write straight into the image's memory. Anything but the full number
    // of rows counts as a failure, so a partly filled image is never returned.
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull() ||
        GetDIBits(nullptr, bitmap, 0, static_cast<UINT>(height), image.bits(), &info,
                  DIB_RGB_COLORS) != height)
        return {};
    return image;
}

// Builds the window, runs it and returns IDOK or IDCANCEL. The controls are children of the local
// window and are deleted with it. The lambdas capture locals by reference, which holds because
// exec() returns before this function's frame ends.
int RunImagePrompt(CImagePrompt& dialog)
{
    // Widgets need a QApplication; under a bare QCoreApplication, or none, the dialog counts as
    // cancelled.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* layout = new QHBoxLayout(&window);
    auto* options = new QVBoxLayout;
    layout->addLayout(options);

    auto* ranges = new QGroupBox(QStringLiteral("Export"), &window);
    auto* rangeLayout = new QVBoxLayout(ranges);
    auto* rangeChoices = new QButtonGroup(&window);
    const char* rangeTexts[] = {"The whole &page", "All &figures", "The &selection"};
    for (int range = 0; range < 3; ++range) {
        auto* button = new QRadioButton(QString::fromLatin1(rangeTexts[range]), ranges);
        button->setChecked(range == dialog.m_Range);
        // The button's id is the m_Range value, so checkedId() can be stored in the member
        // directly.
        rangeChoices->addButton(button, range);
        rangeLayout->addWidget(button);
    }
    // An m_Range outside 0 to 2 has checked no button. Choosing the first one keeps checkedId()
    // from returning -1 later.
    if (!rangeChoices->checkedButton())
        rangeChoices->button(0)->setChecked(true);
    options->addWidget(ranges);

    auto* sizes = new QGroupBox(QStringLiteral("Size"), &window);
    auto* sizeLayout = new QFormLayout(sizes);
    auto* useZoom = new QCheckBox(QStringLiteral("Size follows the &zoom"), sizes);
    useZoom->setChecked(dialog.m_UseZoom != 0);
    sizeLayout->addRow(useZoom);
    auto* useViewZoom = new QCheckBox(QStringLiteral("Use the &view's zoom"), sizes);
    useViewZoom->setChecked(dialog.m_UseViewZoom != 0);
    sizeLayout->addRow(useViewZoom);
    auto* width = new QSpinBox(sizes);
    width->setRange(1, kMaxPictureSide);
    // Values outside the range are moved to its nearest end: 0 becomes 1 and 20000 becomes 16384.
    width->setValue(std::clamp(dialog.m_Width, 1, kMaxPictureSide));
    sizeLayout->addRow(QStringLiteral("&Width (pixels):"), width);
    auto* height = new QSpinBox(sizes);
    height->setRange(1, kMaxPictureSide);
    height->setValue(std::clamp(dialog.m_Height, 1, kMaxPictureSide));
    sizeLayout->addRow(QStringLiteral("&Height (pixels):"), height);
    options->addWidget(sizes);

    auto* format = new QFormLayout;
    QComboBox* depth = nullptr;
    // With a bit count of 0 the box is not made and depth stays null; the later uses test for
    // that, so m_BitCount remains 0.
    if (dialog.m_BitCount != 0) {
        depth = new QComboBox(&window);
        depth->setObjectName(QStringLiteral("colours"));
        const char* depthTexts[] = {"Black and white (1 bit)", "16 colours (4 bits)",
                                    "256 colours (8 bits)", "True colour (24 bits)"};
        for (int i = 0; i < 4; ++i) {
            // The bit count travels as the item's data, so reading the choice back does not depend
            // on the text or the position.
            depth->addItem(QString::fromLatin1(depthTexts[i]), kBitCounts[i]);
            if (kBitCounts[i] == dialog.m_BitCount)
                depth->setCurrentIndex(i);
        }
        // A bit count missing from the table, such as 16, selects true colour. Without this the
        // box would stay on its first entry, black and white.
        if (std::find(std::begin(kBitCounts), std::end(kBitCounts), dialog.m_BitCount) ==
            std::end(kBitCounts))
            depth->setCurrentIndex(3);
        format->addRow(QStringLiteral("&Colours:"), depth);
    }
    QSpinBox* quality = nullptr;
    if (dialog.m_FormatKind == 1) {
        quality = new QSpinBox(&window);
        quality->setRange(0, 100);
        quality->setValue(std::clamp(dialog.m_JpegQuality, 0, 100));
        format->addRow(QStringLiteral("JPEG &quality:"), quality);
    }
    options->addLayout(format);
    options->addStretch(1);

    auto* previewSide = new QVBoxLayout;
    auto* preview = new QLabel(&window);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setFixedSize(kPreviewSide, kPreviewSide);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::Box);
    // The picture's own white stands out from the dialog's face.
    QPalette previewColors = preview->palette();
    previewColors.setColor(QPalette::Window, Qt::darkGray);
    preview->setPalette(previewColors);
    // A label does not paint its background by itself; without this the dark grey would not show.
    preview->setAutoFillBackground(true);
    previewSide->addWidget(preview);
    auto* pictureSize = new QLabel(&window);
    pictureSize->setObjectName(QStringLiteral("pictureSize"));
    previewSide->addWidget(pictureSize);
    previewSide->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    previewSide->addWidget(buttons);
    layout->addLayout(previewSide);

    // The controls' choices in the members, as the preview and OK read them.
    const auto readChoices = [&] {
        dialog.m_Range = rangeChoices->checkedId();
        dialog.m_UseZoom = useZoom->isChecked() ? 1 : 0;
        dialog.m_UseViewZoom = useViewZoom->isChecked() ? 1 : 0;
        dialog.m_Width = width->value();
        dialog.m_Height = height->value();
        if (depth)
            dialog.m_BitCount = depth->currentData().toInt();
        if (quality)
            dialog.m_JpegQuality = quality->value();
    };
    const auto refresh = [&] {
        // The preview source receives the dialog object, so the members must hold the new choices
        // before it is called.
        readChoices();
        // Width and height count only while the size does not follow the zoom, and the view's zoom
        // only while it does, so the two groups are enabled in turn.
        width->setEnabled(!useZoom->isChecked());
        height->setEnabled(!useZoom->isChecked());
        useViewZoom->setEnabled(useZoom->isChecked());
        std::unique_ptr<CBitmap> bitmap;
        SIZE size{0, 0};
        if (dialog.m_pPreviewSource)
            bitmap = dialog.m_pPreviewSource->MakeImagePreview(dialog, size);
        const QImage image = bitmap ? ImageOfBitmap(*bitmap) : QImage();
        // Reached when there is no source, when it returns no bitmap, or when the bitmap's pixels
        // cannot be read.
        if (image.isNull()) {
            preview->setPixmap({});
            preview->setText(QStringLiteral("No preview"));
            pictureSize->clear();
            return;
        }
        // Only a picture larger than the square is scaled: 480 x 120 is shown as 240 x 60, while
        // 100 x 50 keeps its size. The fast transformation picks existing pixels instead of
        // blending them, so no new colours appear.
        const QImage shown = image.width() > kPreviewSide || image.height() > kPreviewSide
                                 ? image.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio,
                                                Qt::FastTransformation)
                                 : image;
        preview->setPixmap(QPixmap::fromImage(shown));
        // The size comes from the source and not from the image, which may be a reduced version of
        // the picture.
        pictureSize->setText(QStringLiteral("%1 x %2 pixels").arg(size.cx).arg(size.cy));
    };
    // The signals are connected after the controls got their first values, so filling them starts
    // no refresh; the call below makes the first preview.
    QObject::connect(rangeChoices, &QButtonGroup::idClicked, &window, refresh);
    QObject::connect(useZoom, &QCheckBox::toggled, &window, refresh);
    QObject::connect(useViewZoom, &QCheckBox::toggled, &window, refresh);
    QObject::connect(width, &QSpinBox::valueChanged, &window, refresh);
    QObject::connect(height, &QSpinBox::valueChanged, &window, refresh);
    if (depth)
        QObject::connect(depth, &QComboBox::currentIndexChanged, &window, refresh);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    refresh();

    PrepareDialogWindow(window, "Picture Options", dialog.GetParentWnd());
    if (window.exec() != QDialog::Accepted)
        return IDCANCEL;
    // The JPEG quality box is not connected to refresh, so a change made there last reaches the
    // member only here.
    readChoices();
    return IDOK;
}

} // namespace

INT_PTR CImagePrompt::DoModal()
{
    // The test is whether an answer exists, not its value, so an answer of 0 is returned as well.
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunImagePrompt(*this);
}
