#pragma once

#include "document/drawing.h"
#include "document/schemat_doc.h"
#include "platform/framework/view.h"
#include "view/draw_context.h"
#include "view/ruler_bar.h"
#include "view/schemat_view.h"

#include <gtest/gtest.h>

/// A frame laying out two rulers along the top and left of its view, as the drawing window
/// does.
class CRulerFrame : public CFrameWnd {
public:
    CWnd* GetHorzRuler() const override { return m_pHorz; }
    CWnd* GetVertRuler() const override { return m_pVert; }
    void OnSize(UINT type, int cx, int cy) override
    {
        CFrameWnd::OnSize(type, cx, cy);
        const int t = CRulerBar::kThickness;
        const int bar = kScrollBarSize;
        if (m_pHorz && m_pHorz->IsWindow())
            m_pHorz->MoveWindow(0, 0, cx - bar, t); // with the corner above the vertical ruler
        if (m_pVert && m_pVert->IsWindow())
            m_pVert->MoveWindow(0, t, t, cy - bar - t);
        if (CView* view = GetActiveView())
            view->MoveWindow(t, t, cx - bar - t, cy - bar - t);
    }

    CRulerBar* m_pHorz = nullptr;
    CRulerBar* m_pVert = nullptr;
};

/// A new document in a drawing view of the given client size with both rulers; page sizes in
/// 0.1 mm.
struct RulerWindow {
    RulerWindow(int clientWidth, int clientHeight, double pageWidth, double pageHeight,
                int unit = 7, BOOL guidesAllowed = TRUE)
    {
        EXPECT_TRUE(document.OnNewDocument());
        document.GetDrawing().SetPageWidth(pageWidth);
        document.GetDrawing().SetPageHeight(pageHeight);
        document.GetDrawing().SetUnits(unit);
        const int t = CRulerBar::kThickness;
        const int bar = CFrameWnd::kScrollBarSize;
        EXPECT_TRUE(frame.CreateFrame(RECT{0, 0, clientWidth + t + bar, clientHeight + t + bar},
                                      nullptr, true));
        EXPECT_TRUE(
            view.Create(0, RECT{t, t, t + clientWidth, t + clientHeight}, &frame, 1, &document));
        EXPECT_TRUE(horz.Create(&frame, CRulerBar::kAlignTop, guidesAllowed,
                                RECT{0, 0, t + clientWidth, t}));
        EXPECT_TRUE(vert.Create(&frame, 0x1000, guidesAllowed, RECT{0, t, t, t + clientHeight}));
        frame.m_pHorz = &horz;
        frame.m_pVert = &vert;
        view.OnInitialUpdate();
        frame.OnSize(SIZE_RESTORED, clientWidth + t + bar, clientHeight + t + bar);
    }
    ~RulerWindow()
    {
        frame.m_pHorz = nullptr;
        frame.m_pVert = nullptr;
    }

    /// Gives the view a new client size through the frame.
    void Resize(int clientWidth, int clientHeight)
    {
        const int t = CRulerBar::kThickness;
        const int bar = CFrameWnd::kScrollBarSize;
        frame.MoveWindow(0, 0, clientWidth + t + bar, clientHeight + t + bar);
    }

    CDrawContext& Context() { return *view.GetContext(); }

    CSchematDoc document;
    CRulerFrame frame;
    CSchematView view;
    CRulerBar horz;
    CRulerBar vert;
};
