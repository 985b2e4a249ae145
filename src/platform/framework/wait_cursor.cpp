/*
 * Counts nested Begin and End calls so that only the outermost pair pushes and pops Qt's override
 * cursor; without a QGuiApplication just the counts change.
 */
#include "platform/framework/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

int g_depth = 0;
int g_shown = 0;

} // namespace

CWaitCursor::CWaitCursor()
{
    Begin();
}

CWaitCursor::~CWaitCursor()
{
    End();
}

void CWaitCursor::Begin()
{
    if (g_depth++ == 0) {
        // Two nested Begins raise this once, since the second finds depth 1.
        ++g_shown;
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
}

void CWaitCursor::End()
{
    if (g_depth == 0)
        return; // an End without its Begin
    if (--g_depth == 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

bool CWaitCursor::IsShown()
{
    return g_depth > 0;
}

int CWaitCursor::GetShowCount()
{
    return g_shown;
}
