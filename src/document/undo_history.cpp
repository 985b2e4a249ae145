/*
 * Keeps the finished edit steps in one list and uses an index to divide it into steps that can be
 * undone and steps that can be redone. A step under way is held apart from the list until EndStep
 * moves it in, which discards the redo steps. StepBack and StepForward only move the index and
 * hand out the step; running its records is left to the caller. The second half chooses the menu
 * texts: a table gives each record kind a naming rule and two string ids, and GetStepTextId weighs
 * the records of a step against each other.
 */
#include "document/undo_history.h"

#include "platform/framework/string_table.h"

#include <cassert>
#include <cstddef>
#include <utility>

void CUndoHistory::BeginStep()
{
    if (m_bRecording)
        CancelStep();
    m_pRecordingStep.reset(); // a step left over from a paused recording
    m_bRecording = TRUE;
    m_pRecordingStep = std::make_unique<CEditStep>();
}

void CUndoHistory::AddRecord(std::unique_ptr<CEditRecord> record)
{
    // The test is on the step and not on m_bRecording, so a record that arrives while recording is
    // paused is still taken.
    if (!m_pRecordingStep) {
        CancelStep();
        return; // the record goes here: nobody keeps it
    }
    // Records end up newest first, so a walk from index 0 meets the last change first.
    // GetStepTextId reads them in this order too.
    m_pRecordingStep->InsertAt(0, std::move(record));
}

BOOL CUndoHistory::EndStep()
{
    // Tested before anything changes, so a call made while locked leaves the flag and the step as
    // they were and a later call can still store it.
    if (m_bLocked)
        return FALSE;
    m_bRecording = FALSE;
    if (!m_pRecordingStep)
        return FALSE;
    // An empty step leaves before the redo steps are dropped, so a command that recorded nothing
    // does not cost the user a redo.
    if (m_pRecordingStep->IsEmpty()) {
        m_pRecordingStep.reset();
        return FALSE;
    }
    // The redo steps go first, from the last one down.
    while (GetStepCount() - 1 > m_CurrentIndex)
        m_Steps.pop_back();
    // With a limit of 30 and 30 steps stored, the oldest goes, the count falls to 29 and the new
    // step brings it back to 30 with index 29. One step at most is dropped per call.
    if (GetStepCount() >= m_Limit && !m_Steps.empty()) {
        m_Steps.erase(m_Steps.begin());
        --m_CurrentIndex;
    }
    m_Steps.push_back(std::move(m_pRecordingStep));
    m_CurrentIndex = GetStepCount() - 1;
    return TRUE;
}

void CUndoHistory::CancelStep()
{
    m_bRecording = FALSE;
    m_pRecordingStep.reset();
}

// The history still owns the step, which has now become the first redo step. The reference holds
// until that step is erased, for instance by the next EndStep.
CEditStep& CUndoHistory::StepBack()
{
    // The assert is gone in builds with NDEBUG, and an index of -1 would then turn into a huge
    // subscript, so the caller's CanUndo test is required.
    assert(CanUndo() && "Undo is offered only while a step can be undone");
    CEditStep& step = *m_Steps[static_cast<std::size_t>(m_CurrentIndex)];
    --m_CurrentIndex;
    return step;
}

CEditStep& CUndoHistory::StepForward()
{
    assert(CanRedo() && "Redo is offered only while a step can be redone");
    // The index moves before the step is read, the reverse of StepBack, so undo followed by redo
    // returns the same step and restores the index.
    ++m_CurrentIndex;
    return *m_Steps[static_cast<std::size_t>(m_CurrentIndex)];
}

CEditStep* CUndoHistory::GetCurrentStep() const
{
    return GetStep(m_CurrentIndex);
}

BOOL CUndoHistory::RemoveCurrentStep()
{
    if (!GetCurrentStep())
        return FALSE;
    // The steps above slide down by one. With three steps and index 1, the old step 2 is current
    // afterwards; if the top step is erased, the index is one past the end and GetCurrentStep
    // finds none.
    m_Steps.erase(m_Steps.begin() + m_CurrentIndex);
    return TRUE;
}

void CUndoHistory::Clear()
{
    m_Steps.clear();
    // With no steps and index -1, both CanUndo and CanRedo are false.
    m_CurrentIndex = -1;
}

CEditStep* CUndoHistory::GetStep(int index) const
{
    if (index < 0 || index >= GetStepCount())
        return nullptr;
    return m_Steps[static_cast<std::size_t>(index)].get();
}

BOOL CUndoHistory::SetLimit(int limit)
{
    if (limit < kMinLimit || limit > kMaxLimit)
        return FALSE;
    // Stored steps are not trimmed here, and EndStep removes only one at a time, which is why a
    // lower limit needs a cleared history.
    m_Limit = limit;
    return TRUE;
}

