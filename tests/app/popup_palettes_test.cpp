// The pop-up palettes of the format and text bars in the running program, driven with
// synthetic mouse and key events on an offscreen main window: the palettes' sizes, the
// protocol between the pressed button, the frame and the palette, the colour reaching the
// drawing view, and the owner-drawn menus tracked by the frame.

#include "app/blank_template.h"
#include "app/main_frm.h"
#include "app/palette_menus.h"
#include "app/popup_tool_wnd.h"
#include "app/schemat_app.h"
#include "app/status_panes.h"
#include "app/toolbar.h"
#include "document/drawing.h"
#include "document/open_documents.h"
#include "document/schemat_doc.h"
#include "platform/dialogs/color_pal_dlg.h"
#include "platform/framework/framework_ids.h"
#include "platform/framework/menu.h"
#include "platform/framework/string_table.h"
#include "platform/framework/system_metrics.h"
#include "platform/framework/wnd_host.h"
#include "platform/settings/profile.h"
#include "storage/api/compound_storage_provider.h"
#include "support/framework_driver.h"
#include "support/scratch_folder.h"
#include "text/text_block.h"
#include "view/schemat_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr UINT kLineColor = 32899;
constexpr UINT kLineWidth = 32900;
constexpr UINT kFillPattern = 32902;
constexpr UINT kTextColor = 1175;
constexpr UINT kSelectColor = 32968;
constexpr UINT kMoreColors = 32967;
constexpr int kUnusedColor = 200;

class PopupPalettesTest : public ::testing::Test {
public:
    void SetUp() override
    {
        RegisterCompoundStorageProvider();
        m_StartFolder = std::filesystem::current_path();
        SetSettingsFilePath(m_Folder.File("Schemograph.ini"));
        m_Folder.WriteFile("Schemograph.ini", "[Default values]\nShowStartDlg=0\n");
        ResetProfileCache();
        std::filesystem::create_directories(m_Folder.File("Libraries"));
        ASSERT_TRUE(WriteBlankTemplate(m_Folder.File("Libraries/Blank Drawing.sgt").c_str()));
        GetOpenDocuments().m_nStartupBlank = 0;
        InstallPreTranslateFilter();
        m_App = std::make_unique<CSchematApp>();
        m_App->SetCommandLine(m_Folder.File("schemograph"), {});
        ASSERT_TRUE(m_App->InitInstance());
        FrameworkDriver::RunIdle();
        ASSERT_NE(Frame()->MDIGetActive(), nullptr);
        m_pView = dynamic_cast<CSchematView*>(Frame()->MDIGetActive()->GetActiveView());
        ASSERT_NE(m_pView, nullptr);
        // The view carries out the line colour commands; what they left in the drawing's
        // default line tells which arrived, with which index, and what the frame looked like.
        m_pView->GetSchematDoc()->GetDrawing().GetDefaultLine().LineColor = kUnusedColor;
        CColorPalDlgHook::Get().Reset();
    }

    /// The default line colour a line colour command left (kUnusedColor: none arrived).
    int DefaultLineColor() const
    {
        return m_pView->GetSchematDoc()->GetDrawing().GetDefaultLine().LineColor;
    }

    void TearDown() override
    {
        CColorPalDlgHook::Get().Reset();
        m_App.reset();
        FrameworkDriver::ProcessEvents();
        SetSettingsFilePath({});
        ResetProfileCache();
        std::filesystem::current_path(m_StartFolder);
    }

    CMainFrame* Frame() const { return m_App->GetMainFrame(); }

    /// Runs the posted messages and what they post in turn (a closed palette goes once the
    /// message that closed it is handled).
    static void Settle()
    {
        FrameworkDriver::ProcessEvents();
        FrameworkDriver::ProcessEvents();
    }

