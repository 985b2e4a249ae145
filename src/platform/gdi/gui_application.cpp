#include "platform/gdi/gui_application.h"

#include "platform/gdi/installed_fonts.h"

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

#include <clocale>
#include <memory>

namespace {

bool HasDisplay()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

} // namespace

void EnsureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    // QGuiApplication keeps references to these for its whole life.
    static int s_ArgumentCount = 1;
    static char s_ProgramName[] = "schemograph";
    static char* s_Arguments[] = {s_ProgramName, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !HasDisplay())
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    // The windows draw device pixels one to one (the screen counts as 96 dots per inch): no
    // scaling by the screen's reported resolution.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", QByteArray("0"));
    // A widget application, so that dialogs can be made too. Never destroyed: tearing Qt down
    // during exit, after other statics are gone, crashes.
    static QGuiApplication* const s_Application =
        std::make_unique<QApplication>(s_ArgumentCount, s_Arguments).release();
    // The toolkit's notice that fonts were added or removed stands for the system's
    // WM_WININICHANGE "fonts".
    QObject::connect(s_Application, &QGuiApplication::fontDatabaseChanged,
                     [] { CInstalledFonts::Get().NotifyChanged(); });
    std::setlocale(LC_NUMERIC, "C");
}
