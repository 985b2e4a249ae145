#pragma once

#include "figure/figure.h"
#include "platform/memory/global_memory.h"

#include <memory>
#include <vector>

class CSchmCntrItem;

/// An embedded object of another program on a page (figure type 6). The object lives in a
/// container item of the document; the figure places it, sizes it from the object's extent
/// (HIMETRIC × 0.1 × the drawing scale), draws it through the item with a shadow and a frame
/// in the figure's formats, and carries the item's data when it is copied or stored. An OLE
/// figure is always upright: it is neither turned nor flipped.
///
/// The flat record holds the figure base, then the figure's compound record (base and item) as
/// a sized block. A block that does not read as such a record is kept as it is and written back
/// unchanged, so that no stored object is lost.
class COleFigure : public CFigure {
public:
    COleFigure();
    /// A figure for the item inside the parent at the page point, sized from the object.
    COleFigure(CFigure* parent, CDPoint pagePoint, CSchmCntrItem* item);
    ~COleFigure() override;
    COleFigure(const COleFigure&) = delete;
    COleFigure& operator=(const COleFigure&) = delete;

    FigureType GetType() override { return FigureType::OleObject; }
    CSchmCntrItem* GetClientItem() const { return m_pItem; }

    int Draw() override;
    /// The shadow and the frame without the object.
    int DrawContents() override;
    /// The figure base, then the item's record: as a sized block in the flat form, inline in
    /// the compound form. Reading creates the figure's item in the archive's document.
    void SerializeFile(CArchiveEx& ar, int version) override;
    void RotateAbout(double, CDPoint, const CFigureList*) override {}
    void RotateAboutPlain(double, CDPoint) override {}
    void Rotate(double) override {}
    void SetLockRotate(BOOL) override {}
    /// The size from the object's extent (or its icon's), a zero side counting as 10.
    void FitToContents() override;
    void SaveOleState(CSchematDoc* document) override;
    void LoadOleState(CSchematDoc* document) override;
    CFigure* FindByOleItem(CSchmCntrItem* item) override;
    /// Follows a change of the object's extent: Width and Height each as one cell edit,
    /// unless the cell has a user formula or is guarded.
    void OnOleItemChanged() override;
    void ReleaseSections() override;
    void InitDblClick() override;
    CDPoint LocalToParent(const FigureTransform& transform, CDPoint local) override;
    CDPoint ParentToLocal(const FigureTransform& transform, CDPoint point) override;
    int GetRotatedBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                         int flag) override;
    [[nodiscard]] std::unique_ptr<CFigure> Clone() override;
    CFigure* HitTest(CDPoint pagePoint, int layerTest) override;
    BOOL Set1D(BOOL) override { return FALSE; }

    /// The block of the flat record as it was read (or set), kept when it is no compound record.
    const std::vector<BYTE>& GetObjectRecord() const { return m_ObjectRecord; }
    void SetObjectRecord(std::vector<BYTE> record) { m_ObjectRecord = std::move(record); }
    /// The extent (HIMETRIC) the size is taken from: the icon's for an item shown as an icon.
    SIZE GetItemExtent() const;
    /// The device rectangle of the box, normalised.
    RECT GetDeviceBox();

    /// The double-click action of an OLE figure: run the object's verb.
    static constexpr int kDblClickVerb = 6;

private:
    void DrawShadow();
    void DrawFrame();
    /// The figure's compound record into a shared memory block; 0 when it cannot be written.
    HGLOBAL WriteCompoundBlock(CSchematDoc* document);
    /// Reads the figure's compound record from the block into this figure; the block is freed.
    void ReadCompoundBlock(HGLOBAL block, CSchematDoc* document);

    CSchmCntrItem* m_pItem = nullptr; // owned by the document
    HGLOBAL m_hSavedState = 0;        // owned while set
    std::vector<BYTE> m_ObjectRecord;
};
