// The drawing view's hyperlinks: following and removing them, links made from a figure's text,
// Search the Internet, and the Action1 to Action10 commands.

#include "interaction/schemat_view_links.h"

#include "app/app_settings.h"
#include "app/help_links.h"
#include "app/hyperlink.h"
#include "app/schemat_app.h"
#include "core/formula_engine.h"
#include "core/text_utilities.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "platform/framework/app.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/framework/wait_cursor.h"
#include "platform/shell/link_policy.h"
#include "platform/shell/shell_launcher.h"
#include "text/text_block.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr UINT IDS_WARNING = 33004;
constexpr UINT IDS_LINK_NONE = 33107;
constexpr UINT IDS_LINK_REMOVED = 33109;
constexpr UINT IDS_HYPERLINK = 33110;
constexpr UINT IDS_FILE_NOT_OPENED = 33115;
constexpr UINT IDS_NOT_ENOUGH_MEMORY = 33197;
// The double-click action that goes with a link: it is set when a figure gets a link and reset
// when the link is removed, with a record each time.
constexpr int kFollowLink = 5;

std::string Lower(std::string text)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which a plain char above 127 can be.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// ---- Link targets.

bool IsAbsoluteLinkTarget(std::string_view target)
{
    // A Linux path starts with '/', also when the program's path is quoted.
    if (target.starts_with('/') || target.starts_with("\"/"))
        return true;
    // The last two characters are left out of the search, so a colon or double backslash counts
    // only if at least two more characters end after its start. "C:\a" is absolute through its
    // head "C:", while the bare "C:" has an empty head and is relative. Targets shorter than two
    // characters get an empty head instead of a wrapped size.
    const std::size_t end = target.size() >= 2 ? target.size() - 2 : 0;
    const std::string_view head = target.substr(0, end);
    return head.find(':') != std::string_view::npos || head.find("\\\\") != std::string_view::npos;
}

std::string MakeLinkTargetAbsolute(std::string_view target, std::string_view baseFolder)
{
    if (IsAbsoluteLinkTarget(target))
        return std::string(target);
    std::string relative(target);
    // Backslashes are turned only in relative targets; an absolute one was returned above exactly
    // as it was written. With the base folder "/home/docs/", the target "sub\a.sgd" becomes
    // "/home/docs/sub/a.sgd".
    std::replace(relative.begin(), relative.end(), '\\', '/');
    std::string folder(baseFolder);
    // All trailing separators go, so that the join puts in exactly one. The base "/" shrinks to an
    // empty string and still gives "/a.sgd".
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder + "/" + relative;
}

// Splits a target into program and argument text; a program path with blanks has to be quoted. The
// target "/opt/a b/run" -x 1, quoted as shown, gives the program /opt/a b/run and the arguments -x
// 1. Without quotes the first blank ends the program. Both results are cleared first, so old
// contents do not survive.
void SplitProgramTarget(std::string_view target, std::string& program, std::string& arguments)
{
    program.clear();
    arguments.clear();
    if (!target.empty() && target.front() == '"') {
        const std::size_t close = target.find('"', 1);
        // With no closing quote, all the rest is taken as the program and there are no arguments.
        if (close == std::string_view::npos) {
            program = std::string(target.substr(1));
            return;
        }
        program = std::string(target.substr(1, close - 1));
        // The 2 steps over the closing quote and the blank after it. The test is needed because
        // substr throws when its start lies beyond the end, as it would when the quote is the last
        // character.
        if (close + 2 <= target.size())
            arguments = std::string(target.substr(close + 2));
        return;
    }
    const std::size_t blank = target.find(' ');
    program = std::string(target.substr(0, blank));
    if (blank != std::string_view::npos)
        arguments = std::string(target.substr(blank + 1));
}

// ---- Following and removing a link.

