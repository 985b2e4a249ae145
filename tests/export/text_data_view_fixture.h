#pragma once

#include "app/app_settings.h"
#include "core/length_text.h"
#include "export/id_tree.h"
#include "export/text_data.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

/// Sets the outline-import settings for a test and puts the earlier ones back afterwards.
class OutlineSettingsScope {
public:
    OutlineSettingsScope(BYTE arrangement, double dX, double dY, BYTE connectType = 0)
        : m_Kept(GetAppSettings().m_OutlineImport)
    {
        OutlineImportSettings& settings = GetAppSettings().m_OutlineImport;
        settings.arrange = arrangement;
        settings.distanceX = dX;
        settings.distanceY = dY;
        settings.connectType = connectType;
    }
    ~OutlineSettingsScope() { GetAppSettings().m_OutlineImport = m_Kept; }
    OutlineSettingsScope(const OutlineSettingsScope&) = delete;
    OutlineSettingsScope& operator=(const OutlineSettingsScope&) = delete;

private:
    OutlineImportSettings m_Kept;
};

/// Sets the template file setting for a test.
class TemplateScope {
public:
    explicit TemplateScope(std::string path) : m_Kept(GetAppSettings().m_strTemplateFile)
    {
        GetAppSettings().m_strTemplateFile = std::move(path);
    }
    ~TemplateScope() { GetAppSettings().m_strTemplateFile = m_Kept; }
    TemplateScope(const TemplateScope&) = delete;
    TemplateScope& operator=(const TemplateScope&) = delete;

private:
    std::string m_Kept;
};

/// A drawing window on a page of 2000 x 1500 (0.1 mm).
struct TextDataWindow : DisplayWindow {
    TextDataWindow() : DisplayWindow(400, 300, 2000, 1500) {}

    /// Builds text-data records (after a Template line) in this window's drawing.
    void BuildRecords(const std::string& records)
    {
        CTextDataParser parser;
        parser.m_Text = "Template,\"Blank Drawing.sgt\"\r\n" + records;
        std::string name;
        parser.FindTemplate(name);
        parser.Parse();
        view.BuildFromTextData(parser);
    }

    /// Shape records of four boxes 120 x 60, S0 to S3 with texts T0 to T3, apart on the page.
    std::string FourShapeRecords() const
    {
        const auto length = [this](double value) {
            return FormatLength(value, DecimalUnitOf(document.GetUnits()), TRUE);
        };
        std::string records;
        const double places[][2] = {{200, 200}, {900, 650}, {400, 1200}, {1600, 300}};
        for (int i = 0; i < 4; ++i)
            records += "Shape,\"S" + std::to_string(i) + "\",\"Box\",\"T" + std::to_string(i) +
                       "\",\"" + length(places[i][0]) + "\",\"" + length(places[i][1]) + "\",\"" +
                       length(120) + "\",\"" + length(60) + "\",,,\r\n";
        return records;
    }

    /// The shown group's figures, 2-D ones (boxes) and 1-D ones (lines) apart.
    std::vector<CFigure*> Boxes()
    {
        std::vector<CFigure*> out;
        for (const auto& child : Root().GetChildren())
            if (child->Is2D())
                out.push_back(child.get());
        return out;
    }
    std::vector<CFigure*> Lines()
    {
        std::vector<CFigure*> out;
        for (const auto& child : Root().GetChildren())
            if (!child->Is2D())
                out.push_back(child.get());
        return out;
    }
    /// The first figure of the shown group whose text is the text.
    CFigure* WithText(const std::string& text)
    {
        for (const auto& child : Root().GetChildren())
            if (child->GetText() == text)
                return child.get();
        return nullptr;
    }
    CFigure* Named(const std::string& name)
    {
        for (const auto& child : Root().GetChildren())
            if (child->GetName() == name)
                return child.get();
        return nullptr;
    }
    /// A box centred at the point (its pin in its middle).
    CProbeGeometryFigure& AddBox(CDPoint centre, CDPoint size)
    {
        CProbeGeometryFigure& box = AddRectangle({0, 0}, size, display_colors::kRed);
        Place(box, {.width = size.x,
                    .height = size.y,
                    .originX = centre.x,
                    .originY = centre.y,
                    .pinX = size.x / 2,
                    .pinY = size.y / 2});
        box.Refresh();
        box.ResetHandleRecords();
        return box;
    }
};
