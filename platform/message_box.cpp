/*
 * Runs a Qt message box in a nested event loop, so the caller blocks until it closes.
 */
#include "kl58platform/message_box.h"

#include <QApplication>
#include <QMessageBox>

#include "kl58platform/code_page.h"
#include "kl58platform/dialog_template.h"
#include "kl58platform/module_resources.h"

namespace kl58::platform {

int32_t MessageBox(const std::string& text1251, uint32_t type)
{
    // The cast also fails for a plain QCoreApplication, which cannot show widgets.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return MESSAGE_BOX_NOT_SHOWN;
    const ModuleResources* resources = CurrentResources();
    QMessageBox box;
    box.setObjectName(QStringLiteral("messagebox"));
    box.setWindowTitle(QString::fromUtf8(resources ? resources->moduleName : ""));
    box.setText(QString::fromUtf8(Utf8(text1251)));
    // Only bits 4 to 7 choose the icon: 0x31 still gives the warning.
    switch (type & 0xF0u) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    // exec's result is not needed, as OK is the sole button.
    return ID_OK;
}

}  // namespace kl58::platform
