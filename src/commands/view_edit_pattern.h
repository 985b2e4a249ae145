#pragma once

#include "figure/figure_types.h"
#include "platform/win_types.h"

#include <memory>
#include <vector>

class CCmdUI;
class CEditRecord;
class CFigure;
class CSchematDoc;
class CSchematView;

/// The tests a command puts each selected figure through before it becomes a target; a
/// command combines the ones it applies.
namespace TargetFilter {
inline constexpr unsigned NotGuide = 0x01;        // not a guide
inline constexpr unsigned TopLevel = 0x02;        // the figure itself is active, no member of it
inline constexpr unsigned NotRouted = 0x04;       // not a connector with automatic routing
inline constexpr unsigned Free = 0x08;            // 2-D, or 1-D with neither end glued
inline constexpr unsigned NotBlocked = 0x10;      // its layer is neither hidden nor locked
inline constexpr unsigned MovableWithGlue = 0x20; // not glued at both ends to selected figures
inline constexpr unsigned NotLocked = 0x40;       // not locked against the command's lock code
} // namespace TargetFilter

/// The filters of a command and the lock code NotLocked tests.
struct TargetQuery {
    unsigned filters = 0;
    LockCode lock = LockCode::Rotate;
};

/// The selected figures that pass the query, in selection order.
std::vector<CFigure*> CollectViewTargets(const CSchematView& view, const TargetQuery& query);
/// How many selected figures pass the query.
int CountViewTargets(const CSchematView& view, const TargetQuery& query);
/// The shared rule of the update handlers: disabled while text is edited in place, otherwise
/// enabled when at least `needed` selected figures pass the query.
void EnableForTargets(const CSchematView& view, CCmdUI& ui, const TargetQuery& query,
                      int needed = 1);

/// The parts of the edit pattern a command uses.
enum class EditVariant {
    /// Wait cursor, undo step, change batch, the changes and their records, repaint.
    Full,
    /// Undo step and records only: no change batch and no wait cursor; every view repainted.
    OrderOnly,
    /// Wait cursor around a routine of the view that opens and closes its own step; the
    /// change is committed at the end.
    Structural,
    /// Undo step whose records the figures' undoable setters make; every view repainted.
    ValueThroughSetter,
};

/// One command's edit of the drawing, as one undo step: the constructor shows the wait cursor,
/// opens the step and the change batch as the variant asks; Finish closes them and repaints.
/// Steps never nest: a command that opens one while another is open is a fault (the open
/// step's records would be lost), caught by an assertion.
class CViewEditPattern {
public:
    CViewEditPattern(CSchematView& view, EditVariant variant);
    ~CViewEditPattern();
    CViewEditPattern(const CViewEditPattern&) = delete;
    CViewEditPattern& operator=(const CViewEditPattern&) = delete;

    /// Binds the target to the view's context when it has another, before it is changed.
    void Bind(CFigure& figure);
    /// Hands the record of one change to the open step.
    void Record(std::unique_ptr<CEditRecord> record);
    /// Figures were added or removed: the page's extent and the scroll ranges follow.
    void NoteFiguresAddedOrRemoved() { m_bStructureChanged = true; }
    /// Repaint through the view's change rectangle instead of every view whole.
    void RepaintChangeOnly() { m_bCommitChange = true; }
    /// Closes the change batch and the step, repaints and restores the cursor; TRUE when the
    /// step was stored (it held records).
    BOOL Finish();

    CSchematDoc& GetDocument() const { return m_Document; }

private:
    CSchematView& m_View;
    CSchematDoc& m_Document;
    EditVariant m_Variant;
    bool m_bWaitCursor = false;
    bool m_bStepOpen = false;
    bool m_bChangeOpen = false;
    bool m_bStructureChanged = false;
    bool m_bCommitChange = false;
    bool m_bFinished = false;
};
