#pragma once

#include "figure/figure.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

/// A figure that owns an ordered list of member figures and stands in for them: every page
/// holds its figures in one group, the page root, and the Group command makes groups inside it.
/// The list order is the drawing order (the last member lies on top); guides stay at the end.
///
/// The members' coordinates are the group's local units, measured from the corner of the
/// group's box at local (0, 0) in the group's turned and flipped frame. A page root has id 0,
/// no parent and the identity placement, so its local units are page units.
///
/// FIXME: so far the group has its members, their placement, bounds, ids, locks, layers, copy,
/// release, drawing, hit tests and the forwarding of binding and change bits. Snapping, the
/// style setters, fitting the box to the members and ungrouping come with the operations of
/// the figure base they extend.
class CGroupFigure : public CFigure {
public:
    /// An empty group with no parent: a page root, or a group whose box is fitted later.
    CGroupFigure();
    /// An empty group inside the parent at a page point (not yet added to the parent).
    CGroupFigure(CFigure* parent, CDPoint pagePoint);
    ~CGroupFigure() override;

    /// Adds a member, in front of the guides (a guide goes last), makes the group its parent
    /// and gives it the group's context. Answers the member's index.
    int AddChild(std::unique_ptr<CFigure> child);
    /// Puts a member at the index (clamped to the list), as undo restores a grouping.
    void InsertChild(std::size_t index, std::unique_ptr<CFigure> child);
    /// Takes the member at the index out of the list and hands it over; none outside the list.
    [[nodiscard]] std::unique_ptr<CFigure> TakeChild(std::size_t index);
    std::span<const std::unique_ptr<CFigure>> GetChildren() const { return m_Children; }
    std::size_t GetChildCount() const { return m_Children.size(); }
    CFigure* GetChild(std::size_t index) const;
    /// The member's index in the list; -1 when it is not a member.
    int IndexOf(const CFigure* child) const;
    /// Counts the changes of every group's member list, so that an index of the figures of a
    /// page can tell that it is out of date.
    static std::uint64_t GetMemberListEpoch() { return s_MemberListEpoch; }
    /// The member after the index (wrapping) that is on no layer or on one neither hidden nor
    /// locked; the member at the index when every other is blocked; none for an empty group.
    CFigure* NextMember(int index);
    CFigure* PreviousMember(int index);
    /// Lets every member recompute its geometry, walking nested groups.
    void UpdateChildrenRecursive();

    // ---- Overrides.

    int Draw() override;
    void Unlink(BOOL clearDependants) override;
    BOOL IsLocked(LockCode code) override;
    CFigure* FindById(int id) override;
    void InsertIdSorted(std::vector<int>& ids) override;
    void AssignNewId() override;
    void ReleaseId() override;
    BOOL Contains(const CFigure* figure) override;
    void RecalcTextLayout() override;
    void AttachToContext(CDrawContext* context, CFigureList* figures) override;
    void AttachToContextLight(CDrawContext* context) override;
    BOOL LiesOutsideRect(const CDRect& rect) override;
    void CompileFormulas() override;
    void CollectFiguresLinkingToPage(CFigureList& figures, CFigure* pageRoot) override;
    int DrawContents() override;
    void ReleaseSections() override;
    FigureType GetType() override { return FigureType::Group; }
    void InitDblClick() override;
    void SetContext(CDrawContext* context) override;
    void SetTrackMode(int mode) override;
    void UpdateBounds() override;
    void UnionBounds(CDPoint& min, CDPoint& max, BOOL& first) override;
    void SetParentTransform(const FigureTransform& transform) override;
    void SetParent(CFigure* parent) override;
    void UpdateNegLocPin() override;
    int CountFigures(int counter) override;
    void ClearChangeFlags(DWORD bits) override;
    void AddChangeFlags(DWORD bits) override;
    BOOL GetBoundsIfVisible(CDPoint& min, CDPoint& max, BOOL& first) override;
    BOOL GetBounds(CDPoint& min, CDPoint& max) override;
    int GetRotatedBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                         int flag) override;
    void CopyFrom(const CFigure& other) override;
    [[nodiscard]] std::unique_ptr<CFigure> Clone() override;
    void FitToText() override;
    void SetLayer(int layer) override;
    BOOL IsLayerBlocked(int what) override;
    void UpdateTextFields() override;
    void Invalidate() override;
    void QueueGluedConnectors() override;
    // The searches for points to glue to ask each child in turn, so that one call on a page's
    // root searches the whole tree.
    int FindConnectionPointDeep(CDPoint pagePoint, CFigure*& found, BOOL want2D) override;
    int FindEdgeMidpointDeep(CDPoint pagePoint, CFigure*& found, BOOL want2D) override;
    int SnapToConnectionPoint(CDPoint& point, CFigure*& found, BOOL want2D) override;
    int SnapToGluePoint(CDPoint& point, CFigure*& found, BOOL add, BOOL want2D) override;
    BOOL HasInvalidTransform() override;
    /// The areas of the members, from the last to the first; TRUE when any wrote one.
    BOOL WriteImageMapArea(std::string& text, const std::string& baseName, int pageIndex,
                           std::span<const int> exportedPages, int count, CDPoint origin,
                           double scaleX, double scaleY) override;
    /// The innermost member hit, topmost first; none when the point hits no member, even
    /// inside the group's box.
    CFigure* HitTest(CDPoint pagePoint, int layerTest) override;
    /// The direct member hit.
    CFigure* HitTestSelect(CDPoint pagePoint) override;
    CFigure* HitTestDeep(CDPoint pagePoint) override;

private:
    static bool IsGuide(CFigure& figure) { return figure.GetType() == FigureType::Guide; }
    static bool IsNavigable(CFigure& member);
    /// A NonPrinting group while its context prints or exports.
    bool IsSkippedInOutput();

    std::vector<std::unique_ptr<CFigure>> m_Children; // owned, in drawing order
    inline static std::uint64_t s_MemberListEpoch = 0;
};
