#pragma once

#include "platform/framework/message_box.h"
#include "platform/framework/wnd.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CPropertyPage;

/// A dialog: modal (DoModal) or modeless (Create). The program fills its members before
/// DoModal and reads them back after IDOK. Its controls are the derived class's business
/// (OnInitDialog makes them).
///
/// Tests answer modal dialogs with the scriptable hook (CDialogHook), which fills the members
/// the program reads back and gives the result; an unscripted modal dialog under a script is a
/// problem for the hook's handler (a failed test).
class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr);
    ~CDialog() override;

    /// The run-time class name ("CDialog"; the derived dialogs give their own). The hook finds
    /// a scripted answer by it.
    virtual const char* GetRuntimeClassName() const { return "CDialog"; }
    UINT GetTemplateId() const { return m_nIDTemplate; }
    CWnd* GetParentWnd() const { return m_pParentWnd; }

    /// Runs the dialog until EndDialog; answers its result (IDOK, IDCANCEL, or what the
    /// dialog passed to EndDialog); -1 when it cannot be shown.
    virtual INT_PTR DoModal();
    /// Makes the dialog modeless: its window exists until DestroyWindow.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    /// Called once the window exists, before it shows.
    virtual BOOL OnInitDialog();
    /// The OK button: UpdateData(TRUE) and EndDialog(IDOK) when the data is valid.
    virtual void OnOK();
    /// The Cancel button: EndDialog(IDCANCEL).
    virtual void OnCancel();
    /// Ends the modal loop with the result (a modeless dialog is hidden).
    void EndDialog(int result);
    /// Moves data between the members and the controls: `saveAndValidate` reads the controls.
    /// FALSE when a value is not valid. The base has no controls.
    virtual BOOL UpdateData(BOOL saveAndValidate = TRUE);
    /// The result EndDialog set; 0 while the dialog runs.
    int GetResult() const { return m_nResult; }
    BOOL IsModal() const { return m_bModal; }
    /// Escape is Cancel and Enter the default button, OK (unless the control with the focus
    /// takes Enter itself, ES_WANTRETURN).
    BOOL PreTranslateMessage(MSG* message) override;

protected:
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

private:
    /// The window manager treats the window as a dialog of the owner's window.
    void ShowAsDialogOf(const CWnd* owner);
    /// Before the dialog shows: a title (the program's when the dialog set none), wide enough
    /// to be read whole, and the place centred on the owner's window.
    void PlaceOverOwner();

    int m_nResult = 0;
    BOOL m_bModal = FALSE;
    BOOL m_bEnded = FALSE;
};

/// One page of a property sheet.
class CPropertyPage : public CDialog {
public:
    explicit CPropertyPage(UINT templateId = 0, UINT captionId = 0);
    ~CPropertyPage() override;

    const char* GetRuntimeClassName() const override { return "CPropertyPage"; }
    UINT GetCaptionId() const { return m_nIDCaption; }
    /// The page becomes the shown one; FALSE keeps the previous one.
    virtual BOOL OnSetActive();
    /// The page is left: its data is read (UpdateData); FALSE keeps it shown.
    virtual BOOL OnKillActive();
    /// The sheet ended with OK (after OnKillActive of the shown page).
    void OnOK() override;
    void OnCancel() override;

private:
    UINT m_nIDCaption = 0;
};

/// A sheet of pages with OK and Cancel (no Apply button), opening at its start page.
class CPropertySheet : public CWnd {
public:
    explicit CPropertySheet(std::string_view caption = {}, CWnd* parent = nullptr,
                            UINT startPage = 0);
    ~CPropertySheet() override;

    virtual const char* GetRuntimeClassName() const { return "CPropertySheet"; }
    const std::string& GetCaption() const { return m_strCaption; }
    CWnd* GetParentWnd() const { return m_pParentWnd; }

    /// Adds a page; the sheet does not own it.
    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_Pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetActiveIndex() const { return m_nActive; }
    CPropertyPage* GetActivePage() const { return GetPage(m_nActive); }
    /// Shows the page: the shown one's OnKillActive and the new one's OnSetActive must agree.
    BOOL SetActivePage(int index);
    /// The page the sheet opens at.
    UINT m_nStartPage = 0;

    /// Runs the sheet: the start page is shown; OK asks the shown page's OnKillActive, then
    /// every page's OnOK; Cancel every page's OnCancel. Answers IDOK or IDCANCEL.
    virtual INT_PTR DoModal();
    /// Ends the sheet as its OK or Cancel button does.
    BOOL PressButton(int button);

private:
    /// Shows the sheet with a tab per page until OK or Cancel ends it.
    void RunSheetWindow();

    std::string m_strCaption;
    CWnd* m_pParentWnd = nullptr;
    std::vector<CPropertyPage*> m_Pages;
    int m_nActive = -1;
    int m_nResult = 0;
};

inline constexpr int PSBTN_OK = 1;
inline constexpr int PSBTN_CANCEL = 2;

/// Answers modal dialogs and sheets without showing them, in order. Each answer names the
/// run-time class it expects and fills the dialog's members (its own cast) before returning
/// the result. A dialog without a scripted answer, or of another class than the next answer
/// expects, goes to the problem handler, whose result it takes. With nothing scripted and no
/// handler, dialogs are shown.
class CDialogHook {
public:
    /// Fills the dialog (a CDialog or a CPropertySheet) and answers IDOK or IDCANCEL.
    using CDialogAnswer = std::function<int(CWnd& dialog)>;
    using CProblemHandler =
        std::function<int(std::string_view className, std::string_view problem)>;

    static CDialogHook& Get();

    void ScriptAnswer(std::string className, CDialogAnswer answer);
    CProblemHandler SetProblemHandler(CProblemHandler handler);
    void Reset();
    std::size_t GetScriptedAnswerCount() const { return m_Script.size(); }
    /// The classes of the dialogs answered so far.
    const std::vector<std::string>& GetAnsweredClasses() const { return m_Answered; }

    /// The answer to a dialog of the class; none when it must be shown.
    std::optional<int> Answer(std::string_view className, CWnd& dialog);

private:
    CDialogHook() = default;

    struct CScripted {
        std::string className;
        CDialogAnswer answer;
    };
    std::deque<CScripted> m_Script;
    std::vector<std::string> m_Answered;
    CProblemHandler m_ProblemHandler;
};