std::string CSchematView::GetLinkBaseFolder() const
{
    // Relative links start from the folder of the saved document. An unsaved one has no path, so
    // the application's drawing folder is used, and if that is empty, the folder from the
    // settings.
    if (m_pDoc && !m_pDoc->GetPathName().empty()) {
        const std::string& path = m_pDoc->GetPathName();
        const std::size_t slash = path.find_last_of("/\\");
        // A document directly under the root, such as "/a.sgd", gives an empty folder;
        // MakeLinkTargetAbsolute puts the slash back when it joins.
        return slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
    if (const CSchematApp* app = GetSchematApp(); app && !app->m_strDrawFolder.empty())
        return app->m_strDrawFolder;
    return GetAppSettings().m_strPathDraw;
}

// Follows the link of the given figure, or of the first active one when given null. A figure
// without a link gets the edit dialog instead. That dialog may call back here to follow the new
// link, but it does so only for a kind other than None, so the two methods do not call each other
// endlessly.
void CSchematView::OpenHyperlink(CFigure* figure)
{
    if (!figure)
        figure = GetFirstActiveFigure();
    if (!figure)
        return;
    const CHyperlink* link = figure->GetHyperlink();
    if (!link || link->GetKind() == CHyperlink::None) {
        OnEditHyperlink(figure);
        return;
    }
    // The target is copied: what follows may replace the link.
    const std::string target = link->GetTarget();
    switch (link->GetKind()) {
    case CHyperlink::File: FollowFileLink(target); break;
    case CHyperlink::Program: FollowProgramLink(target); break;
    case CHyperlink::Address: OpenWebAddress(target, TRUE); break;
    case CHyperlink::Page: DoubleClickLink(figure, 2); break;
    default: break;
    }
}

// Tries the target as a document of this application, after resolving it against the base folder.
void CSchematView::FollowFileLink(const std::string& target)
{
    const std::string path = MakeLinkTargetAbsolute(target, GetLinkBaseFolder());
    CWinApp* app = AfxGetApp();
    if (app && app->OpenDocumentFile(path.c_str()))
        return;
    // The failure message is shown only for paths ending in SGD, in upper or lower case; for other
    // files this method adds nothing. The length test keeps size() - 3 from wrapping round.
    if (path.size() >= 3 && Upper(path.substr(path.size() - 3)) == "SGD")
        MessageBox(LoadString(IDS_FILE_NOT_OPENED), LoadString(IDS_WARNING), MB_ICONINFORMATION);
}

void CSchematView::FollowProgramLink(const std::string& target)
{
    // A document may come from anyone: nothing starts without the user's yes, and a program
    // gets its arguments one by one, never through a shell.
    std::string program;
    std::string argumentText;
    // Only an absolute target can carry arguments. A relative one is taken whole as a file name,
    // so "my notes.txt" keeps its blank and is not cut into a program and an argument.
    if (IsAbsoluteLinkTarget(target))
        SplitProgramTarget(target, program, argumentText);
    else
        program = MakeLinkTargetAbsolute(target, GetLinkBaseFolder());
    const std::vector<std::string> arguments = SplitArgumentText(argumentText);
    CShellLauncher& launcher = CShellLauncher::Get();
    const std::string caption = LoadString(IDS_HYPERLINK);
    // A target without arguments that is not a program file is opened as a document, with its own
    // question. Arguments alone are enough to send a target down the program path below.
    if (arguments.empty() && !IsProgramFile(program)) {
        if (!AskToLaunch(LoadString(IDS_ASK_OPEN_LINKED_FILE), {program}, caption))
            return;
        if (!launcher.OpenFile(program))
            ReportLaunchFailure();
        return;
    }
    // The question lists each argument on its own and counted from 1, so the user sees how the
    // text was split before agreeing. The launcher gets the same vector.
    std::vector<std::string> details{"Program: " + program};
    for (std::size_t i = 0; i < arguments.size(); ++i)
        details.push_back("Argument " + std::to_string(i + 1) + ": " + arguments[i]);
    if (!AskToLaunch(LoadString(IDS_ASK_RUN_LINKED_PROGRAM), details, caption))
        return;
    if (!launcher.StartProgram(program, arguments))
        ReportLaunchFailure();
}

void CSchematView::RemoveHyperlink(CFigure* figure)
{
    // Null means the first active figure, as in OpenHyperlink.
    if (!figure)
        figure = GetFirstActiveFigure();
    if (!figure)
        return;
    if (!figure->GetHyperlink()) {
        MessageBox(LoadString(IDS_LINK_NONE), LoadString(IDS_WARNING), MB_ICONERROR);
    } else if (m_pDoc) {
        m_pDoc->BeginEdit();
        // TakeHyperlink takes the link off the figure and hands its ownership to the payload, so
        // the removal and its undo record are one step.
        m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
            EditKind::RemoveHyperlink, figure,
            std::make_unique<HyperlinkPayload>(figure->TakeHyperlink())));
        // The double-click action is reset only if it was the one that follows the link; any other
        // action the figure has is kept. The old settings are copied before InitDblClick
        // overwrites them.
        if (figure->GetDblClick() == kFollowLink) {
            auto before = std::make_unique<DblClickPayload>();
            before->action = figure->GetDblClickSettings().action;
            before->targetPage = figure->GetDblClickSettings().page;
            m_pDoc->RecordEdit(
                std::make_unique<CEditRecord>(EditKind::DblClickAction, figure, std::move(before)));
            figure->InitDblClick();
        }
        m_pDoc->EndEdit();
        MessageBox(LoadString(IDS_LINK_REMOVED), LoadString(IDS_HYPERLINK), MB_ICONINFORMATION);
    }
    CommitChange();
}

