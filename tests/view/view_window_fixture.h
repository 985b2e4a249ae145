#pragma once

#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "platform/controls/scroll_bar.h"
#include "platform/framework/view.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <gtest/gtest.h>

#include <vector>

/// A frame that notes the commands that reach it.
class CRecordingFrame : public CFrameWnd {
public:
    BOOL OnCommand(WPARAM wParam, LPARAM /*lParam*/) override
    {
        m_Commands.push_back(static_cast<UINT>(wParam & 0xFFFF));
        return TRUE;
    }

    std::vector<UINT> m_Commands;
};

/// A new document shown in a drawing view of the given client size inside a frame with scroll
/// bars, placed at (left, top) on the screen. The page size is in 0.1 mm.
struct ViewWindow {
    ViewWindow(int clientWidth, int clientHeight, double pageWidth, double pageHeight, int left = 0,
               int top = 0)
    {
        EXPECT_TRUE(document.OnNewDocument());
        document.GetDrawing().SetPageWidth(pageWidth);
        document.GetDrawing().SetPageHeight(pageHeight);
        const int bar = CFrameWnd::kScrollBarSize;
        EXPECT_TRUE(frame.CreateFrame(
            RECT{left, top, left + clientWidth + bar, top + clientHeight + bar}, nullptr, true));
        EXPECT_TRUE(view.Create(0, RECT{0, 0, clientWidth, clientHeight}, &frame, 1, &document));
        view.OnInitialUpdate();
    }

    CScrollBar& Bar(int which) { return *frame.GetScrollBarCtrl(which); }
    CDrawContext& Context() { return *view.GetContext(); }

    /// Every pixel of the window image, row by row.
    std::vector<COLORREF> Pixels()
    {
        RECT client;
        view.GetClientRect(&client);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                pixels.push_back(view.GetWindowPixel(x, y));
        return pixels;
    }

    /// A full paint now.
    void Paint()
    {
        view.Invalidate(FALSE);
        view.UpdateWindow();
    }

    CSchematDoc document;
    CRecordingFrame frame;
    CSchematView view; // destroyed before its frame and document
};