    static void SendMouse(CWnd* window, QEvent::Type type, QPoint at, Qt::MouseButton button,
                          Qt::MouseButtons held)
    {
        QWidget* widget = window->GetHost();
        ASSERT_NE(widget, nullptr);
        // The screen position as the program's windows count it (offscreen, the toolkit's
        // own differs by the frame's menu band).
        POINT screen{at.x(), at.y()};
        window->ClientToScreen(&screen);
        QMouseEvent event(type, QPointF(at), QPointF(screen.x, screen.y), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    /// The centre of the bar's button in the bar's client coordinates.
    static QPoint ButtonCentre(CToolBarEx* bar, UINT id)
    {
        CRect rect;
        bar->GetItemRect(bar->CommandToIndex(id), &rect);
        return QPoint(rect.left + 11, rect.top + 11);
    }

    /// Presses the bar's button (and keeps it held): the palette opens.
    void PressButton(CToolBarEx* bar, UINT id)
    {
        const QPoint at = ButtonCentre(bar, id);
        SendMouse(bar, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        SendMouse(bar, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    }

    /// A point of the palette (its window's coordinates) in the bar's client coordinates.
    static QPoint OnPalette(CToolBarEx* bar, CPopupToolWnd* palette, CPoint point)
    {
        POINT screen = point;
        palette->ClientToScreen(&screen);
        bar->ScreenToClient(&screen);
        return QPoint(screen.x, screen.y);
    }

    CPopupCommandWnd* OpenPalette() const
    {
        if (Frame()->GetPopupList().size() != 1)
            return nullptr;
        return dynamic_cast<CPopupCommandWnd*>(Frame()->GetPopupList().front());
    }

    bool ButtonDown(CToolBarEx* bar, UINT id) const
    {
        return (bar->GetButtonState(bar->CommandToIndex(id)) & TBBS_PRESSED) != 0;
    }

    std::string MessageText() const
    {
        return m_App->GetMainFrame()->GetStatusBar()->GetPaneText(0);
    }

    CScratchFolder m_Folder;
    std::filesystem::path m_StartFolder;
    std::unique_ptr<CSchematApp> m_App;
    CSchematView* m_pView = nullptr;
};

} // namespace

TEST_F(PopupPalettesTest, ColorPalettesAreSizedByTheirItemsAndTexts)
{
    const int before = CPopupToolWnd::GetLiveCount();
    struct Case {
        std::vector<UINT> ids;
        UINT grid;
        std::vector<int> heights;
        int contentHeight;
    };
    const Case cases[] = {
        {{32966, 0, 32968, 0, 32967}, 32968, {25, 4, 76, 4, 25}, 136},
        {{1199, 0, 32992}, 1199, {76, 4, 25}, 107},
        {{1251, 0, 1250, 0, 32993}, 1250, {25, 4, 76, 4, 25}, 136},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        auto* palette = new CPopupCommandWnd;
        ASSERT_TRUE(
            palette->Popup(Frame(), 40, 60, c.ids.data(), static_cast<int>(c.ids.size()), c.grid));
        ASSERT_EQ(palette->GetItemCount(), static_cast<int>(c.heights.size()));
        int widest = 96;
        for (int i = 0; i < palette->GetItemCount(); ++i) {
            EXPECT_EQ(palette->GetItem(i).height, c.heights[static_cast<std::size_t>(i)]);
            widest = std::max(widest, palette->GetItem(i).width);
            if (palette->GetItem(i).id != 0 && palette->GetItem(i).id != c.grid) {
                EXPECT_FALSE(CPopupToolWnd::GetItemText(palette->GetItem(i).id).empty());
            }
        }
        EXPECT_EQ(palette->GetItem(palette->GetGridIndex()).width, 96);
        EXPECT_EQ(palette->GetContentHeight(), c.contentHeight);
        EXPECT_EQ(palette->GetContentWidth(), widest + 2);
        CRect window;
        palette->GetWindowRect(&window);
        EXPECT_EQ(window.Height(), c.contentHeight + 4);
        EXPECT_EQ(window.Width(), widest + 2 + 4);
        EXPECT_EQ(window.TopLeft(), CPoint(40, 60));
        // The grid's 4 × 4 cells of 18 pixels sit centred in the item, 2 pixels down.
        CRect grid;
        palette->GetItemRect(palette->GetGridIndex(), &grid);
        const CRect first = palette->GetCellRect(0);
        EXPECT_EQ(first.top, grid.top + 2);
        EXPECT_EQ(first.left, 2 + (grid.Width() - 4 - 72) / 2);
        EXPECT_EQ(palette->GetCellRect(15),
                  CRect(first.left + 54, first.top + 54, first.left + 72, first.top + 72));
        palette->SendMessage(WM_CLOSE);
        Settle();
    }
    EXPECT_EQ(CPopupToolWnd::GetLiveCount(), before) << "a palette was not deleted";
}

TEST_F(PopupPalettesTest, AGridCellChosenWithTheButtonHeldPostsItsIndexAfterThePaletteClosed)
{
    CToolBarEx* bar = Frame()->GetFormatToolBar();
    PressButton(bar, kLineColor);
    CPopupCommandWnd* palette = OpenPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(CWnd::GetCapture(), palette);
    EXPECT_TRUE(ButtonDown(bar, kLineColor));
    // Below the button, at its left edge.
    CRect button;
    bar->GetItemRect(bar->CommandToIndex(kLineColor), &button);
    POINT corner{button.left, button.bottom};
    bar->ClientToScreen(&corner);
    CRect window;
    palette->GetWindowRect(&window);
    EXPECT_EQ(window.TopLeft(), CPoint(corner));
    // The cells show the document's first colours.
    const CDrawing& drawing = static_cast<CSchematDoc*>(m_pView->GetDocument())->GetDrawing();
    for (int cell = 0; cell < 16; ++cell)
        EXPECT_EQ(palette->GetColor(cell), drawing.GetColor(cell)) << cell;

    // The third cell of the second row.
    const CPoint cell = palette->GetCellRect(6).CenterPoint() + CPoint(2, 2);
    SendMouse(bar, QEvent::MouseMove, OnPalette(bar, palette, cell), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(palette->GetHotCell(), 6);
    EXPECT_EQ(palette->GetHotItem(), palette->GetGridIndex());
    EXPECT_EQ(palette->GetItem(palette->GetGridIndex()).state & kPopupItemHot, 0u);
    std::string prompt = LoadString(kSelectColor);
    prompt.erase(prompt.find('\n'));
    EXPECT_EQ(MessageText(), prompt);
    // The hot cell is raised: its top-left edge is the highlight.
    CRect lit = palette->GetCellRect(6);
    lit.OffsetRect(2, 2);
    EXPECT_EQ(palette->GetWindowPixel(lit.left, lit.top), GetSysColor(COLOR_BTNHIGHLIGHT));

    SendMouse(bar, QEvent::MouseButtonRelease, OnPalette(bar, palette, cell), Qt::LeftButton,
              Qt::NoButton);
    EXPECT_EQ(DefaultLineColor(), kUnusedColor) << "the command is posted, not sent";
    Settle();
    EXPECT_EQ(DefaultLineColor(), 6) << "Select Color with the cell's index";
    EXPECT_TRUE(Frame()->GetPopupList().empty());
    EXPECT_FALSE(ButtonDown(Frame()->GetFormatToolBar(), kLineColor));
    EXPECT_EQ(CPopupToolWnd::GetLiveCount(), 0);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(PopupPalettesTest, AClickOnMoreColorsPostsItsCommandAndEverythingElseOnlyCloses)
{
    CToolBarEx* format = Frame()->GetFormatToolBar();
    CToolBarEx* text = Frame()->GetTextToolBar();
    // Press and release on the button: the palette stays; a click on "More Colors" chooses it.
    PressButton(format, kLineColor);
    SendMouse(format, QEvent::MouseButtonRelease, ButtonCentre(format, kLineColor), Qt::LeftButton,
              Qt::NoButton);
    Settle();
    CPopupCommandWnd* palette = OpenPalette();
    ASSERT_NE(palette, nullptr);
    CRect more;
    palette->GetItemRect(palette->GetItemCount() - 1, &more);
    const QPoint onPalette(more.CenterPoint().x + 2, more.CenterPoint().y + 2);
    SendMouse(palette, QEvent::MouseMove, onPalette, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(palette->GetHotItem(), palette->GetItemCount() - 1);
    EXPECT_EQ(palette->GetHotCell(), -1);
    EXPECT_NE(palette->GetItem(palette->GetItemCount() - 1).state & kPopupItemHot, 0u);
    CColorPalDlgHook::Get().ScriptAnswer(std::nullopt); // More Colors' picker, cancelled
    SendMouse(palette, QEvent::MouseButtonPress, onPalette, Qt::LeftButton, Qt::LeftButton);
    Settle();
    EXPECT_EQ(CColorPalDlgHook::Get().GetPreselections().size(), 1u) << "More Colors ran";
    EXPECT_EQ(DefaultLineColor(), kUnusedColor);
    EXPECT_EQ(CPopupToolWnd::GetLiveCount(), 0);

    // Keys (Esc included), a press on the drawing, a press on another button: closed, no
    // command, both bars' buttons up, the other button not pressed.
    struct Closer {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Closer> closers{
        {"Esc", [&] { FrameworkDriver::PressKey(m_pView, VK_ESCAPE); }},
        {"a letter", [&] { FrameworkDriver::PressKey(m_pView, 'A'); }},
        {"a press on the drawing",
         [&] {
             SendMouse(m_pView, QEvent::MouseButtonPress, QPoint(200, 200), Qt::LeftButton,
                       Qt::LeftButton);
             SendMouse(m_pView, QEvent::MouseButtonRelease, QPoint(200, 200), Qt::LeftButton,
                       Qt::NoButton);
         }},
        {"a press on another button",
         [&] {
             SendMouse(format, QEvent::MouseButtonPress, ButtonCentre(format, kFillPattern + 0),
                       Qt::LeftButton, Qt::LeftButton);
         }},
    };
    for (const UINT button : {kLineColor, kTextColor}) {
        CToolBarEx* bar = button == kTextColor ? text : format;
        for (const Closer& closer : closers) {
            SCOPED_TRACE(std::string(closer.what) + " on " + std::to_string(button));
            const std::size_t asked = CColorPalDlgHook::Get().GetPreselections().size();
            PressButton(bar, button);
            ASSERT_NE(OpenPalette(), nullptr);
            closer.act();
            Settle();
            EXPECT_TRUE(Frame()->GetPopupList().empty());
            EXPECT_EQ(DefaultLineColor(), kUnusedColor);
            EXPECT_EQ(CColorPalDlgHook::Get().GetPreselections().size(), asked);
            EXPECT_FALSE(ButtonDown(bar, button));
            EXPECT_FALSE(ButtonDown(format, kFillPattern));
            EXPECT_EQ(CPopupToolWnd::GetLiveCount(), 0);
            EXPECT_EQ(CWnd::GetCapture(), nullptr);
        }
    }
}

TEST_F(PopupPalettesTest, AKeyReachingThePaletteItselfClosesItThroughTheFrame)
{
    CToolBarEx* bar = Frame()->GetFormatToolBar();
    PressButton(bar, kLineColor);
    CPopupCommandWnd* palette = OpenPalette();
    ASSERT_NE(palette, nullptr);
    palette->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    Settle();
    EXPECT_TRUE(Frame()->GetPopupList().empty()) << "the frame keeps a deleted palette";
    EXPECT_FALSE(ButtonDown(bar, kLineColor));
    EXPECT_EQ(CPopupToolWnd::GetLiveCount(), 0);
}

TEST_F(PopupPalettesTest, ATextColorCellGivesTheViewTheColorIndex)
{
    CToolBarEx* bar = Frame()->GetTextToolBar();
    PressButton(bar, kTextColor);
    CPopupCommandWnd* palette = OpenPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->GetItemCount(), 3);
    const CPoint cell = palette->GetCellRect(9).CenterPoint() + CPoint(2, 2);
    SendMouse(bar, QEvent::MouseMove, OnPalette(bar, palette, cell), Qt::NoButton, Qt::LeftButton);
    SendMouse(bar, QEvent::MouseButtonRelease, OnPalette(bar, palette, cell), Qt::LeftButton,
              Qt::NoButton);
    Settle();
    const CDrawing& drawing = static_cast<CSchematDoc*>(m_pView->GetDocument())->GetDrawing();
    EXPECT_EQ(drawing.GetDefaultChar().Color.GetByte(), 9);
}

TEST_F(PopupPalettesTest, MenuPalettesOpenBelowTheButtonAndReleaseItWhenTheLoopEnds)
{
    CToolBarEx* bar = Frame()->GetFormatToolBar();
    struct Seen {
        std::vector<UINT> ids;
        POINT at{};
        CWnd* owner = nullptr;
        LRESULT drawn = 0;
        bool buttonDownDuring = false;
    } seen;
    UINT answer = 0;
    const TrackPopupMenuHook previous =
        SetTrackPopupMenuHook([&](const CMenu& menu, int x, int y, CWnd* owner) -> UINT {
            seen.ids.clear();
            for (const CMenu::Item& item : menu.GetItems())
                seen.ids.push_back(item.id);
            seen.at = POINT{x, y};
            seen.owner = owner;
            seen.buttonDownDuring = ButtonDown(bar, kLineWidth);
            // The frame hands an owner-drawn item to the menu named in its data.
            CDC screen;
            screen.CreateDC("DISPLAY", nullptr, nullptr, nullptr);
            OwnerDrawItem item;
            item.itemID = menu.GetItems().front().id;
            item.pDC = &screen;
            item.rcItem = RECT{0, 0, 100, 21};
            item.itemData = nullptr;
            seen.drawn = owner->SendMessage(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item));
            return answer;
        });
    // Leaving the menu unchosen releases the button.
    PressButton(bar, kLineWidth);
    EXPECT_EQ(seen.ids, (std::vector<UINT>{32938, 0, 32932, 32934, 32935, 32933, 32936, 32970,
                                           33157, 32982, 0, 32937}));
    EXPECT_EQ(seen.owner, Frame());
    EXPECT_TRUE(seen.buttonDownDuring);
    EXPECT_EQ(seen.drawn, 0) << "an item without data is the framework's";
    CRect button;
    bar->GetItemRect(bar->CommandToIndex(kLineWidth), &button);
    POINT corner{button.left, button.bottom};
    bar->ClientToScreen(&corner);
    EXPECT_EQ(seen.at.x, corner.x);
    EXPECT_EQ(seen.at.y, corner.y);
    EXPECT_FALSE(ButtonDown(bar, kLineWidth));
    // A chosen pattern reaches the view, which fills with it (the default fill of a drawing
    // with nothing selected).
    answer = 32959;
    PressButton(bar, kFillPattern);
    EXPECT_EQ(seen.ids.size(), 11u);
    EXPECT_EQ(m_pView->GetSchematDoc()->GetDrawing().GetDefaultFill().FillPattern, 3);
    EXPECT_FALSE(ButtonDown(bar, kFillPattern));
    SetTrackPopupMenuHook(previous);

    // The frame routes the measuring and drawing of an owner-drawn item by its data.
    CLineStyleMenu menu;
    ASSERT_TRUE(menu.LoadOwnerDrawMenu(CLineStyleMenu::kMenuId));
    OwnerDrawMeasure measure{32940, 0, 0, menu.FindRecord(32940)};
    EXPECT_EQ(Frame()->SendMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)), 1);
    EXPECT_EQ(measure.itemWidth, 100u);
    EXPECT_EQ(measure.itemHeight, 21u);
}
