#pragma once

#include "platform/gdi/rect.h"
#include "platform/ole/data_object.h"
#include "platform/ole/data_source.h"
#include "platform/win_types.h"

#include <memory>

class CWnd;
class QObject;

/// The OLE drop target of a window: registered with the window, it takes the desktop's drags
/// over the window and hands them to its four drag operations with the dragged data, the key
/// state (MK_CONTROL, MK_SHIFT and the buttons) and the pointer in client pixels. By default the
/// operations pass the drag to the window when it is a view (CView::OnDragEnter ...).
///
/// The desktop stops sending moves to a window that refused the enter, so the enter is
/// accepted whatever the window answers, and the moves and the drop carry the window's
/// effects. Data of a drag inside the program is read from its data source; another program's
/// data is taken in as the clipboard takes it (text, pictures, enhanced metafiles and the
/// program's own formats, each within a size limit). Data of which nothing can be taken in
/// (only file names) is left to the windows behind.
class COleDropTarget {
public:
    COleDropTarget();
    virtual ~COleDropTarget();
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;

    /// Registers the window as a place to drop on; FALSE without a window.
    BOOL Register(CWnd* window);
    void Revoke();
    CWnd* GetWindow() const { return m_pWnd; }

    virtual DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState,
                                   CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState,
                                  CPoint point);
    virtual void OnDragLeave(CWnd* window);
    /// TRUE when the data was dropped.
    virtual BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint point);

    // The desktop's drag events, turned into the operations above (the toolkit's side calls
    // them; tests may too). Each answers whether the window took the event.
    /// Starts a drag over the window with the data source (another program's data taken in,
    /// owned here, or a drag of this program's, not owned).
    DROPEFFECT BeginDrag(std::unique_ptr<COleDataSource> foreign, COleDataSource* own,
                         DWORD keyState, CPoint point);
    DROPEFFECT ContinueDrag(DWORD keyState, CPoint point);
    void EndDragOutside();
    /// The drop; the effect the window answered last, or 0 when nothing was dropped.
    DROPEFFECT FinishDrag(CPoint point);
    BOOL IsDragging() const { return m_bDragging; }

private:
    void ReleaseData();

    CWnd* m_pWnd = nullptr;
    std::unique_ptr<QObject> m_pFilter;
    COleDataObject m_Data;
    std::unique_ptr<COleDataSource> m_pForeign;
    DROPEFFECT m_LastEffect = DROPEFFECT_NONE;
    BOOL m_bDragging = FALSE;
};
