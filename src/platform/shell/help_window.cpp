/*
 * Keeps one top-level browser window for local HTML pages and drives it through free functions.
 * ShowHelpWindowPage checks the application and the address, creates the window on first use and
 * hands the page to Show, which also works out the contents page. The window is held in a
 * function-local QPointer, so the other functions find it there and do nothing, or report an empty
 * state, while there is none. Navigation and the button states follow the signals of the
 * QTextBrowser.
 */
#include "platform/shell/help_window.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace {

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

/// The help folder's contents page for a page of it.
QUrl ContentsOf(const QUrl& page)
{
    // toLocalFile drops the anchor. The last "/HelpHtml/" counts, so an outer folder of the same
    // name does not win: "/opt/help/HelpHtml/a/Page.html" gives "/opt/help/index.html". Without
    // that folder the page's own folder is used.
    QString path = page.toLocalFile();
    const qsizetype at = path.lastIndexOf(QStringLiteral("/HelpHtml/"));
    path = at >= 0 ? path.left(at) : QFileInfo(path).path();
    return QUrl::fromLocalFile(path + QStringLiteral("/index.html"));
}

class CHelpBrowserWindow : public QWidget {
public:
    CHelpBrowserWindow()
    {
        setWindowTitle(QStringLiteral("Schemograph Help"));
        resize(720, 560);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* bar = new QToolBar(this);
        m_pBrowser = new QTextBrowser(this);
        // Links to other sites stay out of this window: it shows the help folder only.
        m_pBrowser->setOpenExternalLinks(false);
        m_pBack = bar->addAction(QStringLiteral("Back"), m_pBrowser, &QTextBrowser::backward);
        m_pForward = bar->addAction(QStringLiteral("Forward"), m_pBrowser, &QTextBrowser::forward);
        // m_Contents is read at the click, so the button follows the page last passed to Show.
        bar->addAction(QStringLiteral("Contents"), [this] { m_pBrowser->setSource(m_Contents); });
        m_pBack->setEnabled(false);
        m_pForward->setEnabled(false);
        QObject::connect(m_pBrowser, &QTextBrowser::backwardAvailable, m_pBack,
                         &QAction::setEnabled);
        QObject::connect(m_pBrowser, &QTextBrowser::forwardAvailable, m_pForward,
                         &QAction::setEnabled);
        // Runs after every change of page, by link, button or Show. A page titled "Shapes" gives
        // "Schemograph Help - Shapes"; an untitled page, or a title that already begins with the
        // program's name, gives the plain caption.
        QObject::connect(m_pBrowser, &QTextBrowser::sourceChanged, this, [this](const QUrl&) {
            const QString title = m_pBrowser->documentTitle();
            setWindowTitle(title.isEmpty() || title.startsWith(QStringLiteral("Schemograph"))
                               ? QStringLiteral("Schemograph Help")
                               : QStringLiteral("Schemograph Help - ") + title);
        });
        layout->addWidget(bar);
        layout->addWidget(m_pBrowser);
    }

    void Show(const QUrl& page)
    {
        m_Contents = ContentsOf(page);
        m_pBrowser->setSource(page);
        // Only a hidden window is placed; one already on screen stays where the user moved it.
        if (!isVisible()) {
            // Beside the program's windows, not over their corner.
            move(120, 80);
        }
        show();
        raise();
        activateWindow();
    }

    QTextBrowser* m_pBrowser = nullptr;
    QAction* m_pBack = nullptr;
    QAction* m_pForward = nullptr;
    QUrl m_Contents;
};

// The QPointer becomes null by itself when the window is deleted, so callers must test it each
// time. Closing the window by its frame only hides it, and its page and history remain.
QPointer<CHelpBrowserWindow>& Window()
{
    static QPointer<CHelpBrowserWindow> window;
    return window;
}

} // namespace

bool ShowHelpWindowPage(std::string_view fileUrl)
{
    // Widgets need a QApplication; a missing instance or a plain core or GUI application ends
    // here, before a widget is created.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QUrl page(FromUtf8(fileUrl), QUrl::StrictMode);
    if (!page.isValid() || !page.isLocalFile())
        return false;
    if (!Window())
        Window() = new CHelpBrowserWindow;
    Window()->Show(page);
    return true;
}

CHelpWindowState GetHelpWindowState()
{
    CHelpWindowState state;
    CHelpBrowserWindow* window = Window();
    if (!window)
        return state;
    state.exists = true;
    state.visible = window->isVisible();
    state.source = ToUtf8(window->m_pBrowser->source().toString(QUrl::FullyEncoded));
    state.title = ToUtf8(window->m_pBrowser->documentTitle());
    state.text = ToUtf8(window->m_pBrowser->toPlainText());
    state.canGoBack = window->m_pBrowser->isBackwardAvailable();
    state.canGoForward = window->m_pBrowser->isForwardAvailable();
    return state;
}

void HelpWindowBack()
{
    if (Window())
        Window()->m_pBrowser->backward();
}

void HelpWindowForward()
{
    if (Window())
        Window()->m_pBrowser->forward();
}

void HelpWindowContents()
{
    if (Window())
        Window()->m_pBrowser->setSource(Window()->m_Contents);
}

void CloseHelpWindow()
{
    // Deleting null is harmless here. The next page shown creates a new window with an empty
    // history.
    delete Window().data();
    Window() = nullptr;
}
