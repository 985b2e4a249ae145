#pragma once

#include "core/format_groups.h"
#include "core/geometric_types.h"
#include "document/edit_record.h"
#include "platform/win_types.h"

#include <memory>
#include <string>

/// The edit kinds of a text block. Each kind names what running its record does.
struct TextEditKind {
    static constexpr int RotateText = 12;    // TextTurnPayload: turn by the angle
    static constexpr int SetTextBox = 14;    // TextBoxState
    static constexpr int MoveText = 43;      // PointPayload: a page vector
    static constexpr int CharFormat = 79;    // CharFormatChange
    static constexpr int InsertCharRun = 82; // CharRunPayload: the run goes back in
    static constexpr int InsertParaRun = 83; // ParaRunPayload
    static constexpr int RemoveCharRun = 84; // value: the index
    static constexpr int RemoveParaRun = 85; // value: the index
    static constexpr int SetCharRunEnd = 86; // RunEndPayload
    static constexpr int ReplaceText = 89;   // TextRangeChange
    // Paragraph properties, ParaFormatChange.
    static constexpr int HAlign = 90;
    static constexpr int FirstInd = 91;
    static constexpr int LeftInd = 92;
    static constexpr int RightInd = 93;
    static constexpr int SpacingBefore = 94;
    static constexpr int SpacingAfter = 95;
    static constexpr int SpacingBetween = 96;
    // Block format properties, BlockFormatChange.
    static constexpr int VerticalAlign = 97;
    static constexpr int TopMargin = 98;
    static constexpr int BottomMargin = 99;
    static constexpr int LeftMargin = 100;
    static constexpr int RightMargin = 101;
    static constexpr int TextBkgnd = 102;

    static constexpr bool IsParagraphKind(int kind)
    {
        return kind >= HAlign && kind <= SpacingBetween;
    }
    static constexpr bool IsBlockKind(int kind)
    {
        return kind >= VerticalAlign && kind <= TextBkgnd;
    }
    /// Every kind the text block runs.
    static constexpr bool IsTextKind(int kind)
    {
        return kind == RotateText || kind == SetTextBox || kind == MoveText || kind == CharFormat ||
               (kind >= InsertCharRun && kind <= SetCharRunEnd) || kind == ReplaceText ||
               IsParagraphKind(kind) || IsBlockKind(kind);
    }
};

/// Which character property a CharFormatChange sets. The bits are tested in the order Font,
/// Size, Color, whole Style byte; a mask with only low bits sets those style bits.
struct CharChangeMask {
    static constexpr DWORD Font = 0x20000000;
    static constexpr DWORD Size = 0x80000000;
    static constexpr DWORD Color = 0x40000000;
    static constexpr DWORD Style = 0x01000000;
    static constexpr DWORD StyleBits = 0x0000000F;
};

/// A range of the text replaced by new text (kind 89). The view that made the change is only
/// carried, for its editor to follow an undo.
struct TextRangeChange : CEditPayload {
    TextRangeChange() = default;
    TextRangeChange(std::string newText, int first, int last, void* sourceView = nullptr)
        : text(std::move(newText)), start(first), end(last), view(sourceView)
    {
    }

    std::string text;
    int start = 0;
    int end = 0;
    void* view = nullptr;
};

/// One character property over a range (kind 79); end -1 is the end of the text.
struct CharFormatChange : CEditPayload {
    CharFormatChange() = default;
    CharFormatChange(int newValue, DWORD property, int first, int last, void* sourceView = nullptr)
        : value(newValue), mask(property), start(first), end(last), view(sourceView)
    {
    }

    int value = 0;
    DWORD mask = 0;
    int start = 0;
    int end = -1;
    void* view = nullptr;
};

/// One paragraph property over a range (kinds 90 to 96); end -1 is the end of the text.
struct ParaFormatChange : CEditPayload {
    ParaFormatChange() = default;
    ParaFormatChange(double newValue, int first, int last, void* sourceView = nullptr)
        : value(newValue), start(first), end(last), view(sourceView)
    {
    }

    double value = 0.0;
    int start = 0;
    int end = -1;
    void* view = nullptr;
};

/// One block format property (kinds 97 to 102).
struct BlockFormatChange : CEditPayload {
    BlockFormatChange() = default;
    explicit BlockFormatChange(double newValue, void* sourceView = nullptr)
        : value(newValue), view(sourceView)
    {
    }

    double value = 0.0;
    void* view = nullptr;
};

/// A removed run with the place it goes back to (kinds 82 and 83): its index and the End the
/// run before it had. The payload owns the run until running the record puts it back.
template <class Run>
struct EditPayloadRef : CEditPayload {
    EditPayloadRef(std::unique_ptr<Run> removed, int position, int endBefore)
        : run(std::move(removed)), index(position), previousEnd(endBefore)
    {
    }

    std::unique_ptr<Run> run;
    int index = 0;
    int previousEnd = 0;
};

using CharRunPayload = EditPayloadRef<CharRun>;
using ParaRunPayload = EditPayloadRef<ParaRun>;

/// The End a character run had (kind 86).
struct RunEndPayload : CEditPayload {
    RunEndPayload(int position, int endValue) : index(position), end(endValue) {}

    int index = 0;
    int end = 0;
};

/// The text rectangle's origin, size and cached negative pin (kind 14, and SetTextBox).
struct TextBoxState : CEditPayload {
    double originX = 0.0;
    double originY = 0.0;
    double width = 0.0;
    double height = 0.0;
    CDPoint negPin;
};

/// A turn of the text by an angle (kind 12); the point is carried, not used.
struct TextTurnPayload : CEditPayload {
    TextTurnPayload(CDPoint at, double by) : point(at), angle(by) {}

    CDPoint point;
    double angle = 0.0;
};

/// Runs a record of a text kind on the figure's text block. A figure without a block, and a
/// format or replacement record without its payload, change nothing and answer TRUE; FALSE
/// for another kind, a run operation that the block refuses and a record missing the payload
/// that the other kinds need.
BOOL RunTextEditRecord(CFigure& figure, CEditRecord& record);
/// The record that undoes a text record, taken from the block as it is before the record
/// runs; none for another kind or a figure without a block.
[[nodiscard]] std::unique_ptr<CEditRecord> MakeTextInverseRecord(const CEditRecord& record,
                                                                 CFigure& figure);
/// Hands a run that running a removal record took out over to its inverse, which puts the
/// very run back. FALSE when neither record carries a run.
bool HandOverTextRun(CEditRecord& run, CEditRecord& inverse);
