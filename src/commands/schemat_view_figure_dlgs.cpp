// The drawing view's per-figure settings dialogs: Behaviour, Protection, Double-Click and
// Information. Each shows the first target figure and applies what the user changed to every
// target figure in one undo step, a record of the old value and a run of the new one per
// setting.

#include "app/hyperlink.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "platform/dialogs/figure_dlgs.h"
#include "platform/framework/message_box.h"
#include "platform/text/win_format.h"
#include "view/schemat_view.h"

#include <array>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Runs four modal dialogs on the figures GetFormatTargets returns, and does nothing without a
// document or a target. A handler fills its dialog from the front target, and only an OK opens an
// edit; the views are refreshed after a cancel too. Behaviour and Protection send each changed
// value through ApplySettingPair, while Double-Click sends its action and page through
// ApplyDblClickPair. Both helpers need the edit to be open already, because they record into it.
// Information handles the front target alone and sets the new texts on the figure directly.
constexpr UINT IDS_FIGURE_DLG_NO_MEMORY = 33197;
constexpr UINT ID_BEHAVIOUR_DIALOG = 32861;
constexpr UINT ID_PROTECTION_DIALOG = 32856;
constexpr UINT ID_DBLCLICK_DIALOG = 32904;
constexpr UINT ID_INFORMATION_DIALOG = 33025;
constexpr int kRunActionDblClick = 10;
constexpr int kStandardDblClick = 1;

// Scans the figure's action rows and stops at the first whose Action value is exactly 0.0; a row
// holding 1.0 does not count. Empty row slots are skipped, and a figure without rows gives false.
bool HasRunnableActionRow(const CFigure& figure)
{
    for (const auto& row : figure.GetActions()) {
        if (row && row->Action.GetValue() == 0.0)
            return true;
    }
    return false;
}

/// Takes away the double-click actions the figure cannot carry out: following a link it does
/// not have, and what its kind does not offer.
void ForbidDblClickActions(CDblClickDlg& dialog, CFigure& figure)
{
    // Slot n - 1 points at the flag for action n, so writing through the array changes the dialog
    // itself. Action 10 is not among them: OnDblClickDialog sets m_bAllow10 on its own.
    std::array<BOOL*, 9> allow = {&dialog.m_bAllow1, &dialog.m_bAllow2, &dialog.m_bAllow3,
                                  &dialog.m_bAllow4, &dialog.m_bAllow5, &dialog.m_bAllow6,
                                  &dialog.m_bAllow7, &dialog.m_bAllow8, &dialog.m_bAllow9};
    // Takes action numbers from 1 to 9; 0 or 10 would index outside the array. Flags are only
    // cleared here, so calls for several figures add up: a group forbids 6 and a picture forbids
    // 2, 3 and 6, and a selection of both, each with a link, loses 2, 3 and 6.
    const auto forbid = [&allow](std::initializer_list<int> actions) {
        for (int action : actions)
            *allow[static_cast<std::size_t>(action - 1)] = FALSE;
    };
    const CHyperlink* link = figure.GetHyperlink();
    if (!link || link->GetKind() == CHyperlink::None)
        forbid({5});
    // A figure type without a case of its own loses all nine actions, so a new type needs a case
    // here before its double-click can be set.
    switch (figure.GetType()) {
    case FigureType::Group: forbid({6}); break;
    case FigureType::Geometry:
    case FigureType::Connector: forbid({3, 6}); break;
    case FigureType::Picture:
    case FigureType::Metafile: forbid({2, 3, 6}); break;
    case FigureType::Guide: forbid({2, 3, 4, 6}); break;
    case FigureType::OleObject: forbid({2, 3}); break;
    default: forbid({1, 2, 3, 4, 5, 6, 7, 8, 9}); break;
    }
}

} // namespace

void CSchematView::AddFigureDialogCommands()
{
    AddCommand(ID_BEHAVIOUR_DIALOG, [this] { OnBehaviourDialog(); });
    AddCommand(ID_PROTECTION_DIALOG, [this] { OnProtectionDialog(); });
    AddCommand(ID_DBLCLICK_DIALOG, [this] { OnDblClickDialog(); });
    AddCommand(ID_INFORMATION_DIALOG, [this] { OnInformationDialog(); });
}

