#pragma once

// The toolkit side of a window; only the platform layer includes this.

#include "platform/framework/wnd.h"

#include <QWidget>

class QEvent;
class QKeyEvent;

/// The virtual-key code of a toolkit key event (0 for keys the program does not use); the
/// keypad's plus and minus are told apart from the main keyboard's.
int VirtualKeyOf(const QKeyEvent* event);

/// The key or mouse event the application's filter has just offered to the pre-translation
/// chain; the host then dispatches it without offering it again.
void SetPreTranslatedEvent(const QEvent* event);
bool IsPreTranslatedEvent(const QEvent* event);
/// The toolkit window a top-level window shows in (its own widget, or the main window that
/// holds it with the menu bar).
QWidget* ShellOf(const CWnd* window);

/// The widget of a CWnd: paints the window's image, and turns the toolkit's input into the
/// window's messages.
class CWndHost : public QWidget {
public:
    CWndHost(CWnd* window, QWidget* parent);
    ~CWndHost() override;
    CWndHost(const CWndHost&) = delete;
    CWndHost& operator=(const CWndHost&) = delete;

    CWnd* GetWnd() const { return m_pWnd; }
    /// A widget of its own inside the host (a scroll bar), sized with it.
    void SetInner(QWidget* inner);
    QWidget* GetInner() const { return m_pInner; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // ---- mouse leave, double click, tooltips
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    // ---- end of mouse leave, double click, tooltips

private:
    UINT MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) const;

    CWnd* m_pWnd;
    QWidget* m_pInner = nullptr;
};
