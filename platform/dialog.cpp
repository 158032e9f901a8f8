#include "kl58platform/dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <valgrind/drd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kl58platform/c_numbers.h"
#include "kl58platform/code_page.h"
#include "kl58platform/message_box.h"
#include "kl58platform/race_annotations.h"

#include "dialog_window.h"

namespace kl58::platform {

namespace {

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::User + 1034);

// A sender on another thread waits on this until the window's thread has handled its message.
struct SendWait {
    std::mutex mutex;
    std::condition_variable handled;
    bool done = false;
};

class MessageEvent final : public QEvent {
public:
    MessageEvent(int32_t message, SendWait* wait, std::atomic<int32_t>& waiting)
        : QEvent(kMessageEvent), message(message), wait(wait), waiting(waiting)
    {
        waiting.fetch_add(1, std::memory_order_relaxed);
    }
    // Made on the posting thread, often while the window's thread paints.
    static void* operator new(std::size_t bytes)
    {
        void* block = ::operator new(bytes);
        DeclareNewMemory(block, bytes);
        return block;
    }
    // The pair of the operator new above (the deleting destructor calls it, whoever deletes).
    static void operator delete(void* block) noexcept { ::operator delete(block); }
    ~MessageEvent() override
    {
        Taken();
        // Also when Qt discards the event undelivered: the sender must not wait forever.
        if (!wait) return;
        std::lock_guard lock(wait->mutex);
        wait->done = true;
        wait->handled.notify_one();
    }
    // The window's thread has taken the message (or Qt discards it): it waits no more.
    void Taken()
    {
        if (m_taken) return;
        m_taken = true;
        waiting.fetch_sub(1, std::memory_order_relaxed);
    }
    int32_t message;
    SendWait* wait;
    std::atomic<int32_t>& waiting;  // the dialog's count of its messages in the queue

private:
    bool m_taken = false;
};

// Counts the handlers of a dialog under way on its thread.
struct HandlerScope {
    explicit HandlerScope(int32_t& count) : count(count) { ++count; }
    ~HandlerScope() { --count; }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
    int32_t& count;
};

bool ApplicationExists() { return qobject_cast<QApplication*>(QCoreApplication::instance()); }

// Numbers and most texts of the windows are ASCII, the same bytes in code page 1251 as in
// Latin-1: those go straight across, without a converter.
QString FromCp1251(const std::string& text)
{
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    }
    return QString::fromUtf8(Utf8(text));
}
std::string ToCp1251(const QString& text)
{
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        const QByteArray latin1 = text.toLatin1();
        return std::string(latin1.constData(), static_cast<size_t>(latin1.size()));
    }
    return Cp1251(text.toUtf8().toStdString());
}

}  // namespace

// Delivers posted and sent messages on the window's thread.
class MessageReceiver final : public QObject {
public:
    explicit MessageReceiver(Dialog& owner) : m_owner(owner) {}
    bool event(QEvent* e) override
    {
        // Qt's event queue locks are invisible to race detectors: the post is the hand-over.
        ANNOTATE_HAPPENS_AFTER(this);
        if (e->type() != kMessageEvent) return QObject::event(e);
        auto* message = static_cast<MessageEvent*>(e);
        message->Taken();
        m_owner.Deliver(message->message);
        return true;
    }

private:
    Dialog& m_owner;
};

// --- data exchange ---

void DataExchange::Text(int32_t id, std::string& text1251)
{
    if (m_failed) return;
    if (m_saving) {
        text1251 = m_dialog.ControlText(id);
    } else {
        m_dialog.SetControlText(id, text1251);
    }
}

void DataExchange::ComboText(int32_t id, std::string& text1251) { Text(id, text1251); }

bool DataExchange::Number(int32_t id, double& value, int digits)
{
    if (m_failed) return false;
    // With the decimal point whatever the process's numeric locale: the text means the same
    // number on every operator's machine.
    if (!m_saving) {
        m_dialog.SetControlText(id, NumberTextG(value, digits));
        return true;
    }
    if (!ParseNumberText(m_dialog.ControlText(id), value)) {
        m_failed = true;
        MessageBox(Cp1251("Введите число."), MB_OK | MB_ICONEXCLAMATION);
        m_dialog.SetFocusTo(id);
        return false;
    }
    return true;
}

void DataExchange::Float(int32_t id, float& value)
{
    double v = value;
    if (Number(id, v, 6) && m_saving) value = static_cast<float>(v);
}

void DataExchange::Double(int32_t id, double& value) { Number(id, value, 15); }

