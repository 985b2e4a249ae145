// The stored form of a connector in the program's own files.

#include "core/file_records.h"
#include "figures/connector_figure.h"

namespace {

/// Before this format the ends followed the geometry record, and connectors were always 1-D.
constexpr int kEndsInBaseFormat = 19;
/// The first format that stores the segment pins of a routed connector.
constexpr int kPinFormat = 27;
/// The formats 6 to 18 stored the glue kinds of the ends after the routed flag.
constexpr int kConnectKindsFormat = 6;

} // namespace

void CConnectorFigure::SerializeFile(CArchiveEx& ar, int version)
{
    CGeometryFigure::SerializeFile(ar, version);
    const bool old = ar.IsLoading() && version < kEndsInBaseFormat;
    if (old) {
        for (CCell* cell : {&BeginX(), &BeginY(), &EndX(), &EndY()})
            cell->SerializeFile(ar);
    }
    BYTE routed = m_routed;
    SerializeByte(ar, routed);
    m_routed = routed != 0 ? 1 : 0;
    if (m_routed != 0 && (ar.IsStoring() || version >= kPinFormat)) {
        for (int i = 0; i < kPinCount; ++i) {
            BYTE state = static_cast<BYTE>(GetPinState(i));
            SerializeByte(ar, state);
            SetPinState(i, state <= 2 ? state : 0); // 0 free, 1 x pinned, 2 y pinned
        }
    }
    if (!old)
        return;
    if (version >= kConnectKindsFormat) {
        SerializeLong(ar, m_BeginConnectKind);
        SerializeLong(ar, m_EndConnectKind);
    } else {
        m_BeginConnectKind = 0;
        m_EndConnectKind = 0;
    }
    Set2DFlag(FALSE);
}