void CSchematView::OnSearchInternet()
{
    OpenWebAddress(GetAppSettings().m_strInetSearcher, TRUE);
}

// Gives a figure an address link when its text contains a URL. It calls neither BeginEdit nor
// EndEdit, unlike OnEditHyperlink, so grouping its records is left to the caller.
void CSchematView::MakeLinkFromText(CFigure* figure)
{
    if (!figure || !m_pDoc)
        return;
    const CTextBlock* block = figure->GetTextBlock(0);
    if (!block)
        return;
    if (const CHyperlink* old = figure->GetHyperlink(); old && old->GetFlag() == 0)
        return; // a link made on purpose is kept
    // The text is lowered as a whole before the search, so the stored address is in lower case
    // too, and the comparison with the old target below is made in that form.
    std::string address = Lower(block->GetText());
    if (!ExtractUrl(address))
        return;
    // The same link again (the text committed once more) changes nothing and records nothing.
    if (const CHyperlink* old = figure->GetHyperlink();
        old && old->GetKind() == CHyperlink::Address && old->GetTarget() == address &&
        figure->GetDblClick() == kFollowLink)
        return;
    // The nothrow form gives null for the check below instead of an exception. The old link is
    // still in place at this point, so running out of memory leaves the figure unchanged.
    std::unique_ptr<CHyperlink> link(new (std::nothrow) CHyperlink);
    if (!link) {
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY);
        return;
    }
    link->SetKind(CHyperlink::Address);
    link->SetTarget(address);
    // Flag 1 marks the link as made from text, which lets a later change of the text replace it;
    // the test for flag 0 above protects the others.
    link->SetFlag(1);
    // The old link has to be taken before the new one is set, as it moves into the undo record. It
    // may be null if the figure had none.
    std::unique_ptr<CHyperlink> previous = figure->TakeHyperlink();
    figure->SetHyperlink(std::move(link));
    if (const CPage* page = m_pDoc->GetDrawing().GetPage(m_nPageIndex))
        figure->SetHyperlinkPage(page->GetRoot());
    m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
        EditKind::EditHyperlink, figure, std::make_unique<HyperlinkPayload>(std::move(previous))));
    if (figure->GetDblClick() != kFollowLink) {
        const int page = figure->GetDblClickSettings().page;
        auto before = std::make_unique<DblClickPayload>();
        before->action = figure->GetDblClickSettings().action;
        before->targetPage = page;
        m_pDoc->RecordEdit(
            std::make_unique<CEditRecord>(EditKind::DblClickAction, figure, std::move(before)));
        // Two payloads are needed: the stored record keeps the old action for undo, while this one
        // carries the new action and is run at once. The page setting is the same in both, so only
        // the action changes.
        auto follow = std::make_unique<DblClickPayload>();
        follow->action = kFollowLink;
        follow->targetPage = page;
        CEditRecord now(EditKind::DblClickAction, figure, std::move(follow));
        m_pDoc->RunEditRecord(now, TRUE);
    }
}

