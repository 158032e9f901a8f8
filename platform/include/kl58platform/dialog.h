// The dialog base of the driver's windows: built from a template of the current module's
// resources, modal or modeless, with overridable accept and cancel, button and message handlers,
// data exchange between fields and controls, and messages posted or sent from any thread.
//
// Threads: a window lives on the thread that created it (the UI thread). PostMessage is safe
// from any thread; SendMessage from another thread blocks until the window's thread has handled
// the message, and on the window's own thread is a direct call. Everything else is for the
// window's thread only. Without an application object in the process nothing can be shown:
// DoModal returns DIALOG_NOT_SHOWN and Create returns false.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "kl58platform/export.h"
#include "kl58platform/module_resources.h"

namespace kl58::platform {

inline constexpr int32_t DIALOG_NOT_SHOWN = -1;

class Dialog;

// One transfer between a dialog's controls and its fields: into the controls (showing) or out of
// them (reading). A field that does not read as a number is reported to the operator and stops
// the reading: the fields after it keep their values.
class KL58_PLATFORM_API DataExchange {
public:
    DataExchange(Dialog& dialog, bool saving) : m_dialog(dialog), m_saving(saving) {}
    bool Saving() const { return m_saving; }
    bool Failed() const { return m_failed; }

    void Text(int32_t id, std::string& text1251);
    void Float(int32_t id, float& value);    // shown with 6 significant digits
    void Double(int32_t id, double& value);  // shown with 15 significant digits
    void ComboText(int32_t id, std::string& text1251);

private:
    bool Number(int32_t id, double& value, int digits);
    Dialog& m_dialog;
    bool m_saving;
    bool m_failed = false;
};

class KL58_PLATFORM_API Dialog {
public:
    explicit Dialog(int32_t templateId);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Shows the window modally; returns the code given to EndDialog, or DIALOG_NOT_SHOWN.
    int32_t DoModal();
    // Creates the window modeless; false when it cannot be shown or no template is found.
    bool Create();
    void DestroyWindow();
    // True from Create (or DoModal) until the window is destroyed; safe from any thread.
    bool IsWindowOpen() const { return m_open.load(std::memory_order_acquire); }
    void EndDialog(int32_t code);

    // Moves fields into controls (false) or controls into fields (true); false when a field did
    // not read.
    bool UpdateData(bool saving);

    void PostMessage(int32_t message);
    void SendMessage(int32_t message);
    // Posts a message whose handler shows the latest value of a field, unless that message is
    // already waiting: the waiting one will show the latest value as well. Safe from any thread.
    void PostRefresh(int32_t message);
    // Messages posted or sent to this dialog that its thread has not taken yet; any thread.
    int32_t MessagesWaiting() const { return m_messagesWaiting.load(std::memory_order_relaxed); }

    // Controls by id. Texts are code page 1251.
    std::string ControlText(int32_t id) const;
    void SetControlText(int32_t id, const std::string& text1251);
    void EnableControl(int32_t id, bool enabled);
    void SetFocusTo(int32_t id);
    // Combo box list: adds in sorted place when the box sorts; returns the entry's index.
    int32_t ComboAddString(int32_t id, const std::string& text1251);
    void ComboSetCurSel(int32_t id, int32_t index);
    int32_t ComboCount(int32_t id) const;
    void CenterWindow();
    void BringToFront();

    int32_t TemplateId() const { return m_templateId; }
    // The window itself (a QWidget), for tests and tools; null while closed.
    void* NativeWindow() const;

protected:
    virtual bool OnInitDialog();  // shows the fields in the controls
    virtual void DoDataExchange(DataExchange&) {}
    virtual void OnOK();          // ends with ID_OK after reading the fields
    virtual void OnCancel();      // ends with ID_CANCEL
    virtual void OnDestroyed() {}

    void OnButton(int32_t id, std::function<void()> handler);
    void OnMessage(int32_t message, std::function<int32_t()> handler);
    void OnFocusLost(int32_t id, std::function<void()> handler);

private:
    friend class DialogWindow;
    friend class MessageReceiver;
    bool Build(bool modal);
    void Command(int32_t id);
    void Deliver(int32_t message);
    void FocusLost(int32_t id);

    int32_t m_templateId;
    const ModuleResources* m_resources = nullptr;  // current while the handlers run
    std::atomic<bool> m_open{false};
    std::map<int32_t, std::function<void()>> m_buttons;
    std::map<int32_t, std::function<int32_t()>> m_messages;
    // One flag per message handler: a refresh of it is waiting. Built with the handlers, before
    // any message is posted, and only read as a map afterwards.
    std::map<int32_t, std::atomic<bool>> m_refreshWaiting;
    std::map<int32_t, std::function<void()>> m_focusLost;
    class DialogWindow* m_window = nullptr;  // the window on screen, while open
    // A window destroyed from its own handler, detached and waiting for its deferred deletion.
    class DialogWindow* m_windowLetGo = nullptr;
    int32_t m_handlersRunning = 0;  // handlers of this dialog under way (window's thread)
    // Takes posted and sent messages on the window's thread; lives as long as this object, so a
    // message posted from another thread never reaches a freed receiver.
    std::atomic<class MessageReceiver*> m_receiver{nullptr};
    std::atomic<int32_t> m_messagesWaiting{0};
    int32_t m_endCode = 0;
    bool m_ended = false;  // EndDialog was called for this opening
};

}  // namespace kl58::platform
