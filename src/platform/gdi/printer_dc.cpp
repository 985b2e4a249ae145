/*
 * Draws pages into a 32-bit bitmap and sends them to a printer or a PDF file through Qt.
 * MeasurePrinter turns a setup into dots, and those measurements size the page bitmap, answer
 * capability queries and place the page on the sheet. A job runs StartDoc, then StartPage, drawing
 * and EndPage for each page, then EndDoc or AbortDoc; StartPage and EndPage also work with no job,
 * as a preview. m_pJob, m_bPageOpen and m_bHasPage record where that sequence stands.
 */
#include "platform/gdi/printer_dc.h"

#include "platform/gdi/raster_backend.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtPrintSupport/QPrinter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kTenthsOfMillimetrePerInch = 254;
constexpr COLORREF kPaperWhite = 0x00FFFFFF;
/// A page larger than this many dots (a poster at a high resolution) is not drawn.
constexpr std::int64_t kMaxPageDots = std::int64_t{1} << 28;

// A 600 dpi device whose page is whatever bitmap is selected, so its size is read from the device
// bounds on each query. It overrides capabilities only, so XOR modes and inverting blits keep the
// raster base's behaviour.
class CPrinterBackend : public CRasterBackend {
public:
    int GetDeviceCaps(int index) const override
    {
        const RECT page = GetDeviceBounds();
        const int width = page.right - page.left;
        const int height = page.bottom - page.top;
        switch (index) {
        case TECHNOLOGY: return DT_RASPRINTER;
        case LOGPIXELSX:
        case LOGPIXELSY: return kPrinterDotsPerInch;
        case HORZRES:
        case PHYSICALWIDTH: return width;
        case VERTRES:
        case PHYSICALHEIGHT: return height;
        case PHYSICALOFFSETX:
        case PHYSICALOFFSETY: return 0;
        // Millimetres, as the device reports its page size.
        case HORZSIZE: return width * kTenthsOfMillimetrePerInch / (kPrinterDotsPerInch * 10);
        case VERTSIZE: return height * kTenthsOfMillimetrePerInch / (kPrinterDotsPerInch * 10);
        case ASPECTX:
        case ASPECTY: return kPrinterDotsPerInch;
        case ASPECTXY: return 849; // the diagonal of a square dot: 600 x sqrt(2)
        default: return CRasterBackend::GetDeviceCaps(index);
        }
    }
};

// The mix modes a printer takes: the XOR family reads the paper, which a printer cannot, so
// it draws as a copy.
int PrinterMix(int rop2)
{
    switch (rop2) {
    case R2_XORPEN:
    case R2_NOTXORPEN:
    case R2_NOT: return R2_COPYPEN;
    default: return rop2;
    }
}

bool IsInvertingBlit(DWORD rop)
{
    return rop == SRCINVERT || rop == PATINVERT || rop == DSTINVERT;
}

/// A printer of a setup: its capabilities from the setup's measurements, its page the bitmap
/// the device context selects.
class CPrinterPageBackend : public CRasterBackend {
public:
    explicit CPrinterPageBackend(const CPrinterMetrics& metrics) : m_Metrics(metrics) {}

    int GetDeviceCaps(int index) const override
    {
        const CPrinterMetrics& m = m_Metrics;
        const int dpi = m.dotsPerInch;
        // The product is taken in 64 bits and the division drops the fraction: 2480 dots at 300
        // dpi give 629920 / 3000, so 209 mm.
        auto millimetres = [dpi](int dots) {
            return dpi > 0 ? static_cast<int>(std::int64_t{dots} * kTenthsOfMillimetrePerInch /
                                              (std::int64_t{dpi} * 10))
                           : 0;
        };
        switch (index) {
        case TECHNOLOGY: return DT_RASPRINTER;
        case LOGPIXELSX:
        case LOGPIXELSY:
        case ASPECTX:
        case ASPECTY: return dpi;
        case ASPECTXY: return static_cast<int>(std::lround(dpi * std::sqrt(2.0)));
        case HORZRES: return m.printableWidth;
        case VERTRES: return m.printableHeight;
        case PHYSICALWIDTH: return m.physicalWidth;
        case PHYSICALHEIGHT: return m.physicalHeight;
        case PHYSICALOFFSETX: return m.offsetX;
        case PHYSICALOFFSETY: return m.offsetY;
        case HORZSIZE: return millimetres(m.printableWidth);
        case VERTSIZE: return millimetres(m.printableHeight);
        default: return dpi > 0 ? CRasterBackend::GetDeviceCaps(index) : 0;
        }
    }

