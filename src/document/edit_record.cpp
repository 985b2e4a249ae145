#include "document/edit_record.h"

#include "core/cell.h"

std::unique_ptr<CellEditPayload> MakeCellEditPayload(CCell& cell)
{
    auto payload = std::make_unique<CellEditPayload>();
    payload->cell = &cell;
    payload->value = cell.GetValue();
    payload->formula = cell.GetFormula();
    payload->text = cell.GetText();
    payload->kind = cell.GetKind();
    payload->relativeToHeight = 0;
    payload->glueFormula = cell.IsGlueFormula() ? 1 : 0;
    payload->state = static_cast<BYTE>((cell.IsVisited() ? CellState::Visited : 0) |
                                       (cell.IsGuarded() ? CellState::Guarded : 0) |
                                       (cell.IsValid() ? CellState::Valid : 0));
    return payload;
}
