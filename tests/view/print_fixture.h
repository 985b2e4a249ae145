#pragma once

#include "document/print_setup.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/print_dlg.h"
#include "platform/gdi/printer_setup.h"
#include "support/framework_driver.h"
#include "support/pdf_raster.h"
#include "support/scratch_folder.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

/// The printer of the printing tests: a 1016 x 1270 sheet (0.1 mm; 4 x 5 inches, a whole number
/// of points as a PDF page is) with a border of 50 left, 60 at the top, 70 right and 80 at the
/// bottom, at 254 dots per inch, so that a dot is 0.1 mm and positions on the printed sheets
/// read in document units.
inline CPrinterSetup PrintTestPrinter()
{
    CPrinterSetup setup;
    setup.deviceName = "Test printer";
    setup.portName = "LPT1:";
    setup.paperWidth = 1016;
    setup.paperHeight = 1270;
    setup.margins = RECT{50, 60, 70, 80};
    setup.dotsPerInch = 254;
    return setup;
}

/// A drawing view on a new document, the test printer set up, and printing into a PDF file of a
/// scratch folder that is read back by rasterising it.
class PrintFixture : public ::testing::Test {
protected:
    PrintFixture() : m_SavedSetup(GetPrinterSetup()) { GetPrinterSetup() = PrintTestPrinter(); }
    ~PrintFixture() override
    {
        CFileDialogHook::Get().Reset();
        GetPrinterSetup() = m_SavedSetup;
        GetAppPrinterRecord() = PrinterRecord{};
    }

    void Open(double pageWidth, double pageHeight)
    {
        m_Window = std::make_unique<DisplayWindow>(400, 300, pageWidth, pageHeight);
        m_Window->document.SetPrintOrientation(1);
        m_Window->document.SetPrintScale(100);
    }

    CSchematDoc& Document() { return m_Window->document; }
    CSchematView& View() { return m_Window->view; }
    std::string OutputPath() const { return m_Folder.File("drawing.pdf"); }

    /// A filled square of 40 units with its top-left corner at the page point.
    void AddMark(CDPoint at, BYTE color = display_colors::kRed)
    {
        m_Window->AddRectangle(at, {40, 40}, color);
        m_Window->Root().UpdateBounds();
    }

    /// Print with the print dialog answered OK for printing to the file (after `choose` had
    /// its say) and the file dialog answered with the output path; the sheets printed.
    std::vector<CRasterPage> PrintToFile(const std::function<void(CPrintDialog&)>& choose = {})
    {
        {
            CDialogScript script;
            script.Answer("CPrintDialog", [&](CWnd& window) {
                auto& dialog = dynamic_cast<CPrintDialog&>(window);
                dialog.m_pd.Flags |= PD_PRINTTOFILE;
                if (choose)
                    choose(dialog);
                return IDOK;
            });
            CFileDialogHook::Get().BeginScript();
            CFileDialogHook::Get().ScriptAnswer(OutputPath());
            EXPECT_TRUE(View().RunPrintLoop(FALSE));
            EXPECT_EQ(CFileDialogHook::Get().GetScriptedAnswerCount(), 0u);
        }
        EXPECT_TRUE(Document().GetPrintTiles().empty()); // printing ended
        return RasterisePdf(OutputPath(), 254);
    }

    CScratchFolder m_Folder;
    std::unique_ptr<DisplayWindow> m_Window;

private:
    CPrinterSetup m_SavedSetup;
};
