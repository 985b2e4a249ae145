/*
 * Builds a device context whose backend depends on the recorded device and which is the sink of
 * its own calls. OnCall stores each reported call in m_Calls, and GetCallTexts turns that list
 * into text, in call order.
 */
#include "platform/gdi/recording_dc.h"

#include "platform/gdi/printer_dc.h"
#include "platform/gdi/raster_backend.h"

#include <algorithm>
#include <memory>

namespace {

std::unique_ptr<CDCBackend> MakeBackend(RecordedDevice device)
{
    if (device == RecordedDevice::Printer)
        return MakePrinterBackend();
    return std::make_unique<CRasterBackend>();
}

} // namespace

CRecordingDC::CRecordingDC() : CRecordingDC(RecordedDevice::Screen) {}

CRecordingDC::CRecordingDC(RecordedDevice device) : CDC(MakeBackend(device))
{
    m_bPrinting = device == RecordedDevice::Printer ? TRUE : FALSE;
    if (device == RecordedDevice::Metafile) {
        m_pReferenceDC = std::make_unique<CDC>();
        m_pReferenceDC->CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        SetAttribDC(m_pReferenceDC.get());
    }
    // Set last, so nothing done during the set-up above is recorded.
    SetCallSink(this);
}

CRecordingDC::~CRecordingDC()
{
    // Detached first: the base class destructor runs after m_Calls is gone, so a sink still
    // attached then could append to a dead vector.
    SetCallSink(nullptr);
    // The reference device goes first; nothing may measure on it any more.
    SetAttribDC(nullptr);
}

std::vector<std::string> CRecordingDC::GetCallTexts() const
{
    std::vector<std::string> texts;
    texts.reserve(m_Calls.size());
    for (const CDCCall& call : m_Calls)
        texts.push_back(call.ToString());
    return texts;
}

std::vector<std::string>
CRecordingDC::GetCallTexts(std::initializer_list<std::string_view> names) const
{
    std::vector<std::string> texts;
    for (const CDCCall& call : m_Calls) {
        // Whole names are compared, case included; an empty list selects nothing.
        if (std::ranges::find(names, std::string_view(call.name)) != names.end())
            texts.push_back(call.ToString());
    }
    return texts;
}