// ---- The names of the steps on the Undo and Redo menu items

namespace {

// How a kind names its step: A always; W while nothing stronger came before; S like W but
// itself strong; X always but weak; D decisive, ending the search.
enum class TextRule { None, A, W, S, X, D };

struct KindText {
    TextRule rule = TextRule::None;
    UINT undoId = 0; // the text when the step is undone
    UINT redoId = 0; // when it is redone
};

// String ids of the action names.
constexpr UINT kUngroup = 33400;
constexpr UINT kGroup = 33401;
constexpr UINT kAddPage = 33402;
constexpr UINT kDeletePage = 33403;
constexpr UINT kRotateObject = 33404;
constexpr UINT kModifyTextBlock = 33405;
constexpr UINT kSizeObject = 33406;
constexpr UINT kEditFigures = 33407;
constexpr UINT kModifyConnect = 33408;
constexpr UINT kAddConnect = 33409;
constexpr UINT kDeleteControl = 33410;
constexpr UINT kAddControl = 33411;
constexpr UINT kDeleteVariable = 33412;
constexpr UINT kAddVariable = 33413;
constexpr UINT kDeleteAction = 33414;
constexpr UINT kAddAction = 33415;
constexpr UINT kAction = 33416;
constexpr UINT kSetPin = 33417;
constexpr UINT kFlipHorizontally = 33418;
constexpr UINT kFlipVertically = 33419;
constexpr UINT kDeleteObject = 33420;
constexpr UINT kAddObject = 33421;
constexpr UINT kProtection = 33422;
constexpr UINT kBehaviour = 33423;
constexpr UINT kDoubleClick = 33424;
constexpr UINT kLineStyle = 33425;
constexpr UINT kLineProperties = 33426;
constexpr UINT kFillStyle = 33427;
constexpr UINT kFillProperties = 33428;
constexpr UINT kTextProperties = 33429;
constexpr UINT kSetText = 33430;
constexpr UINT kSetFormula = 33431;
constexpr UINT kModifyControl = 33432;
constexpr UINT kSendToFront = 33433;
constexpr UINT kSendToBack = 33434;
constexpr UINT kSendToStepFront = 33435;
constexpr UINT kSendToStepBack = 33436;
constexpr UINT kSetLayer = 33437;
constexpr UINT kRemoveHyperlink = 33438;
constexpr UINT kEditHyperlink = 33439;
constexpr UINT kReverseLink = 33440;
constexpr UINT kMakeSameStyle = 33441;
constexpr UINT kEditInformation = 33442;
constexpr UINT kCombine = 33443;
constexpr UINT kJoin = 33444;
constexpr UINT kScatter = 33445;
constexpr UINT kMoveObject = 33093;
constexpr UINT kCantUndo = 33071;
constexpr UINT kCantRedo = 33072;
constexpr UINT kUndoPrefix = 33067;
constexpr UINT kRedoPrefix = 33068;
constexpr UINT kUndoShortcut = 33069;
constexpr UINT kRedoShortcut = 33070;

constexpr KindText Same(TextRule rule, UINT id)
{
    return {rule, id, id};
}

// Paired kinds carry opposite actions: kind 5 reads kAddPage when undone and kDeletePage when
// redone, and kind 6 has the two swapped.
KindText GetKindText(int kind)
{
    using R = TextRule;
    switch (kind) {
    case 2: return {R::A, kUngroup, kGroup};
    case 3: return {R::A, kGroup, kUngroup};
    case 5: return {R::A, kAddPage, kDeletePage};
    case 6: return {R::A, kDeletePage, kAddPage};
    case 11: return Same(R::A, kRotateObject);
    case 12:
    case 14:
    case 43: return Same(R::A, kModifyTextBlock);
    case 13: return Same(R::A, kSizeObject);
    case 15:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27: return Same(R::A, kEditFigures);
    case 18: return Same(R::W, kSizeObject);
    case 19: return Same(R::W, kModifyConnect);
    case 28:
    case 29: return Same(R::W, kAddConnect);
    case 30: return {R::W, kDeleteControl, kAddControl};
    case 31: return {R::W, kAddControl, kDeleteControl};
    case 32: return {R::W, kDeleteVariable, kAddVariable};
    case 33: return {R::W, kAddVariable, kDeleteVariable};
    case 34: return {R::W, kDeleteAction, kAddAction};
    case 35: return {R::W, kAddAction, kDeleteAction};
    case 36: return Same(R::A, kAction);
    case 37: return Same(R::A, kSetPin);
    case 38: return Same(R::A, kFlipHorizontally);
    case 39: return Same(R::A, kFlipVertically);
    case 42: return Same(R::A, kMoveObject);
    case 47: return {R::S, kDeleteObject, kAddObject};
    case 48: return {R::S, kAddObject, kDeleteObject};
    case 63: return Same(R::A, kBehaviour);
    case 66: return Same(R::X, kDoubleClick);
    case 67: return Same(R::W, kLineStyle);
    case 73:
    case 77: return Same(R::W, kFillStyle);
    case 79:
    case 87:
    case 88: return Same(R::W, kTextProperties);
    case 89: return Same(R::D, kSetText);
    case 104:
    case 106:
    case 107:
    case 108:
    case 109: return Same(R::W, kSetFormula);
    case 110: return Same(R::W, kModifyControl);
    case 116: return Same(R::A, kSendToFront);
    case 117: return Same(R::A, kSendToBack);
    case 118: return Same(R::A, kSendToStepFront);
    case 119: return Same(R::A, kSendToStepBack);
    case 121: return Same(R::A, kSetLayer);
    case 122: return Same(R::A, kRemoveHyperlink);
    case 123: return Same(R::A, kEditHyperlink);
    case 124: return Same(R::A, kReverseLink);
    case 125: return Same(R::D, kMakeSameStyle);
    case 126: return Same(R::X, kEditInformation);
    case 127: return Same(R::D, kCombine);
    case 128: return Same(R::D, kJoin);
    case 129: return Same(R::D, kScatter);
    default: break;
    }
    if ((kind >= 49 && kind <= 58) || kind == 120)
        return Same(R::A, kProtection);
    if ((kind >= 59 && kind <= 62) || kind == 65)
        return Same(R::A, kBehaviour);
    if (kind >= 68 && kind <= 72)
        return Same(R::A, kLineProperties);
    // Kinds 73 and 77 lie in this span but were answered by the switch with the weak rule, so they
    // never get here.
    if ((kind >= 74 && kind <= 76) || kind == 78)
        return Same(R::A, kFillProperties);
    if (kind >= 90 && kind <= 102)
        return Same(R::W, kTextProperties);
    // The default rule is None, so an unlisted kind has no say in the name of its step.
    return {};
}

} // namespace