    void FillRegion(const CRegion& area, const CFillSpec& fill, int rop2,
                    const CRegion* clip) override
    {
        CRasterBackend::FillRegion(area, fill, PrinterMix(rop2), clip);
    }

    void DrawThinLine(POINT from, POINT to, const CThinLineSpec& line, int& phase,
                      const CRegion* clip) override
    {
        CThinLineSpec copy = line;
        copy.rop2 = PrinterMix(line.rop2);
        CRasterBackend::DrawThinLine(from, to, copy, phase, clip);
    }

    BOOL Blit(const CBlitSpec& blit, const CRegion* clip) override
    {
        // FALSE is returned before anything is drawn, so the page keeps its pixels; other raster
        // operations pass through unchanged.
        if (IsInvertingBlit(blit.rop))
            return FALSE;
        return CRasterBackend::Blit(blit, clip);
    }

private:
    CPrinterMetrics m_Metrics;
};

int ToDots(double tenths, int dotsPerInch)
{
    return static_cast<int>(std::lround(tenths * dotsPerInch / kTenthsOfMillimetrePerInch));
}

// The pixels of a 32-bit bitmap as an image of the same size.
QImage ToImage(const CBitmap& bitmap)
{
    BITMAP info{};
    if (!bitmap.GetSafeHandle() || !bitmap.GetBitmap(&info) || info.bmBitsPixel != 32)
        return {};
    QImage image(info.bmWidth, info.bmHeight, QImage::Format_RGB32);
    // 32-bit rows carry no padding, so one block copy fits the image, and a shorter copy counts as
    // failure. A page of kMaxPageDots takes 2^30 bytes, which a 32-bit LONG still holds.
    const LONG bytes = static_cast<LONG>(image.sizeInBytes());
    if (image.isNull() || bitmap.GetBitmapBits(bytes, image.bits()) != bytes)
        return {};
    // The bitmap leaves the top byte 0; the image's opaque pixels have it set.
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] |= 0xFF000000u;
    }
    return image;
}

} // namespace

std::unique_ptr<CDCBackend> MakePrinterBackend()
{
    return std::make_unique<CPrinterBackend>();
}

CPrinterMetrics MeasurePrinter(const CPrinterSetup& setup)
{
    // All-zero metrics are the failure value here; StartDoc and StartPage recognise it by a
    // `dotsPerInch` of 0.
    if (!setup.HasPrinter() || setup.dotsPerInch <= 0 || setup.dotsPerInch > 4800)
        return {};
    const bool landscape = setup.orientation == DMORIENT_LANDSCAPE;
    const int width = landscape ? setup.paperHeight : setup.paperWidth;
    const int height = landscape ? setup.paperWidth : setup.paperHeight;
    const RECT& m = setup.margins;
    // The turned sheet's border: its left side was the portrait sheet's top, and so on round.
    const RECT border = landscape ? RECT{m.top, m.left, m.bottom, m.right} : m;
    const int dpi = setup.dotsPerInch;
    // A scale of 0 or less counts as 100 and the rest is held to 10 to 400, so `enlarge` runs from
    // 10 down to 0.25. At 50 % it is 2: an A4 width at 300 dpi gives a `physicalWidth` of 4961
    // dots beside a `paperWidth` of 2480, and EndPage shrinks by that ratio.
    const double enlarge = 100.0 / std::clamp(setup.scale > 0 ? setup.scale : 100, 10, 400);
    auto dots = [dpi, enlarge](int tenths) { return ToDots(tenths * enlarge, dpi); };
    CPrinterMetrics metrics;
    metrics.dotsPerInch = dpi;
    metrics.paperWidth = ToDots(width, dpi);
    metrics.paperHeight = ToDots(height, dpi);
    metrics.physicalWidth = dots(width);
    metrics.physicalHeight = dots(height);
    metrics.offsetX = dots(border.left);
    metrics.offsetY = dots(border.top);
    metrics.printableWidth = dots(width - border.left - border.right);
    metrics.printableHeight = dots(height - border.top - border.bottom);
    // Borders that use up the sheet leave nothing to draw on. The size is multiplied in 64 bits
    // because two large `int` sides can overflow 32.
    if (metrics.printableWidth <= 0 || metrics.printableHeight <= 0 ||
        std::int64_t{metrics.physicalWidth} * metrics.physicalHeight > kMaxPageDots)
        return {};
    return metrics;
}