// --- dialog ---

Dialog::Dialog(int32_t templateId) : m_templateId(templateId) {}

Dialog::~Dialog()
{
    DestroyWindow();
    // A window let go from inside one of its own handlers waits for the event loop, which a host
    // that only processes events may never turn: it goes with its owner at the latest.
    delete m_windowLetGo;
    delete m_receiver.exchange(nullptr);
}

bool Dialog::Build(bool modal)
{
    if (m_window || !ApplicationExists()) return false;
    const DialogTemplate* t = FindDialogTemplate(m_templateId);
    if (!t) return false;
    m_resources = CurrentResources();
    if (!m_receiver.load()) m_receiver.store(new MessageReceiver(*this), std::memory_order_release);
    m_window = new DialogWindow(*this, *t);
    m_window->setModal(modal);
    m_open.store(true, std::memory_order_release);
    return true;
}

int32_t Dialog::DoModal()
{
    if (!Build(true)) return DIALOG_NOT_SHOWN;
    m_endCode = 0;
    m_ended = false;
    {
        ResourceScope scope(m_resources);
        OnInitDialog();
    }
    if (m_window && !m_ended) m_window->exec();
    const int32_t code = m_endCode;
    DestroyWindow();
    return code;
}

bool Dialog::Create()
{
    if (!Build(false)) return false;
    const DialogTemplate* t = FindDialogTemplate(m_templateId);
    {
        ResourceScope scope(m_resources);
        OnInitDialog();
    }
    if (m_window && t && (t->style & WS_VISIBLE_ON_CREATE)) m_window->show();
    return m_window != nullptr;
}

void Dialog::DestroyWindow()
{
    if (!m_window) return;
    m_open.store(false, std::memory_order_release);
    DialogWindow* window = m_window;
    m_window = nullptr;
    window->Detach();
    window->CloseForGood();
    if (m_handlersRunning > 0) {
        // Destroyed from one of its own handlers, which Qt is still inside: deleted once it has
        // returned. Detached, it calls nothing of this dialog meanwhile.
        delete m_windowLetGo;
        m_windowLetGo = window;
        QObject::connect(window, &QObject::destroyed, [this] { m_windowLetGo = nullptr; });
        window->deleteLater();
    } else {
        delete window;
    }
    OnDestroyed();
}

void Dialog::EndDialog(int32_t code)
{
    m_endCode = code;
    m_ended = true;
    if (m_window && m_window->isModal()) m_window->done(code);
}

bool Dialog::UpdateData(bool saving)
{
    if (!m_window) return false;
    DataExchange dx(*this, saving);
    DoDataExchange(dx);
    return !dx.Failed();
}

bool Dialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void Dialog::OnOK()
{
    if (UpdateData(true)) EndDialog(ID_OK);
}

void Dialog::OnCancel() { EndDialog(ID_CANCEL); }

void Dialog::OnButton(int32_t id, std::function<void()> handler) { m_buttons[id] = std::move(handler); }

void Dialog::OnMessage(int32_t message, std::function<int32_t()> handler)
{
    m_messages[message] = std::move(handler);
    DeclareAtomicVariable(&m_refreshWaiting[message], sizeof(std::atomic<bool>));
}

void Dialog::OnFocusLost(int32_t id, std::function<void()> handler)
{
    m_focusLost[id] = std::move(handler);
}

void Dialog::Command(int32_t id)
{
    const HandlerScope running(m_handlersRunning);
    ResourceScope scope(m_resources);
    if (id == ID_OK) {
        OnOK();
    } else if (id == ID_CANCEL) {
        OnCancel();
    } else if (auto it = m_buttons.find(id); it != m_buttons.end()) {
        it->second();
    }
}

void Dialog::Deliver(int32_t message)
{
    // Cleared before the handler reads the value, so a value stored after this point is posted
    // anew.
    if (auto waiting = m_refreshWaiting.find(message); waiting != m_refreshWaiting.end()) {
        waiting->second.store(false, std::memory_order_release);
    }
    if (!IsWindowOpen()) return;
    const HandlerScope running(m_handlersRunning);
    ResourceScope scope(m_resources);
    if (auto it = m_messages.find(message); it != m_messages.end()) it->second();
}

void Dialog::FocusLost(int32_t id)
{
    if (!IsWindowOpen()) return;
    const HandlerScope running(m_handlersRunning);
    ResourceScope scope(m_resources);
    if (auto it = m_focusLost.find(id); it != m_focusLost.end()) it->second();
}

