#pragma once

#include "figure/figure.h"
#include "figure/pointer_map.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

/// A figure that owns an ordered list of member figures and stands in for them: every page
/// holds its figures in one group, the page root, and the Group command makes groups inside it.
/// The list order is the drawing order (the last member lies on top); guides stay at the end.
///
/// The members' coordinates are the group's local units, measured from the corner of the
/// group's box at local (0, 0) in the group's turned and flipped frame. A page root has id 0,
/// no parent and the identity placement, so its local units are page units.
///
/// The line, fill and shadow setters change the members only, leaving out (with one warning)
/// those on hidden or locked layers; the group's own format cells keep their values.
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
    /// Takes the members at the indexes (ascending, each inside the list) out in one pass and
    /// hands them over in that order; the others keep their order.
    [[nodiscard]] std::vector<std::unique_ptr<CFigure>> TakeChildren(std::span<const int> indexes);
    /// Puts the members in the given order: the same members, each once (FALSE, changing
    /// nothing, otherwise).
    BOOL ReorderChildren(std::span<CFigure* const> order);
    /// Puts the members in the order of their present indexes: member from[i] becomes member i.
    /// Each index of the list once (FALSE, changing nothing, otherwise). The same result as
    /// ReorderChildren with the members at those indexes, checked in one pass over the list.
    BOOL ReorderChildrenByIndex(std::span<const std::size_t> from);
    /// Inserts the figures in one pass, figure i where inserting it at indexes[i] (clamped to
    /// the list) after the figures before it would put it. The indexes ascend strictly and
    /// none is negative.
    void InsertChildren(std::vector<std::unique_ptr<CFigure>> children,
                        std::span<const int> indexes);
    /// Exchanges the members at the two indexes (both inside the list).
    void SwapChildren(std::size_t first, std::size_t second);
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
    /// Lets every member recompute its geometry, walking nested groups. With `measure`, each
    /// member that is not a group also measures its bounds (UpdateBounds) while it is at hand.
    void UpdateChildrenRecursive(bool measure = false);
    /// Ungroups: moves every member, in order, into the target (the group's parent), keeping
    /// its place on the page; a flipped group toggles the flips of its members. With indexes,
    /// member i goes to index indexes[i] of the target (the list is clamped), otherwise it is
    /// added. The group is left empty, not deleted. Answers 1.
    int MoveChildrenTo(CGroupFigure& target, std::span<const int> indexes = {});
    /// Completes a group that a vector import filled: geometry, bounds, display rectangles and
    /// parent formulas of the members, then the group's own bounds and display rectangle.
    void FinishMembers();

    // ---- Overrides.

    int Draw() override;
    /// The member list (each member's type code and record) and then the group's own figure
    /// base. Reading refuses a type code outside 1 to 7 and groups nested deeper than
    /// kMaxNesting.
    void SerializeFile(CArchiveEx& ar, int version) override;
    /// Stores the group as SerializeFile does and adds to `table` what CollectFonts of each
    /// member adds, each member's just before it is written (which brings its text into the
    /// cache for the writing): one walk of a large drawing instead of two.
    void StoreCollectingFonts(CArchiveEx& ar, int version, CFontTable& table,
                              const std::vector<FontDescription>& fonts);
    /// The deepest nesting of groups a file may hold.
    static constexpr int kMaxNesting = 500;
    void Unlink(BOOL clearDependants) override;
    // The fourteen style setters: every member not on a hidden or locked layer.
    void SetLineWidth(int width) override;
    void SetLineStyle(int style) override;
    void SetLineColor(BYTE color) override;
    void SetBeginArrow(int arrow) override;
    void SetEndArrow(int arrow) override;
    int SetArrowSize(int size) override;
    void EnsureLine() override;
    void SetFillForegnd(BYTE color) override;
    void SetFillBackgnd(BYTE color) override;
    void SetShadowForegnd(BYTE color) override;
    void SetShadowBackgnd(BYTE color) override;
    void SetFillPattern(int pattern) override;
    void SetShadowPattern(int pattern) override;
    void EnsureFill() override;
    // The text formats go to every member, whatever its layer.
    void ApplyCharFormat(const CharFormatChange& change) override;
    void ApplyParaFormat(int kind, const ParaFormatChange& change) override;
    void ApplyTextBlockFormat(int kind, const BlockFormatChange& change) override;
    /// The text of a group is that of its topmost member that has one.
    CFigure* GetTextHost() override;
    CTextBlock* GetTextBlock(int index) override;
    std::string GetText() override;
    CFigure* HitTextBlock(CDPoint pagePoint) override;
    /// Under the text box tool, the handles of the group's text block (its topmost member's),
    /// always as text-block handles: even ones turn it, odd ones size it; the group takes the
    /// handle as its active one. The figure's handles under every other tool.
    BOOL GetHandleAt(CDPoint pagePoint, HandleHit& hit, int ignored, BOOL setActive) override;
    /// Under the text tools, the frame of the group's text block (with its handles for the
    /// text box tool); the figure's marks otherwise.
    void DrawMarks(std::span<const int> marks, int colour, int markKind) override;
    void AppendExportText(std::string& text) override;
    /// Sizes the box to the members' boxes (at least 1.0 each way), the pin at its centre,
    /// keeping the members where they are on the page.
    void FitToContents() override;
    void SetBoundsBox(CDPoint min, CDPoint max) override;
    /// The members' display rectangles first, then the group's own.
    void GetDisplayRect() override;
    void SaveOleState(CSchematDoc* document) override;
    void LoadOleState(CSchematDoc* document) override;
    CFigure* FindByOleItem(CSchmCntrItem* item) override;
    /// The nearest answer among the members; an earlier member wins a tie.
    BOOL SnapToFigure(CDPoint pagePoint, CDPoint& out) override;
    BOOL FindNearestConnectionPoint(CDPoint pagePoint, CDPoint& out) override;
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
    /// Every member recomputes its scaled cells.
    void UpdateScaledCells() override;
    void CollectFiguresLinkingToPage(CFigureList& figures, CFigure* pageRoot) override;
    int DrawContents() override;
    void ReleaseSections() override;
    FigureType GetType() override { return FigureType::Group; }
    void InitDblClick() override;
    void SetContext(CDrawContext* context) override;
    void SetTrackMode(int mode) override;
    /// Each member's bounds, then the group's: their union in the group's parent, or the
    /// group's box there when no member has anything to measure (answering 0).
    int UpdateBounds() override;
    /// UpdateBounds after members joined or left the group: a member measured since its last
    /// change (no change bits pending) keeps the bounds and answer it has, a group member is
    /// brought up to date the same way, every other member is measured again. Gives what
    /// UpdateBounds gives while the members' stored bounds are current, without measuring
    /// each member of a long list.
    int UpdateBoundsKeepingMeasured();
    /// UpdateBoundsKeepingMeasured, then Invalidate, in one walk over the members: each member
    /// is invalidated as soon as its bounds are taken. Leaves what the two calls leave.
    void UpdateBoundsKeepingMeasuredAndInvalidate();
    /// UpdateBounds, then Invalidate, in one walk over the members, as above.
    void UpdateBoundsAndInvalidate();
    /// Invalidate, then UpdateBounds, in one walk over the members: each member is invalidated
    /// just before it is measured, and the group's own area is taken before its bounds change.
    /// Leaves what the two calls leave.
    void InvalidateThenUpdateBounds();
    void UnionBounds(CDPoint& min, CDPoint& max, BOOL& first) override;
    /// UnionBounds, then GetBounds, in one walk over the members: each member's bounds are
    /// read once. Leaves what the two calls leave and answers what GetBounds answers.
    BOOL UnionBoundsThenGetBounds(CDPoint& min, CDPoint& max, BOOL& first, CDPoint& shownMin,
                                  CDPoint& shownMax);
    void SetParentTransform(const FigureTransform& transform) override;
    void SetParent(CFigure* parent) override;
    void UpdateNegLocPin() override;
    /// Places every member's frame and side-middle records from the values read, before a
    /// read page is bound in list order: a 1-D figure listed before its glue targets then
    /// finds them at their places.
    void PlaceMembersForBind();
    int CountFigures(int counter) override;
    void ClearStateFlags(DWORD bits) override;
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
    // The fonts of every member's text, nested groups included.
    void CollectFonts(CFontTable& table, const std::vector<FontDescription>& fonts) override;
    void TranslateFontIds(CFontTable& table, const CFontTable& source) override;
    void RenumberFontIds(const CIntToIntMap& map) override;
    void Invalidate() override;
    void QueueGluedConnectors() override;
    // The searches for points to glue to ask each child in turn, so that one call on a page's
    // root searches the whole tree.
    int FindConnectionPointDeep(CDPoint pagePoint, CFigure*& found, BOOL want2D) override;
    int FindEdgeMidpointDeep(CDPoint pagePoint, CFigure*& found, BOOL want2D) override;
    int SnapToConnectionPoint(CDPoint& point, CFigure*& found, BOOL want2D) override;
    int SnapToGluePoint(CDPoint& point, CFigure*& found, BOOL add, BOOL want2D) override;
    BOOL HasInvalidTransform() override;
    /// Turns the group's own placement, then lets the members' glued ends follow.
    void RotateAbout(double angle, CDPoint centre, const CFigureList* movedTogether) override;
    /// The glued ends of the members, nested groups included.
    void UpdateGluedEnds() override;
    /// In track mode 5 the members are tracked along, each in mode 5.
    void BeginTracking(CFigureList* dragList) override;
    /// After a turn or a move the members' glued ends follow first.
    BOOL EndTracking(int flags) override;
    /// The pending changes: a flip hands the placement on to the members again, then the
    /// group's own changes are carried out.
    int ProcessChangeFlags() override;
    /// The members' connection points, then the group's own unless it is the one left out;
    /// nothing while tracked or with a member on a hidden layer.
    void DrawConnectionPointsOf(int colour, const CFigure* skip) override;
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
    /// The stored member list and the group's own base, reading ahead of the members; with a
    /// table, each member's fonts are collected into it just before the member is written.
    void StoreMembers(CArchiveEx& ar, int version, CFontTable* table,
                      const std::vector<FontDescription>* fonts);

    static bool IsGuide(CFigure& figure) { return figure.GetType() == FigureType::Guide; }
    static bool IsNavigable(CFigure& member);
    /// Calls the setter on every member not on a hidden or locked layer; warns once when some
    /// member was left out.
    template <class Setter>
    void ForwardStyle(Setter setter);
    /// Shows the layer warning with the undo history locked, so that no step is stored while
    /// the box is up.
    void WarnLayersPreventCommand();
    /// The members' boxes in the group's local units; FALSE without a member that is not a
    /// guide.
    bool GetMemberBoxes(CDPoint& min, CDPoint& max);
    /// A NonPrinting group while its context prints or exports.
    bool IsSkippedInOutput();
    /// The bounds of the members, as UpdateBounds and UpdateBoundsKeepingMeasured take them;
    /// with an invalidation, what Invalidate does, in the same walk: after the measure, or
    /// before it (as Invalidate then UpdateBounds).
    enum class MemberBounds { Measure, KeepMeasured };
    enum class MemberInvalidate { None, After, Before };
    int UpdateMemberBounds(MemberBounds how, MemberInvalidate when = MemberInvalidate::None);
    /// Whether the figure's Invalidate measures its own display rectangle.
    static bool InvalidateMeasuresOwnRect(CFigure& figure);
    /// What Invalidate does to one member, `measured` telling whether the group's Invalidate
    /// measures the members' display rectangles.
    static void InvalidateMember(CFigure& member, bool measured);
    /// The rest of Invalidate once the members that measure their own display rectangle are
    /// invalidated: the others (their indexes, ascending), then the group's own area.
    void FinishMemberInvalidate(const std::vector<std::size_t>& deferred);
    /// The group's own area, as Invalidate adds it once every member is invalidated.
    void InvalidateOwnArea(bool membersMeasured);
    /// Whether a member's stored bounds and answer can stand for a new measure.
    static bool IsMeasured(const CFigure& member);

    // ---- Where the members stand, so that IndexOf on a long list is not a search.
    /// A member's index when the table was built or the member came in, and how many of the
    /// list's later changes the index has already taken in.
    struct MemberPlace {
        std::size_t index = 0;
        std::size_t seen = 0;
    };
    /// A member put in at the index, or taken out of it.
    struct MemberListChange {
        std::size_t index = 0;
        bool inserted = false;
    };
    /// The list changed: a member came in at the index or left it.
    void NoteMemberInserted(std::size_t index, const CFigure* child);
    void NoteMemberTaken(std::size_t index, const CFigure* child);
    /// Drops the table: the next lookup on a long list builds it again.
    void ForgetMemberPlaces() const;
    /// Enters every member at its present index and drops the replayed changes, reusing the
    /// table's storage; FALSE (and the table dropped) when a member has no entry.
    bool RenumberMemberPlaces() const;
    /// Enters or updates the member's place.
    void PutMemberPlace(const CFigure* child, MemberPlace place) const;

    std::vector<std::unique_ptr<CFigure>> m_Children; // owned, in drawing order
    inline static std::uint64_t s_MemberListEpoch = 0;
    // Built by the first lookup on a long list; each lookup replays the changes since.
    mutable CPointerMap<CFigure, MemberPlace> m_MemberPlaces;
    mutable std::vector<MemberListChange> m_MemberListChanges;
    mutable bool m_bMemberPlacesBuilt = false;
};
