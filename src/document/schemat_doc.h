#pragma once

#include "document/drawing.h"
#include "platform/framework/document.h"

/// The document of an open drawing, shared by every window that shows it. It owns the drawing
/// with its pages and figures.
///
/// FIXME: so far the drawing and the numbering of pages; opening, saving, undo, views, OLE
/// serving and the document commands come with the document's own code.
class CSchematDoc : public CDocument {
public:
    CSchematDoc();
    ~CSchematDoc() override;

    CDrawing& GetDrawing() { return m_drawing; }
    const CDrawing& GetDrawing() const { return m_drawing; }

    /// Gives every page its running number from 0 and its root group the page placement: no
    /// parent, origin and pin at (0, 0), the identity transform.
    virtual void RenumberPages();

private:
    CDrawing m_drawing;
};