// Records the present value first and then runs a second record that carries the new one. The
// caller reads the present value from the figure before the call, since afterwards the figure may
// already hold the new one. The recorded object is handed over to the document, while the one that
// is run lives only for this call.
void CSchematView::ApplySettingPair(CFigure* figure, int kind, int present, int value)
{
    m_pDoc->RecordEdit(std::make_unique<CEditRecord>(kind, figure, present));
    CEditRecord change(kind, figure, value);
    m_pDoc->RunEditRecord(change, TRUE);
}

// Does for double-click settings what ApplySettingPair does for single numbers. Action and page
// travel together in one payload, so the old pair is read in full before the new pair is run. Each
// payload moves into its record, which makes the local pointers empty afterwards.
void CSchematView::ApplyDblClickPair(CFigure* figure, int action, int page)
{
    auto present = std::make_unique<DblClickPayload>();
    present->action = figure->GetDblClickSettings().action;
    present->targetPage = figure->GetDblClickSettings().page;
    m_pDoc->RecordEdit(
        std::make_unique<CEditRecord>(EditKind::DblClickAction, figure, std::move(present)));
    auto chosen = std::make_unique<DblClickPayload>();
    chosen->action = action;
    chosen->targetPage = page;
    CEditRecord change(EditKind::DblClickAction, figure, std::move(chosen));
    m_pDoc->RunEditRecord(change, TRUE);
}

void CSchematView::OnBehaviourDialog()
{
    const std::vector<CFigure*> targets = GetFormatTargets();
    if (!m_pDoc || targets.empty())
        return;
    // The nothrow form returns null when memory runs out, which is what makes the message below
    // reachable; plain new would throw instead.
    std::unique_ptr<CBehaviorDlg> dialog(new (std::nothrow) CBehaviorDlg);
    if (!dialog) {
        AfxMessageBox(IDS_FIGURE_DLG_NO_MEMORY);
        return;
    }
    const CFigure& first = *targets.front();
    dialog->m_b2D = first.Is2D();
    dialog->m_ObjHandles = first.GetObjHandles();
    dialog->m_CtrlHandles = first.GetCtrlHandles();
    dialog->m_AlignBox = first.GetAlignBox();
    dialog->m_ResizeBehaviour = first.GetResizeBehaviour();
    // An OLE object anywhere in the selection keeps every figure as it is dimensioned.
    dialog->m_bCanSwitch1D = TRUE;
    for (const SelectionEntry* entry : m_Selection) {
        if (entry->pFigure && entry->pFigure->GetType() == FigureType::OleObject)
            dialog->m_bCanSwitch1D = FALSE;
    }
    // Declared outside the OK branch because the refresh at the end needs it; after a cancel it is
    // still FALSE.
    BOOL switched = FALSE;
    if (dialog->DoModal() == IDOK) {
        const CBehaviorDlg& chosen = *dialog;
        // The selection frames are updated before the edit opens and before any figure changes.
        m_pDoc->UpdateSelectionFrames();
        m_pDoc->BeginEdit();
        for (CFigure* figure : targets) {
            // The switch needs both the user's change and permission from the whole selection. One
            // figure for which Set1D returns nonzero is enough to set the flag for the final
            // refresh.
            if (chosen.m_b2DChanged && chosen.m_bCanSwitch1D && figure->Set1D(chosen.m_b2D))
                switched = TRUE;
            // The changed flags keep a mixed selection mixed: a setting the user left alone is not
            // written, even where the figures differ from the front one whose values were shown.
            if (chosen.m_bObjHandlesChanged)
                ApplySettingPair(figure, FigurePropertyId::ObjHandles, figure->GetObjHandles(),
                                 chosen.m_ObjHandles ? 1 : 0);
            if (chosen.m_bCtrlHandlesChanged)
                ApplySettingPair(figure, FigurePropertyId::CtrlHandles, figure->GetCtrlHandles(),
                                 chosen.m_CtrlHandles ? 1 : 0);
            if (chosen.m_bAlignBoxChanged)
                ApplySettingPair(figure, FigurePropertyId::AlignBox, figure->GetAlignBox(),
                                 chosen.m_AlignBox ? 1 : 0);
            if (chosen.m_bResizeBehaviourChanged)
                ApplySettingPair(figure, FigurePropertyId::ResizeBehaviour,
                                 figure->GetResizeBehaviour(), chosen.m_ResizeBehaviour);
        }
        m_pDoc->EndEdit();
    }
    dialog.reset();
    // Switching between 1-D and 2-D changes the sections the shape tables show.
    m_pDoc->RefreshAllViews(nullptr, switched);
}