/// The open job: the file written beside its target (or the printer) and the painter that
/// puts each page on its sheet.
struct CPrinterDC::CJob {
    // Declaration order matters: members are destroyed in reverse, so the painter goes before its
    // device and the writer before the file it writes to. StartDoc sets either `file` with
    // `writer` or `printer`, not both.
    std::unique_ptr<QSaveFile> file;
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPrinter> printer;
    QPainter painter;
    bool started = false;

    QPagedPaintDevice* Device() const
    {
        return writer ? static_cast<QPagedPaintDevice*>(writer.get()) : printer.get();
    }

    ~CJob()
    {
        if (painter.isActive())
            painter.end();
    }
};

// No metrics are set here, so `dotsPerInch` stays 0 and both StartDoc and StartPage return
// SP_ERROR; the caller selects its own bitmap.
CPrinterDC::CPrinterDC() : CDC(MakePrinterBackend())
{
    m_bPrinting = TRUE;
}

// The base class is built before m_Metrics exists, so the setup is measured once for the backend
// and once for the member.
CPrinterDC::CPrinterDC(const CPrinterSetup& setup)
    : CDC(std::make_unique<CPrinterPageBackend>(MeasurePrinter(setup))), m_Setup(setup),
      m_Metrics(MeasurePrinter(setup))
{
    m_bPrinting = TRUE;
}

CPrinterDC::~CPrinterDC()
{
    if (m_pJob)
        AbortDoc();
    // m_Page is destroyed before the CDC base, so it has to be deselected while both still exist.
    if (m_pOldBitmap)
        SelectObject(m_pOldBitmap);
}

