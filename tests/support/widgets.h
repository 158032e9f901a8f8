// Finding the controls of a driver window the way an operator's script does: by the object name
// that carries the control's id; and the operator that answers the driver's dialogs, loghost's own.
#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

#include <string>

#include "host/dialog_operator.h"
#include "kl58platform/dialog.h"

namespace kl58::test {

using host::ControlEnabled;
using host::ControlText;
using host::DialogOperator;
using host::FindControl;
using host::Focus;
using host::PressButton;
using host::PutText;
using host::ShownBox;

inline QWidget* Window(const platform::Dialog& dialog)
{
    return static_cast<QWidget*>(dialog.NativeWindow());
}

template <typename T = QWidget>
T* ControlOf(const platform::Dialog& dialog, int id)
{
    QWidget* window = Window(dialog);
    return window ? window->findChild<T*>(QString::number(id)) : nullptr;
}

// Delivers what was posted to the windows.
inline void Pump()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The operator's close box: a close event from the window system, delivered to the window as the
// window manager's is; true when the window accepted it and went.
bool PressCloseBox(QWidget* window);

// Saves a picture of the window for a person to look at, in the build folder.
void SaveScreenshot(const platform::Dialog& dialog, const std::string& name);

}  // namespace kl58::test