UINT CUndoHistory::GetStepTextId(int index, BOOL undo) const
{
    const CEditStep* step = GetStep(index);
    if (!step)
        return kMoveObject;
    // -1 means no name yet, 1 a name that a weak record may replace, 2 one that only A, X or D may
    // replace. For kinds 67, 47, 18 the undo text goes from kLineStyle to kDeleteObject and stays
    // there, as 18 is weak.
    int weight = -1;
    UINT result = 0;
    for (std::size_t i = 0; i < step->GetSize(); ++i) {
        const CEditRecord& record = *step->GetAt(i);
        // The record carries the string id itself and ends the search, whatever was found before
        // it.
        if (record.GetKind() == EditKind::NamedStep)
            return static_cast<UINT>(record.GetValue());
        const KindText text = GetKindText(record.GetKind());
        const UINT id = undo ? text.undoId : text.redoId;
        switch (text.rule) {
        case TextRule::None: break;
        case TextRule::A:
            result = id;
            weight = 2;
            break;
        case TextRule::W:
            // A weak record also replaces an earlier weak one, so among weak records alone the
            // last in step order names the step.
            if (weight < 2) {
                result = id;
                weight = 1;
            }
            break;
        case TextRule::S:
            if (weight < 2) {
                result = id;
                weight = 2;
            }
            break;
        case TextRule::X:
            // Replaces even a strong name but lowers the weight to 1, so a W or S record after it
            // can take over again.
            result = id;
            weight = 1;
            break;
        case TextRule::D: return id;
        }
    }
    return weight == -1 ? kMoveObject : result;
}

void CUndoHistory::GetUndoText(std::string& out) const
{
    if (m_CurrentIndex == -1) {
        out = LoadString(kCantUndo);
        return;
    }
    out = LoadString(kUndoPrefix) + LoadString(GetStepTextId(m_CurrentIndex, TRUE)) +
          LoadString(kUndoShortcut);
}

void CUndoHistory::GetRedoText(std::string& out) const
{
    // True when no step lies above the index, which includes the empty history: 0 == -1 + 1.
    if (GetStepCount() == m_CurrentIndex + 1) {
        out = LoadString(kCantRedo);
        return;
    }
    out = LoadString(kRedoPrefix) + LoadString(GetStepTextId(m_CurrentIndex + 1, FALSE)) +
          LoadString(kRedoShortcut);
}
