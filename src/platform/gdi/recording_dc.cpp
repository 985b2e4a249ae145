#include "platform/gdi/recording_dc.h"

#include "platform/gdi/raster_backend.h"

#include <algorithm>
#include <memory>

CRecordingDC::CRecordingDC() : CDC(std::make_unique<CRasterBackend>())
{
    SetCallSink(this);
}

CRecordingDC::~CRecordingDC()
{
    SetCallSink(nullptr);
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
        if (std::ranges::find(names, std::string_view(call.name)) != names.end())
            texts.push_back(call.ToString());
    }
    return texts;
}
