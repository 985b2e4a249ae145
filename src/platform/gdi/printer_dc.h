#pragma once

#include "platform/gdi/dc.h"

#include <memory>

class CDCBackend;

/// The resolution of the printer-like raster device.
inline constexpr int kPrinterDotsPerInch = 600;

/// A raster device that describes itself as a printer: LOGPIXELSX and LOGPIXELSY 600,
/// TECHNOLOGY DT_RASPRINTER, the page (HORZRES, VERTRES, PHYSICALWIDTH, PHYSICALHEIGHT) the
/// size of the bitmap drawn into and no unprintable margin. It draws into the bitmap selected
/// into its device context with the same pixel rules as any raster device.
[[nodiscard]] std::unique_ptr<CDCBackend> MakePrinterBackend();

/// A printer's page drawn as pixels at 600 dots per inch: a device context that prints
/// (IsPrinting) into the bitmap selected into it, which holds the page or a band of it.
class CPrinterDC : public CDC {
public:
    CPrinterDC();
};
