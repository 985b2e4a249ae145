// A double click on a linked figure: code 5 follows the figure's hyperlink, and inside a group
// a member's own link with code 5 wins over the group's behaviour; code 6 acts only on a
// selected figure. The launcher records what would have opened.

#include "app/app_settings.h"
#include "app/hyperlink.h"
#include "figures/group_figure.h"
#include "platform/shell/shell_launcher.h"
#include "interaction/finish_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kGroupAddress = "https://example.org/group";
constexpr const char* kMemberAddress = "https://example.org/member";
constexpr int kNoCode = 0;

/// A view with a rectangle beneath that runs its next action when the double click reaches
/// it, and over it a group of one member rectangle.
struct LinkedGroupWindow : FinishWindow {
    LinkedGroupWindow()
    {
        lower = &AddRectangle({100, 100}, {600, 500}, display_colors::kRed);
        lower->GetDblClickSettings().action = 10;
        AddActionRows(*lower);

        auto owned = std::make_unique<CGroupFigure>(&Root(), CDPoint());
        group = owned.get();
        Root().AddChild(std::move(owned));
        Place(*group, {.width = 300, .height = 200, .originX = 200, .originY = 200});
        group->SetParentTransform(Root().GetChildTransform());
        group->SetContext(&Context());
        auto inner = std::make_unique<CProbeGeometryFigure>(group, CDPoint());
        member = inner.get();
        group->AddChild(std::move(inner));
        member->ClearSections();
        Place(*member, {.width = 300, .height = 200});
        member->SetParentTransform(group->GetChildTransform());
        member->SetTrackMode(-1);
        member->SetContext(&Context());
        member->AddRectangle(0, 0, 300, 200);
        member->SetFillPattern(1);
        member->SetFillForegnd(display_colors::kBlue);
        member->Refresh();
        group->UpdateBounds();
        group->GetDisplayRect();
        view.ComputeGridSteps(); // the layout the mouse handlers wait for
    }

    /// Two enabled Action rows: a run moves the figure's running index from 0 to 1.
    static void AddActionRows(CFigure& figure)
    {
        for (int i = 0; i < 2; ++i) {
            auto row = std::make_unique<CActionRow>();
            row->Action.SetValue(0.0);
            row->Disabled.SetValue(0.0);
            figure.AppendAction(std::move(row));
        }
    }

    static void Link(CFigure& figure, int kind, const std::string& target)
    {
        auto link = std::make_unique<CHyperlink>();
        link->SetKind(kind);
        link->SetTarget(target);
        figure.SetHyperlink(std::move(link));
    }

    /// A double click as the window receives it, at the page point.
    void DoubleClick(CDPoint at)
    {
        const POINT device = Context().DocToDevicePoint(at);
        view.SendMessage(WM_LBUTTONDBLCLK, 0,
                         static_cast<LPARAM>(
                             MAKELONG(static_cast<WORD>(device.x), static_cast<WORD>(device.y))));
    }

    CDPoint MemberCentre() const { return {350, 300}; }

    CFigure* lower = nullptr;
    CGroupFigure* group = nullptr;
    CProbeGeometryFigure* member = nullptr;
};

/// The launcher's records and the browser setting are reset around every test.
class DoubleClickLinksTest : public ::testing::Test {
protected:
    DoubleClickLinksTest()
    {
        m_Saved = GetAppSettings();
        GetAppSettings().m_strPathBrowser.clear();
        m_Launcher.ClearRequests();
        m_Launcher.SetFailure({});
    }
    ~DoubleClickLinksTest() override
    {
        GetAppSettings() = m_Saved;
        m_Launcher.ClearRequests();
    }

    std::vector<std::string> Opened() const
    {
        std::vector<std::string> addresses;
        for (const CShellRequest& request : m_Launcher.GetRequests())
            addresses.push_back(request.target);
        return addresses;
    }

    CShellLauncher& m_Launcher = CShellLauncher::Get();
    CAppSettings m_Saved;
};

TEST_F(DoubleClickLinksTest, AMembersOwnLinkWinsOverTheGroupsCode)
{
    enum class LinkEffect { GroupLink, MemberLink, GroupAction, LowerAction, Nothing };
    const struct Case {
        const char* name;
        int groupCode;
        int memberCode;
        int memberLinkKind; // CHyperlink::None: no link
        bool groupLinked;
        bool groupSelected;
        LinkEffect effect;
    } cases[] = {
        {"the group follows its own link", 5, kNoCode, CHyperlink::None, true, false,
         LinkEffect::GroupLink},
        {"a member's link with code 5 wins over the group's next action", 10, 5,
         CHyperlink::Address, false, false, LinkEffect::MemberLink},
        {"a member's link with code 5 wins over the group's own link", 5, 5, CHyperlink::Address,
         true, false, LinkEffect::MemberLink},
        {"a member's link with another code: the group acts", 10, 2, CHyperlink::Address, false,
         false, LinkEffect::GroupAction},
        {"a member linked to a page: the group acts", 10, 5, CHyperlink::Page, false, false,
         LinkEffect::GroupAction},
        {"a member without a link: the group acts", 10, 5, CHyperlink::None, false, false,
         LinkEffect::GroupAction},
        {"code 6 on a selected group that is no object counts as handled", 6, kNoCode,
         CHyperlink::None, false, true, LinkEffect::Nothing},
        {"code 6 unselected: the figure beneath acts", 6, kNoCode, CHyperlink::None, false, false,
         LinkEffect::LowerAction},
        {"code 0: the figure beneath acts", kNoCode, kNoCode, CHyperlink::None, true, false,
         LinkEffect::LowerAction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Launcher.ClearRequests();
        LinkedGroupWindow window;
        window.group->GetDblClickSettings().action = c.groupCode;
        LinkedGroupWindow::AddActionRows(*window.group);
        window.member->GetDblClickSettings().action = c.memberCode;
        if (c.memberLinkKind != CHyperlink::None)
            LinkedGroupWindow::Link(*window.member, c.memberLinkKind, kMemberAddress);
        if (c.groupLinked)
            LinkedGroupWindow::Link(*window.group, CHyperlink::Address, kGroupAddress);
        if (c.groupSelected)
            window.Select({window.group});

        window.DoubleClick(window.MemberCentre());

        std::vector<std::string> opened;
        if (c.effect == LinkEffect::GroupLink)
            opened = {kGroupAddress};
        if (c.effect == LinkEffect::MemberLink)
            opened = {kMemberAddress};
        EXPECT_EQ(Opened(), opened);
        EXPECT_EQ(window.group->GetNextAction(), c.effect == LinkEffect::GroupAction ? 1 : 0);
        EXPECT_EQ(window.lower->GetNextAction(), c.effect == LinkEffect::LowerAction ? 1 : 0);
        // A followed link leaves the drawing as it was.
        const bool ran = c.effect == LinkEffect::GroupAction || c.effect == LinkEffect::LowerAction;
        EXPECT_EQ(window.document.CanUndo(), ran ? TRUE : FALSE);
    }
}

} // namespace