void Dialog::PostMessage(int32_t message)
{
    if (MessageReceiver* r = m_receiver.load(std::memory_order_acquire)) {
        auto* event = new MessageEvent(message, nullptr, m_messagesWaiting);
        ANNOTATE_HAPPENS_BEFORE(r);  // everything written so far, the event included
        QCoreApplication::postEvent(r, event);
    }
}

void Dialog::PostRefresh(int32_t message)
{
    auto waiting = m_refreshWaiting.find(message);
    if (waiting != m_refreshWaiting.end() && waiting->second.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    PostMessage(message);
}

void Dialog::SendMessage(int32_t message)
{
    MessageReceiver* r = m_receiver.load(std::memory_order_acquire);
    if (!r) return;
    if (QThread::currentThread() == r->thread()) {
        Deliver(message);
        return;
    }
    // Another thread: post, and wait until the window's thread has handled the message (the
    // event's end signals it, whether handled or discarded).
    SendWait wait;
    auto* event = new MessageEvent(message, &wait, m_messagesWaiting);
    ANNOTATE_HAPPENS_BEFORE(r);
    QCoreApplication::postEvent(r, event);
    std::unique_lock lock(wait.mutex);
    wait.handled.wait(lock, [&wait] { return wait.done; });
}

std::string Dialog::ControlText(int32_t id) const
{
    QWidget* w = m_window ? m_window->Control(id) : nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return ToCp1251(edit->text());
    if (auto* combo = qobject_cast<QComboBox*>(w)) return ToCp1251(combo->currentText());
    if (auto* label = qobject_cast<QLabel*>(w)) return ToCp1251(label->text());
    if (auto* button = qobject_cast<QPushButton*>(w)) return ToCp1251(button->text());
    return {};
}

void Dialog::SetControlText(int32_t id, const std::string& text1251)
{
    // A control that holds exactly this text already is left alone: setting it again would only
    // lay the window out anew. Any other text, typed by the operator or not, is replaced.
    if (QWidget* w = m_window ? m_window->Control(id) : nullptr) m_window->SetText(w, FromCp1251(text1251));
}

void Dialog::EnableControl(int32_t id, bool enabled)
{
    if (QWidget* w = m_window ? m_window->Control(id) : nullptr) w->setEnabled(enabled);
}

void Dialog::SetFocusTo(int32_t id)
{
    if (QWidget* w = m_window ? m_window->Control(id) : nullptr) w->setFocus(Qt::OtherFocusReason);
}

int32_t Dialog::ComboAddString(int32_t id, const std::string& text1251)
{
    auto* combo = qobject_cast<QComboBox*>(m_window ? m_window->Control(id) : nullptr);
    if (!combo) return -1;
    const QString text = FromCp1251(text1251);
    int index = combo->count();
    if (m_window->SortedCombo(id)) {
        index = 0;
        while (index < combo->count() &&
               QString::compare(combo->itemText(index), text, Qt::CaseInsensitive) <= 0) {
            ++index;
        }
    }
    const QString edit = combo->currentText();
    const int current = combo->currentIndex();
    combo->insertItem(index, text);
    // Adding to the list selects nothing and leaves the field as it was; Qt would make the first
    // entry of an empty list current.
    if (current < 0) combo->setCurrentIndex(-1);
    combo->setEditText(edit);
    return index;
}

void Dialog::ComboSetCurSel(int32_t id, int32_t index)
{
    if (auto* combo = qobject_cast<QComboBox*>(m_window ? m_window->Control(id) : nullptr)) {
        combo->setCurrentIndex(index);
        if (index >= 0 && index < combo->count()) combo->setEditText(combo->itemText(index));
    }
}

int32_t Dialog::ComboCount(int32_t id) const
{
    auto* combo = qobject_cast<QComboBox*>(m_window ? m_window->Control(id) : nullptr);
    return combo ? combo->count() : 0;
}

void Dialog::CenterWindow()
{
    if (!m_window) return;
    const QScreen* screen = m_window->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    m_window->move(area.center() - QPoint(m_window->width() / 2, m_window->height() / 2));
}

void Dialog::BringToFront()
{
    if (!m_window) return;
    m_window->showNormal();
    m_window->raise();
    // A window its host shows without activating leaves the keyboard where the operator is.
    if (!m_window->testAttribute(Qt::WA_ShowWithoutActivating)) m_window->activateWindow();
}

void* Dialog::NativeWindow() const { return static_cast<QWidget*>(m_window); }

}  // namespace kl58::platform
