#pragma once

/// The tools of a view as figures see them through their drawing context: which marks a figure
/// shows and which of them a press can hit.
struct FigureToolCode {
    static constexpr int Select = 0;
    static constexpr int Rotate = 1;
    static constexpr int Text = 2;
    static constexpr int TextBox = 3;
    static constexpr int Sector = 5;
    static constexpr int Line = 6;
    static constexpr int Arc = 7;
    static constexpr int Rectangle = 8;
    static constexpr int Spline = 9;
    static constexpr int Ellipse = 10;
    static constexpr int Connector = 12;
    static constexpr int InsertVertex = 14;
    static constexpr int DirectConnector = 18;
    static constexpr int Stamp = 19;

    /// The select tool and the tools that create figures by a box; their marks are the box
    /// handles.
    static constexpr bool IsSelectType(int tool)
    {
        return tool == Select || tool == Rectangle || tool == Ellipse || IsConnectorType(tool);
    }
    /// Tools under which a 2-D figure shows and offers only its corners.
    static constexpr bool IsConnectorType(int tool)
    {
        return tool == Connector || tool == DirectConnector || tool == Stamp;
    }
    /// Tools under which controls show and can be hit.
    static constexpr bool ShowsControls(int tool) { return tool == Rotate || IsSelectType(tool); }
};
