/*
 * Closes a driver window through its window handle, and saves pictures of one under the artifact
 * folder.
 */
#include "support/widgets.h"

#include <QCloseEvent>
#include <QWindow>
#include <qtestspontaneevent.h>

#include <QDir>
#include <QPixmap>

namespace kl58::test {

bool PressCloseBox(QWidget* window)
{
    QWindow* handle = window->windowHandle();
    // A widget that has no native window yet gives null here, which counts as not closed.
    if (!handle) return false;
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::instance()->notify(handle, &close);
    return close.isAccepted();
}

void SaveScreenshot(const platform::Dialog& dialog, const std::string& name)
{
    QWidget* window = Window(dialog);
    if (!window) return;
    QDir().mkpath(QStringLiteral(KL58_ARTIFACT_DIR));
    // grab() renders the widget itself, so windows covering it don't appear.
    window->grab().save(QStringLiteral(KL58_ARTIFACT_DIR) + "/" + QString::fromStdString(name));
}

}  // namespace kl58::test