void CSchematView::OnProtectionDialog()
{
    const std::vector<CFigure*> targets = GetFormatTargets();
    if (!m_pDoc || targets.empty())
        return;
    std::unique_ptr<CProtectDlg> dialog(new (std::nothrow) CProtectDlg);
    if (!dialog) {
        AfxMessageBox(IDS_FIGURE_DLG_NO_MEMORY);
        return;
    }
    const CFigure& first = *targets.front();
    dialog->m_LockWidth = first.GetLockWidth();
    dialog->m_LockHeight = first.GetLockHeight();
    dialog->m_LockAspect = first.GetLockAspect();
    dialog->m_LockMoveX = first.GetLockMoveX();
    dialog->m_LockMoveY = first.GetLockMoveY();
    dialog->m_LockRotate = first.GetLockRotate();
    dialog->m_LockBegin = first.GetLockBegin();
    dialog->m_LockEnd = first.GetLockEnd();
    dialog->m_LockDelete = first.GetLockDelete();
    if (dialog->DoModal() == IDOK) {
        const CProtectDlg& d = *dialog;
        m_pDoc->BeginEdit();
        for (CFigure* figure : targets) {
            // The table is rebuilt for each figure because its present column holds that figure's
            // own locks. All nine are read before the first is applied, so the old values recorded
            // do not depend on changes made earlier in the loop.
            const struct {
                BOOL changed;
                int kind;
                BOOL present;
                BOOL value;
            } locks[] = {
                {d.m_bLockBeginChanged, FigurePropertyId::LockBegin, figure->GetLockBegin(),
                 d.m_LockBegin},
                {d.m_bLockEndChanged, FigurePropertyId::LockEnd, figure->GetLockEnd(), d.m_LockEnd},
                {d.m_bLockDeleteChanged, FigurePropertyId::LockDelete, figure->GetLockDelete(),
                 d.m_LockDelete},
                {d.m_bLockHeightChanged, FigurePropertyId::LockHeight, figure->GetLockHeight(),
                 d.m_LockHeight},
                {d.m_bLockAspectChanged, FigurePropertyId::LockAspect, figure->GetLockAspect(),
                 d.m_LockAspect},
                {d.m_bLockRotateChanged, FigurePropertyId::LockRotate, figure->GetLockRotate(),
                 d.m_LockRotate},
                {d.m_bLockWidthChanged, FigurePropertyId::LockWidth, figure->GetLockWidth(),
                 d.m_LockWidth},
                {d.m_bLockMoveXChanged, FigurePropertyId::LockMoveX, figure->GetLockMoveX(),
                 d.m_LockMoveX},
                {d.m_bLockMoveYChanged, FigurePropertyId::LockMoveY, figure->GetLockMoveY(),
                 d.m_LockMoveY},
            };
            for (const auto& lock : locks) {
                // Both flags are brought to exactly 0 or 1 before they go into a record, whatever
                // nonzero value a BOOL holds.
                if (lock.changed)
                    ApplySettingPair(figure, lock.kind, lock.present ? 1 : 0, lock.value ? 1 : 0);
            }
        }
        m_pDoc->EndEdit();
    }
    dialog.reset();
    Redraw();
    m_pDoc->RefreshAllViews(nullptr, FALSE);
}

