// The snap and glue switches and the two connection modes of the drawing view. They change no
// figure and record nothing; their buttons carry check marks and are never disabled.

#include "platform/framework/cmd_ui.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

namespace {

constexpr UINT ID_SNAP_ON_OFF = 32843;
constexpr UINT ID_GLUE_ON_OFF = 33159;
constexpr UINT ID_SMART_CONNECTION = 33232;
constexpr UINT ID_DIRECT_CONNECTION = 33233;
constexpr int kSmartConnection = 1;
constexpr int kDirectConnection = 2;

} // namespace

void CSchematView::OnSnapOnOff()
{
    m_bSnap = m_bSnap ? FALSE : TRUE;
}

void CSchematView::OnGlueOnOff()
{
    m_pContext->SetGlueOn(m_pContext->IsGlueOn() ? FALSE : TRUE);
}

void CSchematView::OnConnectionMode(int mode)
{
    // The mode that is on turns connecting off; the other mode takes its place.
    m_pContext->SetConnectionMode(m_pContext->GetConnectionMode() == mode ? 0 : mode);
}

void CSchematView::AddModeCommands()
{
    AddCommand(ID_SNAP_ON_OFF, [this] { OnSnapOnOff(); });
    AddCommand(ID_GLUE_ON_OFF, [this] { OnGlueOnOff(); });
    AddCommand(ID_SMART_CONNECTION, [this] { OnConnectionMode(kSmartConnection); });
    AddCommand(ID_DIRECT_CONNECTION, [this] { OnConnectionMode(kDirectConnection); });
    AddUpdate(ID_SNAP_ON_OFF, [this](CCmdUI& ui) {
        ui.Enable(TRUE);
        ui.SetCheck(m_bSnap ? 1 : 0);
    });
    AddUpdate(ID_GLUE_ON_OFF, [this](CCmdUI& ui) {
        ui.Enable(TRUE);
        ui.SetCheck(m_pContext->IsGlueOn() ? 1 : 0);
    });
    for (const int mode : {kSmartConnection, kDirectConnection}) {
        const UINT id = mode == kSmartConnection ? ID_SMART_CONNECTION : ID_DIRECT_CONNECTION;
        AddUpdate(id, [this, mode](CCmdUI& ui) {
            ui.Enable(TRUE);
            ui.SetCheck(m_pContext->GetConnectionMode() == mode ? 1 : 0);
        });
    }
}
