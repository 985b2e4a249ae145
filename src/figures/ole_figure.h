#pragma once

#include "figure/figure.h"

#include <memory>
#include <vector>

/// An embedded OLE object on a page. For now it keeps the compound-form record of its object
/// (figure base and container item data) as the bytes it was read with, so that documents that
/// hold such objects open and save again without losing them.
///
/// FIXME: the container item, its drawing and its commands come with the OLE object figure.
class COleFigure : public CFigure {
public:
    COleFigure() = default;

    FigureType GetType() override { return FigureType::OleObject; }
    [[nodiscard]] std::unique_ptr<CFigure> Clone() override;
    /// The figure base, then the object's record as a DWORD size and its bytes.
    void SerializeFile(CArchiveEx& ar, int version) override;

    const std::vector<BYTE>& GetObjectRecord() const { return m_ObjectRecord; }
    void SetObjectRecord(std::vector<BYTE> record) { m_ObjectRecord = std::move(record); }

private:
    std::vector<BYTE> m_ObjectRecord;
};
