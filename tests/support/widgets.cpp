#include "support/widgets.h"

#include <QDir>
#include <QPixmap>

namespace kl58::test {

void SaveScreenshot(const platform::Dialog& dialog, const std::string& name)
{
    QWidget* window = Window(dialog);
    if (!window) return;
    QDir().mkpath(QStringLiteral(KL58_ARTIFACT_DIR));
    window->grab().save(QStringLiteral(KL58_ARTIFACT_DIR) + "/" + QString::fromStdString(name));
}

}  // namespace kl58::test