void CSchematView::OnDblClickDialog()
{
    const std::vector<CFigure*> targets = GetFormatTargets();
    if (!m_pDoc || targets.empty())
        return;
    std::unique_ptr<CDblClickDlg> dialog(new (std::nothrow) CDblClickDlg);
    if (!dialog) {
        AfxMessageBox(IDS_FIGURE_DLG_NO_MEMORY);
        return;
    }
    CDrawing& drawing = m_pDoc->GetDrawing();
    CFigure& first = *targets.front();
    const bool runnable = HasRunnableActionRow(first);
    const int action = first.GetDblClick();
    // A figure set to action 10 without a runnable row is shown as action 1 instead, since action
    // 10 is not allowed in that case. Pressing OK then stores what is shown.
    dialog->m_Action = action == kRunActionDblClick && !runnable ? kStandardDblClick : action;
    dialog->m_bAllow10 = runnable ? TRUE : FALSE;
    // The figure stores a page number while the dialog works with positions in the page list. If
    // page number 7 sits at index 2, the dialog gets 2, and GetPageNumberAt turns 2 back into 7
    // after OK. A number that is not found gives a negative index and is shown as the first page.
    const int pageIndex = drawing.FindPageIndexByNumber(first.GetDblClickPage());
    dialog->m_nPage = pageIndex >= 0 ? pageIndex : 0;
    // The dialog gets only a pointer into this vector, so the vector must stay alive and unchanged
    // until DoModal returns.
    const std::vector<std::string> names = GetPageNames();
    dialog->m_nPages = static_cast<int>(names.size());
    dialog->m_pPageNames = names.data();
    dialog->m_nCurPage = m_nPageIndex;
    // Runs over the whole selection, so an action stays on offer only if no selected figure rules
    // it out.
    for (const SelectionEntry* entry : m_Selection) {
        if (entry->pFigure)
            ForbidDblClickActions(*dialog, *entry->pFigure);
    }
    if (dialog->DoModal() == IDOK) {
        const int page = drawing.GetPageNumberAt(dialog->m_nPage);
        m_pDoc->BeginEdit();
        // There are no changed flags here: OK gives every target both the chosen action and the
        // chosen page, even those that had other settings.
        for (CFigure* figure : targets)
            ApplyDblClickPair(figure, dialog->m_Action, page);
        m_pDoc->EndEdit();
    }
    // Frees the dialog while the page names it points to still exist; left to the end of the
    // function, the names would be destroyed first.
    dialog.reset();
    m_pDoc->RefreshAllViews(nullptr, FALSE);
}

void CSchematView::OnInformationDialog()
{
    const std::vector<CFigure*> targets = GetFormatTargets();
    if (!m_pDoc || targets.empty())
        return;
    std::unique_ptr<CInformationDlg> dialog(new (std::nothrow) CInformationDlg);
    if (!dialog) {
        AfxMessageBox(IDS_FIGURE_DLG_NO_MEMORY);
        return;
    }
    CFigure* figure = targets.front();
    dialog->m_strObjID = FormatWin("%d", figure->GetId());
    // Position among the group's children, counted from 0 and shown from 1: the third child has i
    // = 2 and shows "3". A figure whose parent is not a group keeps 0 and shows "1".
    int position = 0;
    if (const auto* parent = dynamic_cast<const CGroupFigure*>(figure->GetParent())) {
        const auto children = parent->GetChildren();
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (children[i].get() == figure)
                position = static_cast<int>(i);
        }
    }
    dialog->m_strIndex = FormatWin("%d", position + 1);
    // An unnamed figure with id 12 is shown as "ObjID12".
    dialog->m_strName =
        figure->GetName().empty() ? FormatWin("ObjID%d", figure->GetId()) : figure->GetName();
    dialog->m_strInfo = figure->GetInfoText();
    if (dialog->DoModal() == IDOK) {
        // The old texts come from the figure, not from the dialog, so an unnamed figure is
        // recorded with its empty name rather than the "ObjID" text on show. They must be copied
        // before SetName and SetInfoText below replace them.
        auto present = std::make_unique<InformationPayload>();
        present->name = figure->GetName();
        present->info = figure->GetInfoText();
        m_pDoc->BeginEdit();
        m_pDoc->RecordEdit(
            std::make_unique<CEditRecord>(EditKind::SetInformation, figure, std::move(present)));
        m_pDoc->EndEdit();
        figure->SetName(dialog->m_strName);
        figure->SetInfoText(dialog->m_strInfo);
    }
    dialog.reset();
    m_pDoc->RefreshAllViews(nullptr, FALSE);
}