int CPrinterDC::StartDoc(const DOCINFO& info)
{
    if (m_pJob || m_Metrics.dotsPerInch == 0)
        return SP_ERROR;
    if (m_Setup.printsToFile && info.lpszOutput.empty())
        return SP_ERROR; // the PDF printer has no device to print on
    auto job = std::make_unique<CJob>();
    const QString title = QString::fromUtf8(info.lpszDocName.c_str());
    // Page sizes are kept upright: a sheet wider than high is an upright one turned.
    const double width = m_Metrics.paperWidth * 25.4 / m_Metrics.dotsPerInch;
    const double height = m_Metrics.paperHeight * 25.4 / m_Metrics.dotsPerInch;
    const bool turned = width > height;
    const QPageSize paper(turned ? QSizeF(height, width) : QSizeF(width, height),
                          QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    const QPageLayout layout(paper, turned ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(), QPageLayout::Millimeter, QMarginsF());
    if (!info.lpszOutput.empty()) {
        // An early return destroys `job`, and a QSaveFile destroyed without a commit drops its
        // temporary file.
        job->file = std::make_unique<QSaveFile>(QFile::decodeName(info.lpszOutput.c_str()));
        if (!job->file->open(QIODevice::WriteOnly))
            return SP_ERROR;
        job->writer = std::make_unique<QPdfWriter>(job->file.get());
        job->writer->setResolution(m_Metrics.dotsPerInch);
        job->writer->setPageLayout(layout);
        job->writer->setTitle(title);
        job->writer->setCreator(QStringLiteral("Schemograph"));
    } else {
        job->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        job->printer->setPrinterName(QString::fromStdString(m_Setup.deviceName));
        if (!job->printer->isValid())
            return SP_ERROR;
        // Puts the painter's origin at the sheet's corner rather than the printable area's, since
        // EndPage adds the offsets itself.
        job->printer->setFullPage(true);
        job->printer->setResolution(m_Metrics.dotsPerInch);
        job->printer->setPageLayout(layout);
        job->printer->setDocName(title);
    }
    // The job is stored only after its device has opened, so a failed StartDoc leaves the context
    // with no job and can be tried again.
    m_pJob = std::move(job);
    m_nPrintedPages = 0;
    return 1;
}

int CPrinterDC::StartPage()
{
    if (m_bPageOpen || m_Metrics.dotsPerInch == 0)
        return SP_ERROR;
    // The old page must leave the context before it is deleted: under GDI rules a bitmap is not
    // deleted while selected.
    if (m_pOldBitmap) {
        SelectObject(m_pOldBitmap);
        m_pOldBitmap = nullptr;
    }
    m_Page.DeleteObject();
    m_bHasPage = false;
    if (!m_Page.CreateBitmap(m_Metrics.printableWidth, m_Metrics.printableHeight, 1, 32, nullptr))
        return SP_ERROR;
    m_pOldBitmap = SelectObject(&m_Page);
    // The caller's mapping and clipping could make the white fill miss part of the page, so they
    // are neutralised for it and then restored.
    const int saved = SaveDC();
    SetMapMode(MM_TEXT);
    SetViewportOrg(0, 0);
    SetWindowOrg(0, 0);
    SelectClipRgn(nullptr);
    FillSolidRect(0, 0, m_Metrics.printableWidth, m_Metrics.printableHeight, kPaperWhite);
    RestoreDC(saved);
    m_bPageOpen = true;
    return 1;
}

int CPrinterDC::EndPage()
{
    if (!m_bPageOpen)
        return SP_ERROR;
    // Both flags change before any printing, so a page whose output fails is still closed and
    // readable through GetSheet.
    m_bPageOpen = false;
    m_bHasPage = true;
    if (!m_pJob)
        return 1; // a page to look at only
    const QImage image = ToImage(m_Page);
    if (image.isNull())
        return SP_ERROR;
    CJob& job = *m_pJob;
    // Beginning the painter opens the first sheet by itself; calling newPage() there as well would
    // put out a blank one. Waiting until now also lets EndDoc recognise a job that had no page.
    if (!job.started) {
        if (!job.painter.begin(job.Device()))
            return SP_ERROR;
        job.started = true;
    } else if (!job.Device()->newPage()) {
        return SP_ERROR;
    }
    job.painter.setRenderHint(QPainter::LosslessImageRendering);
    // The scale below multiplies the current transform, so without a reset a second page at 50 %
    // would come out at about 25 %.
    job.painter.resetTransform();
    if (m_Metrics.physicalWidth != m_Metrics.paperWidth && m_Metrics.physicalWidth > 0) {
        const double shrink = static_cast<double>(m_Metrics.paperWidth) / m_Metrics.physicalWidth;
        job.painter.scale(shrink, shrink); // the print scale
    }
    job.painter.drawImage(QPoint(m_Metrics.offsetX, m_Metrics.offsetY), image);
    ++m_nPrintedPages;
    return 1;
}

int CPrinterDC::EndDoc()
{
    if (!m_pJob)
        return SP_ERROR;
    std::unique_ptr<CJob> job = std::move(m_pJob);
    if (m_bPageOpen)
        EndPage();
    // Ending the painter completes the output, so it comes before the writer is released and the
    // file committed.
    if (job->painter.isActive() && !job->painter.end())
        return SP_ERROR;
    if (job->file) {
        job->writer.reset(); // the writer finishes the file before it is put in place
        if (!job->started) {
            job->file->cancelWriting();
            return 1; // no page: nothing to put in place
        }
        if (!job->file->commit())
            return SP_ERROR;
    }
    return 1;
}

int CPrinterDC::AbortDoc()
{
    if (!m_pJob)
        return SP_ERROR;
    std::unique_ptr<CJob> job = std::move(m_pJob);
    m_bPageOpen = false;
    // Aborted before the painter ends, since ending it would complete the job.
    if (job->printer)
        job->printer->abort();
    if (job->painter.isActive())
        job->painter.end();
    if (job->file) {
        job->writer.reset();
        job->file->cancelWriting();
        job->file.reset(); // the file written so far is removed; the target stays as it was
    }
    return 1;
}

BOOL CPrinterDC::GetSheet(CBitmap& sheet) const
{
    if (!m_bHasPage)
        return FALSE;
    const QImage page = ToImage(m_Page);
    if (page.isNull())
        return FALSE;
    // The sheet is built in physical dots, so with a print scale it has more or fewer dots than
    // the real paper and is not scaled back.
    QImage whole(m_Metrics.physicalWidth, m_Metrics.physicalHeight, QImage::Format_RGB32);
    if (whole.isNull())
        return FALSE;
    whole.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels of `whole` are read.
        QPainter painter(&whole);
        painter.drawImage(QPoint(m_Metrics.offsetX, m_Metrics.offsetY), page);
    }
    std::vector<DWORD> pixels(static_cast<std::size_t>(whole.width()) * whole.height());
    for (int y = 0; y < whole.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
        for (int x = 0; x < whole.width(); ++x)
            pixels[static_cast<std::size_t>(y) * whole.width() + x] = row[x] & 0x00FFFFFFu;
    }
    // The caller's bitmap is dropped only now, so the failures above leave it as it was.
    sheet.DeleteObject();
    return sheet.CreateBitmap(whole.width(), whole.height(), 1, 32, pixels.data());
}