BOOL CSchematView::OnEditHyperlink(CFigure* figure)
{
    // The caller's pointer is kept apart from the fallback, so that after the dialog the code can
    // tell a given figure from one that must be looked up again.
    CFigure* const given = figure;
    if (!figure)
        figure = GetFirstActiveFigure();
    if (!figure || !m_pDoc)
        return FALSE;
    CDrawing& drawing = m_pDoc->GetDrawing();
    std::unique_ptr<CPaintLinkDlg> dialog(new (std::nothrow) CPaintLinkDlg(this));
    if (!dialog) {
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    const std::vector<std::string> pageNames = GetPageNames();
    dialog->m_nPages = static_cast<int>(pageNames.size());
    // The dialog gets a bare pointer into this vector, so pageNames must stay alive and unchanged
    // while the dialog uses it.
    dialog->m_pPageNames = pageNames.data();
    dialog->m_nCurPage = m_nPageIndex;
    dialog->m_strFolder = GetLinkBaseFolder();
    dialog->m_strBrowser = GetAppSettings().m_strPathBrowser;
    dialog->m_strSearcher = GetAppSettings().m_strInetSearcher;
    dialog->m_nKind = CHyperlink::None;
    // A figure without a link leaves the kind at None as preset above; with a link, the dialog
    // starts from its present values.
    if (const CHyperlink* link = figure->GetHyperlink()) {
        dialog->m_nKind = link->GetKind();
        dialog->m_strTarget = link->GetTarget();
        if (const CFigure* root = link->GetTargetPage())
            dialog->m_nPage = drawing.FindPageIndexByRoot(root);
        dialog->m_nLinkFlag = link->GetFlag();
    }
    // Up to here nothing has been changed or recorded, so Cancel needs no undoing.
    if (dialog->DoModal() != IDOK)
        return FALSE;
    // The figure is taken again: the dialog may have changed the selection's state.
    figure = given ? given : GetFirstActiveFigure();
    if (!figure)
        return FALSE;
    std::unique_ptr<CHyperlink> link(new (std::nothrow) CHyperlink);
    if (!link) {
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY);
        m_pDoc->RefreshAllViews(nullptr, FALSE);
        return FALSE;
    }
    const int kind = dialog->m_nKind;
    link->SetKind(kind);
    link->SetTarget(dialog->m_strTarget);
    // Only files and programs get an alias. If none can be made, the link is kept without one.
    if (kind == CHyperlink::File || kind == CHyperlink::Program) {
        CFileAlias alias;
        if (alias.MakeAlias(dialog->m_strTarget))
            link->SetAlias(alias.GetBytes());
    }
    link->SetFlag(dialog->m_nLinkFlag);
    // As in MakeLinkFromText, the old link is taken out before the new one goes in, and the page
    // is set last so that it applies to the new link.
    std::unique_ptr<CHyperlink> previous = figure->TakeHyperlink();
    figure->SetHyperlink(std::move(link));
    const CPage* page = drawing.GetPage(dialog->m_nPage);
    figure->SetHyperlinkPage(page ? page->GetRoot() : nullptr);
    // The link record and a possible double-click record go into one edit, so that they belong
    // together for undo.
    m_pDoc->BeginEdit();
    m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
        EditKind::EditHyperlink, figure, std::make_unique<HyperlinkPayload>(std::move(previous))));
    const int action = figure->GetDblClick();
    const int dblClickPage = figure->GetDblClickSettings().page;
    // The double-click action follows the link's kind: removing the link resets a follow action,
    // and adding one sets it. In the other cases, such as an address link on a figure that follows
    // already, the action stays and no record is made.
    if (kind == CHyperlink::None && action == kFollowLink) {
        auto before = std::make_unique<DblClickPayload>();
        before->action = action;
        before->targetPage = dblClickPage;
        m_pDoc->RecordEdit(
            std::make_unique<CEditRecord>(EditKind::DblClickAction, figure, std::move(before)));
        figure->InitDblClick();
    } else if (kind != CHyperlink::None && action != kFollowLink) {
        auto before = std::make_unique<DblClickPayload>();
        before->action = action;
        before->targetPage = dblClickPage;
        m_pDoc->RecordEdit(
            std::make_unique<CEditRecord>(EditKind::DblClickAction, figure, std::move(before)));
        auto follow = std::make_unique<DblClickPayload>();
        follow->action = kFollowLink;
        follow->targetPage = dblClickPage;
        CEditRecord now(EditKind::DblClickAction, figure, std::move(follow));
        m_pDoc->RunEditRecord(now, TRUE);
    }
    m_pDoc->EndEdit();
    // Following waits until the edit is closed, as it may open another document or start a
    // program.
    if (dialog->m_bFollow && kind != CHyperlink::None)
        OpenHyperlink(figure);
    // The dialog goes before pageNames, into which it still points, and before the views are
    // refreshed.
    dialog.reset();
    m_pDoc->RefreshAllViews(nullptr, FALSE);
    return TRUE;
}

// ---- Figure actions.

