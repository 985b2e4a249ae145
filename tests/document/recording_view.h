/*
 * Stands in for a drawing window with a small in-memory model that can be inspected after a
 * document has driven it. Construction registers the view with the document and opens a page;
 * destruction unregisters it, so the document must outlive the view. Calls from the document end
 * up in one of three places: a text log in call order, plain counters, or state such as the tabs,
 * the selection and the shown figure. Queries answer from that state or return a fixed value.
 */
#pragma once

#include "document/drawing_view_link.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "view/draw_context.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

/// A drawing window as edit records see it: it shows a page through a drawing context of its
/// own, keeps a selection and page tabs, and notes every call that the document makes of it.
class CRecordingView : public CDrawingViewLink {
public:
    explicit CRecordingView(CSchematDoc& document, int page = 0) : m_Document(document)
    {
        // The context gets its drawing before GoToPage below binds a page to it.
        m_Context.SetDrawing(&document.GetDrawing());
        m_Document.AddDrawingView(this);
        for (int i = 0; i < document.GetDrawing().GetPageCount(); ++i)
            m_Tabs.push_back(document.GetPageName(i));
        GoToPage(page);
        // Drops the entry that GoToPage has just logged, so the log starts empty for the caller.
        m_Calls.clear();
    }
    ~CRecordingView() override { m_Document.RemoveDrawingView(this); }
    // The constructor registers this object's own address; a copy would never be added, yet its
    // destructor would remove it.
    CRecordingView(const CRecordingView&) = delete;
    CRecordingView& operator=(const CRecordingView&) = delete;

    CDrawContext* GetDrawContext() override { return &m_Context; }
    void BindToDrawing() override {}
    void SetActivePage(int index) override { m_nPage = index; }
    void GoToPage(int index) override
    {
        // The log entry and the emptied selection come before the page lookup, so they happen for
        // an invalid index too. In that case the page index, context and shown figure keep their
        // earlier values.
        m_Calls.push_back("GoToPage " + std::to_string(index));
        m_Selection.clear();
        CPage* page = m_Document.GetDrawing().GetPage(index);
        if (!page)
            return;
        m_nPage = index;
        m_Document.BindPageToContext(*page, m_Context);
        m_Context.SetPage(page);
        m_pShown = page->GetRoot();
    }
    void SetShownFigure(CGroupFigure* figure) override { m_pShown = figure; }
    void DeselectByLayer(int what) override
    {
        m_Calls.push_back("DeselectByLayer " + std::to_string(what));
        // Only -1 empties the selection; another value is logged and leaves the selection as it
        // was.
        if (what == -1)
            m_Selection.clear();
    }
    int GetTool() const override { return 0; }
    void SetTool(int) override {}
    void Redraw() override { ++m_nRedraws; }
    CGroupFigure* GetShownFigure() const override { return m_pShown; }
    int GetCurrentPageIndex() const override { return m_nPage; }
    BOOL IsFigureSelected(const CFigure* figure) const override
    {
        return std::find(m_Selection.begin(), m_Selection.end(), figure) != m_Selection.end();
    }
    // Adds without looking for duplicates. A figure selected twice is held twice, and one
    // DeselectFigure removes both entries, because std::erase drops every match.
    void SelectFigure(CFigure* figure) override { m_Selection.push_back(figure); }
    void DeselectFigure(CFigure* figure) override { std::erase(m_Selection, figure); }
    void MarkFigurePoint(CFigure*, int kind, int section, int row) override
    {
        m_Marks.push_back({kind, section, row});
    }
    void ClearSelectionCopy() override { ++m_nSelectionCopiesCleared; }
    void RemovePageTab(int index) override
    {
        // An index outside the tabs is ignored, whereas AddPageTab clamps it.
        if (index >= 0 && index < static_cast<int>(m_Tabs.size()))
            m_Tabs.erase(m_Tabs.begin() + index);
    }
    void RenamePageTab(int index, std::string_view name) override
    {
        if (index >= 0 && index < static_cast<int>(m_Tabs.size()))
            m_Tabs[static_cast<std::size_t>(index)] = std::string(name);
    }
    void CloseFrame() override { ++m_nCloseRequests; }
    void SuspendTextEditor() override { m_Calls.push_back("SuspendTextEditor"); }
    void RestoreTextSelection(CFigure*, int start, int end, BOOL applyFormats, int page) override
    {
        // The figure is left out of the entry; the numbers follow in parameter order, as in
        // "RestoreTextSelection 3 8 1 0".
        m_Calls.push_back("RestoreTextSelection " + std::to_string(start) + " " +
                          std::to_string(end) + " " + std::to_string(applyFormats) + " " +
                          std::to_string(page));
    }
    void MirrorCharFormat(const CharFormatChange&) override
    {
        m_Calls.push_back("MirrorCharFormat");
    }
    void MirrorParagraphFormat(int kind, const ParaFormatChange&) override
    {
        m_Calls.push_back("MirrorParagraphFormat " + std::to_string(kind));
    }
    void MirrorTextBlockFormat(int kind, double) override
    {
        m_Calls.push_back("MirrorTextBlockFormat " + std::to_string(kind));
    }
    void ReplayTextReplace(const TextRangeChange&) override
    {
        m_Calls.push_back("ReplayTextReplace");
    }
    std::string_view GetFrameClassName() const override { return "CChildFrame"; }
    void AddPageTab(std::string_view name, int index) override
    {
        // With three tabs, index 7 becomes 3 and appends, while -1 becomes 0 and inserts at the
        // front.
        index = std::clamp(index, 0, static_cast<int>(m_Tabs.size()));
        m_Tabs.insert(m_Tabs.begin() + index, std::string(name));
    }
    void SelectPageTab(int index) override { m_nSelectedTab = index; }
    std::vector<FontDescription> GetFontComboEntries() override { return {}; }

    struct Mark {
        int kind;
        int section;
        int row;
    };

    CSchematDoc& m_Document;
    CDrawContext m_Context;
    CGroupFigure* m_pShown = nullptr;
    int m_nPage = 0;
    // Borrowed pointers: a figure destroyed elsewhere stays listed until it is deselected or
    // GoToPage runs.
    std::vector<CFigure*> m_Selection;
    std::vector<Mark> m_Marks;
    std::vector<std::string> m_Tabs;
    // Stays -1 until SelectPageTab is called; GoToPage does not change it.
    int m_nSelectedTab = -1;
    std::vector<std::string> m_Calls;
    int m_nRedraws = 0;
    int m_nSelectionCopiesCleared = 0;
    int m_nCloseRequests = 0;
};
