// The window on screen of a dialog, built from its template. Enter, Esc and the close box become
// the dialog's commands, so the dialog's accept and cancel operations decide whether it closes;
// the application's own close closes it in any case.
#pragma once

#include <QDialog>
#include <QMetaObject>

#include <cstdint>
#include <map>
#include <vector>

#include "kl58platform/dialog.h"

class QLineEdit;

namespace kl58::platform {

class DialogWindow final : public QDialog {
public:
    DialogWindow(Dialog& owner, const DialogTemplate& t);

    QWidget* Control(int32_t id) const;
    bool SortedCombo(int32_t id) const { return m_sorted.count(id) != 0; }

    // A text the dialog sets goes into its control at once and is shown at once, so that every
    // read of the control, its display (displayText, accessibility tools) included, gives it.
    void SetText(QWidget* w, const QString& text);

    // From here on no event of this window reaches its owner: the filters and the buttons are
    // let go first, so that neither the hiding nor any later event calls into the owner.
    void Detach();

    void CloseForGood();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    void accept() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The dialog font's base units, as the host's platform measures them: the average width of
    // the Latin letters and the height of a line.
    struct BaseUnits {
        int x;
        int y;
    };
    static BaseUnits Measure(const QFont& font);
    static QRect ToPixels(const BaseUnits& u, int x, int y, int cx, int cy);

    void AddControl(const ControlTemplate& c, const BaseUnits& units);
    void WatchInput(QLineEdit* edit);
    // A field that does not scroll sideways takes no more typed text than fits its width.
    static void StopTypingAtTheWidth(QLineEdit* edit);
    static constexpr const char* kFittingText = "kl58FittingText";

    Dialog* m_owner;  // null once detached
    std::vector<QObject*> m_filtered;  // controls whose events pass through eventFilter
    std::vector<QMetaObject::Connection> m_connections;
    std::map<int32_t, QWidget*> m_controls;
    std::map<int32_t, bool> m_sorted;
    int32_t m_defaultId = ID_OK;  // Enter without a default button is the accept command
    bool m_closing = false;
};

}  // namespace kl58::platform
