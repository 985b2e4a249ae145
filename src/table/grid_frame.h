#pragma once

#include "platform/framework/mdi.h"

#include <string>
#include <string_view>

/// The window of the "Object Properties" table: one pane, the table view, in an MDI child
/// frame listed with the program's other windows. Its title names the document, the page
/// that holds the figure and the figure's object id.
class CGridFrame : public CMDIChildWnd {
public:
    CGridFrame();
    ~CGridFrame() override;
    CGridFrame(const CGridFrame&) = delete;
    CGridFrame& operator=(const CGridFrame&) = delete;

    const char* GetRuntimeClassName() const override { return "CGridFrame"; }

    /// "<document> - <page> - Item Properties - ObjID<id>": the document's title up to its
    /// first '.', cut to 20 characters and "..." when longer than 23; an unnamed page as
    /// "Page-<index + 1>".
    static std::string BuildTitle(std::string_view documentTitle, const std::string& pageName,
                                  int pageIndex, int objectId);
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    /// While a workspace restores a window whose remembered placement is neither minimised nor
    /// maximised, the frame is made at the remembered rectangle instead of the one asked for.
    BOOL Create(DWORD style, const RECT& rect, CMDIFrameWnd* parent,
                CCreateContext* context = nullptr) override;
    /// The template's menu, with the Undo and Redo texts of the frame's document.
    void OnUpdateFrameMenu(BOOL activate, CWnd* activateWnd, CMenu* menuAlt) override;
    /// Tool ids from 100000 on name the items of the library bar's current library: their tip
    /// is the item's name (at most 79 characters); every other id has its command's tip.
    /// FALSE when there is no text.
    BOOL OnToolTipText(UINT id, std::string& text);
    BOOL GetToolTipText(UINT id, std::string& text) override { return OnToolTipText(id, text); }
    /// The first library item's tool id.
    static constexpr UINT kLibraryToolIds = 100000;
};
