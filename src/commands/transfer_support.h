#pragma once

#include "core/int_to_int_map.h"
#include "platform/framework/registered_names.h"
#include "view/draw_context.h"

#include <cstddef>
#include <vector>

/// The name of the clipboard and drag format of a library item's figure.
inline constexpr const char* kLibraryObjectFormatName = "Schemograph Library Object";

/// The number of the library object format, registered once per process by the first call.
inline UINT LibraryObjectClipboardFormat()
{
    static const UINT format = RegisterClipboardFormat(kLibraryObjectFormatName);
    return format;
}

class COleDataObject;

/// The bitmap made of the data's CF_BITMAP bytes (at most `limit` of them), read through the DIB
/// reader, which checks every size against the bytes and decodes the compressed and bit-field
/// forms; none when the data has no bitmap or it is too large or damaged.
HBITMAP ReadDataBitmap(COleDataObject& data, std::size_t limit);

class CFigure;
class CGroupFigure;
struct FigureTransform;

/// Binds a transfer group's members to the shown group of a view: each takes the context, a new
/// id (formulas among them follow while an id map is installed), the current layer, the shown
/// group as its parent with the group's frame, and then attaches to the context with the
/// others; `bound`, when given, follows each member's attaching at once. The members attach
/// standing in the shown group when it is a group; then they go back to the transfer group,
/// in their order, unless `stayInShown`, when they stay there, after its members. The
/// members, in order.
std::vector<CFigure*> BindTransferMembers(CGroupFigure& group, CDrawContext& context,
                                          CFigure* shown, const FigureTransform& frame,
                                          void (*bound)(CFigure&) = nullptr,
                                          bool stayInShown = false);

/// Brings a transfer group's members from drawing scale 1 to the context's drawing scale, as
/// resizing the group by that factor would, and leaves them children of `shown`, placed in
/// the frame; the group takes the scaled size. Nothing changes at scale 1.
void ScaleTransferGroup(CGroupFigure& group, CDrawContext& context, CFigure* shown,
                        const FigureTransform& frame);

/// Brings an unbound transfer group's members and size to the context's drawing scale before
/// they are bound, with the values that ScaleTransferGroup would give them once bound: the
/// members are plain 2-D shapes whose scaled cells binding takes back exactly, pasted into a
/// page. FALSE, nothing changed, when any member is not, at scale 1, or when `shown` is a
/// group. FinishPrescaledMember follows each member's binding, or
/// FinishPrescaledTransferGroup the binding of all.
bool PrescaleTransferGroup(CGroupFigure& group, CDrawContext& context, CFigure* shown);

/// After a prescaled member is bound, in the paste's change batch: the member reports its new
/// place and size.
void FinishPrescaledMember(CFigure& member);

/// The drawing scale reported as ScaleTransferGroup reports it, after the prescaled members
/// reported their places and sizes.
void ReportPrescaledDrawingScale(CDrawContext& context);

/// After a prescaled group's members are bound, in the paste's change batch: each member
/// finished as FinishPrescaledMember finishes it, then the drawing scale reported.
void FinishPrescaledTransferGroup(CGroupFigure& group, CDrawContext& context);

/// The id map of a paste or a duplication: while it is installed on the context, every new id
/// is noted as (old, new), and formulas compiled meanwhile have their references to the copied
/// figures renumbered through it, so that copies refer to copies.
class CIdRenumbering {
public:
    explicit CIdRenumbering(CDrawContext& context) : m_Context(context)
    {
        m_Context.SetIdRenumberMap(&m_Map);
    }
    ~CIdRenumbering() { End(); }
    CIdRenumbering(const CIdRenumbering&) = delete;
    CIdRenumbering& operator=(const CIdRenumbering&) = delete;
    void End() { m_Context.SetIdRenumberMap(nullptr); }

private:
    CDrawContext& m_Context;
    CIntToIntMap m_Map;
};
