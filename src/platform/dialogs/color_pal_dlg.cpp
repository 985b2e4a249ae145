/*
 * Lets the user pick one of the palette's colours, or takes the pick from a script. DoModal asks
 * the hook first and builds the Qt grid only when no script is active; both ways store the result
 * through SetCurColor. The hook is one shared object, so its script and counts last until Reset.
 */
#include "platform/dialogs/color_pal_dlg.h"

#include "platform/framework/context_help.h"
#include "platform/framework/message_box.h"

#include <QtGui/QColor>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QPushButton>

#include <algorithm>

void CPaletteWeb::SetColors(const COLORREF* colors, int count)
{
    // Clearing first leaves black behind a short or null list. A count of 300 copies 256 entries,
    // and a negative count copies none.
    m_Colors.fill(0);
    if (!colors)
        return;
    std::copy_n(colors, std::clamp(count, 0, kColorCount), m_Colors.begin());
}

COLORREF CPaletteWeb::GetColorValue(int index) const
{
    return index >= 0 && index < kColorCount ? m_Colors[static_cast<std::size_t>(index)] : 0;
}

void CPaletteWeb::SetCurColor(int index)
{
    m_nCurrent = index >= 0 && index < kColorCount ? index : -1;
}

int CColorPalDlg::DoModal()
{
    // Two levels of optional: an empty outer one means show the dialog, an empty inner one means
    // cancel.
    if (auto answer = CColorPalDlgHook::Get().Answer(m_Palette)) {
        if (!*answer)
            return IDCANCEL;
        m_Palette.SetCurColor(**answer);
        // A scripted index such as 300 was turned into -1 by SetCurColor, so it ends as a cancel.
        return m_Palette.GetColor() >= 0 ? IDOK : IDCANCEL;
    }
    // Widgets need a QApplication; the cast also yields null when there is no application object
    // or just a QCoreApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return IDCANCEL;
    QDialog dialog;
    dialog.setWindowTitle("Colors");
    auto* grid = new QGridLayout(&dialog);
    grid->setSpacing(1);
    int chosen = -1;
    for (int i = 0; i < CPaletteWeb::kColorCount; ++i) {
        auto* cell = new QPushButton(&dialog);
        cell->setFixedSize(16, 16);
        const COLORREF c = m_Palette.GetColorValue(i);
        const QColor colour(GetRValue(c), GetGValue(c), GetBValue(c));
        const bool current = i == m_Palette.GetColor();
        cell->setStyleSheet(QString("background-color: %1; border: %2;")
                                .arg(colour.name(), current ? "2px solid black" : "none"));
        QObject::connect(cell, &QPushButton::clicked, &dialog, [&chosen, &dialog, i] {
            chosen = i;
            dialog.accept();
        });
        // Sixteen cells to a row: index 35 lands in row 2, column 3.
        grid->addWidget(cell, i / 16, i % 16);
    }
    SetToolkitDialogHelp(&dialog, [] { return kHelpId; });
    if (dialog.exec() != QDialog::Accepted || chosen < 0)
        return IDCANCEL;
    m_Palette.SetCurColor(chosen);
    return IDOK;
}

CColorPalDlgHook& CColorPalDlgHook::Get()
{
    static CColorPalDlgHook hook;
    return hook;
}

void CColorPalDlgHook::ScriptAnswer(std::optional<int> index)
{
    m_bScripting = TRUE;
    m_Script.push_back(index);
}

void CColorPalDlgHook::Reset()
{
    m_Script.clear();
    m_Preselections.clear();
    m_bScripting = FALSE;
    m_nUnexpected = 0;
}

std::optional<std::optional<int>> CColorPalDlgHook::Answer(const CPaletteWeb& palette)
{
    if (!m_bScripting)
        return std::nullopt;
    m_Preselections.push_back(palette.GetColor());
    if (m_Script.empty()) {
        ++m_nUnexpected;
        // An engaged outer optional around an empty inner one, so DoModal cancels instead of
        // opening a window.
        return std::optional<int>{};
    }
    const std::optional<int> answer = m_Script.front();
    m_Script.pop_front();
    return answer;
}