int CSchematView::FindCountedActionRow(CFigure* figure, int n)
{
    // Finds the nth row whose Action value is 0 and returns its zero-based index, or -1. A null
    // figure also gives -1, so callers can pass on GetFirstActiveFigure unchecked and need to test
    // just the result.
    if (!figure || n < 1)
        return -1;
    const auto rows = figure->GetActions();
    const int count = static_cast<int>(rows.size());
    int target = n;
    // Each row with a nonzero Action pushes the target one further, so it is passed over in the
    // count. With the values 0, 1, 0 and n = 2, the target grows to 3 at the second row and the
    // result is row 2. With n = 3 the target ends at 4, beyond the three rows, and the result is
    // -1.
    for (int i = 0; i < target && i < count; ++i) {
        const auto& row = rows[static_cast<std::size_t>(i)];
        if (row && row->Action.GetValue() != 0.0)
            ++target;
    }
    const int row = target - 1;
    return row < count ? row : -1;
}

// Runs an action by recalculating its Action cell, inside an edit of its own. The figure must not
// be null, as its rows are read before any test; a bad index, an empty row or a view without a
// document ends the call with nothing done.
void CSchematView::RunActionRow(CFigure* figure, int row)
{
    const auto rows = figure->GetActions();
    if (!m_pDoc || row < 0 || static_cast<std::size_t>(row) >= rows.size() ||
        !rows[static_cast<std::size_t>(row)])
        return;
    CActionRow& action = *rows[static_cast<std::size_t>(row)];
    CWaitCursor wait;
    m_pDoc->BeginEdit();
    m_pContext->SetDC(nullptr);
    // The record is made before the formula runs, so it stands ahead of whatever the action itself
    // may record.
    m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::RunAction, figure));
    m_pContext->BeginChange();
    // Formula evaluation reads its context from a global. The previous one is saved and put back,
    // so that an evaluation already under way goes on with its own context.
    CDrawContext* const previousContext = g_pEvalContext;
    g_pEvalContext = m_pContext.get();
    // The flag is raised just around the forced recalculation, so that other recalculations of the
    // cell do not count as running the action.
    g_bActionRunning = TRUE;
    action.Action.ForceRecalc();
    g_bActionRunning = FALSE;
    g_pEvalContext = previousContext;
    m_pContext->EndChange();
    m_pDoc->EndEdit();
    m_pDoc->SetModifiedFlag(TRUE);
    CommitChange();
}

void CSchematView::RunFigureAction(int n)
{
    CFigure* figure = GetFirstActiveFigure();
    const int row = FindCountedActionRow(figure, n);
    if (row >= 0)
        RunActionRow(figure, row);
}

BOOL CSchematView::GetActionPrompt(UINT id, std::string& text)
{
    if (id < kFirstActionCommand || id > kLastActionCommand)
        return FALSE;
    CFigure* figure = GetFirstActiveFigure();
    // The first command of the range stands for action 1, hence the + 1. On FALSE the caller's
    // text is left untouched.
    const int row = FindCountedActionRow(figure, static_cast<int>(id - kFirstActionCommand) + 1);
    if (row < 0)
        return FALSE;
    text = figure->GetActions()[static_cast<std::size_t>(row)]->Prompt.GetText();
    return TRUE;
}

BOOL CSchematView::CanRunFigureAction(int n) const
{
    CFigure* figure = GetFirstActiveFigure();
    const int row = FindCountedActionRow(figure, n);
    if (row < 0)
        return FALSE;
    const auto& action = figure->GetActions()[static_cast<std::size_t>(row)];
    // A row may be counted and still be disabled: any nonzero Disabled value greys the command. An
    // empty row cannot run either.
    return action && action->Disabled.GetValue() == 0.0 ? TRUE : FALSE;
}

void CSchematView::OnAction(int n)
{
    RunFigureAction(n);
}

void CSchematView::OnUpdateAction(CCmdUI& ui)
{
    // The id is turned into a number just as in AddLinkCommands, so the row that enables a command
    // is the row that it runs.
    ui.Enable(CanRunFigureAction(static_cast<int>(ui.m_nID - kFirstActionCommand) + 1));
}

// The handlers capture this, so they must not be called once the view is gone. One handler serves
// the whole action range and finds the action's number from the id it is given.
void CSchematView::AddLinkCommands()
{
    AddCommand(kSearchInternetCommand, [this] { OnSearchInternet(); });
    AddCommandRange(kFirstActionCommand, kLastActionCommand, [this](UINT id) {
        OnAction(static_cast<int>(id - kFirstActionCommand) + 1);
    });
    AddUpdateRange(kFirstActionCommand, kLastActionCommand,
                   [this](CCmdUI& ui) { OnUpdateAction(ui); });
}
