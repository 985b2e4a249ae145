/*
 * Gathers the image map areas of a group's members, asking each one from last to first, because in
 * HTML the earlier of two overlapping areas takes the click.
 */
#include "figures/group_figure.h"

BOOL CGroupFigure::WriteImageMapArea(std::string& text, const std::string& baseName, int pageIndex,
                                     std::span<const int> exportedPages, int count, CDPoint origin,
                                     double scaleX, double scaleY)
{
    BOOL wrote = FALSE;
    for (auto child = m_Children.rbegin(); child != m_Children.rend(); ++child) {
        if ((*child)->WriteImageMapArea(text, baseName, pageIndex, exportedPages, count, origin,
                                        scaleX, scaleY))
            wrote = TRUE;
    }
    return wrote;
}
