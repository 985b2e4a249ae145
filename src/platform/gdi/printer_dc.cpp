#include "platform/gdi/printer_dc.h"

#include "platform/gdi/raster_backend.h"

namespace {

constexpr int kTenthsOfMillimetrePerInch = 254;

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

} // namespace

std::unique_ptr<CDCBackend> MakePrinterBackend()
{
    return std::make_unique<CPrinterBackend>();
}

CPrinterDC::CPrinterDC() : CDC(MakePrinterBackend())
{
    m_bPrinting = TRUE;
}
