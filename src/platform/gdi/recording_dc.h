#pragma once

#include "platform/gdi/dc.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The device a recording device context stands for.
enum class RecordedDevice {
    Screen,   // a memory device context of the screen, 96 dots per inch
    Printer,  // the printer-like raster device: 600 dots per inch, IsPrinting
    Metafile, // a metafile being recorded: it measures on its attribute DC, the screen
};

/// A memory device context that also keeps every call made on it, in order, so that tests can
/// check the calls a drawing makes where the calls matter rather than the pixels. Select a
/// bitmap into it to see the pixels as well.
class CRecordingDC : public CDC, private CDCCallSink {
public:
    CRecordingDC();
    explicit CRecordingDC(RecordedDevice device);
    ~CRecordingDC() override;

    std::span<const CDCCall> GetCalls() const { return m_Calls; }
    /// The calls as text ("LineTo(80, 0)"), all of them or only those of the given names.
    std::vector<std::string> GetCallTexts() const;
    std::vector<std::string> GetCallTexts(std::initializer_list<std::string_view> names) const;
    void ClearCalls() { m_Calls.clear(); }

private:
    void OnCall(const CDCCallView& call) override { m_Calls.push_back(CDCCall::FromView(call)); }

    std::vector<CDCCall> m_Calls;
    std::unique_ptr<CDC> m_pReferenceDC; // the attribute DC of a metafile
};
