#include "dialog_window.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace kl58::platform {

namespace {

Qt::Alignment Alignment(uint32_t style)
{
    Qt::Alignment h = Qt::AlignLeft;
    if (style & CS_CENTER) h = Qt::AlignHCenter;
    if (style & CS_RIGHT) h = Qt::AlignRight;
    return h | ((style & CS_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop);
}

}  // namespace

DialogWindow::BaseUnits DialogWindow::Measure(const QFont& font)
{
    const QFontMetrics fm(font);
    const int letters =
        fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return BaseUnits{(letters / 26 + 1) / 2, fm.height()};
}

QRect DialogWindow::ToPixels(const BaseUnits& u, int x, int y, int cx, int cy)
{
    return QRect(x * u.x / 4, y * u.y / 8, cx * u.x / 4, cy * u.y / 8);
}

DialogWindow::DialogWindow(Dialog& owner, const DialogTemplate& t) : m_owner(&owner)
{
    setObjectName(QString::number(t.id));
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (t.style & WS_CAPTION_BAR) flags |= Qt::WindowTitleHint;
    if (t.style & WS_SYSTEM_MENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (t.style & WS_MINIMIZE_BOX) flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);
    setWindowTitle(QString::fromUtf8(t.caption));

    QFont font(QString::fromUtf8(t.fontFace), t.fontPoints);
    font.setStyleHint(QFont::SansSerif);  // the face is rarely installed here
    setFont(font);
    const BaseUnits units = Measure(font);
    const QRect frame = ToPixels(units, t.x, t.y, t.cx, t.cy);
    setFixedSize(frame.size());
    move(frame.topLeft());

    for (int32_t i = 0; i < t.controlCount; ++i) AddControl(t.controls[i], units);
}

QWidget* DialogWindow::Control(int32_t id) const
{
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void DialogWindow::SetText(QWidget* w, const QString& text)
{
    QLineEdit* field = nullptr;
    QComboBox* combo = qobject_cast<QComboBox*>(w);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        field = edit;
    } else if (combo) {
        field = combo->lineEdit();
        if (!field) combo->setEditText(text);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text() != text) label->setText(text);
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
        if (button->text() != text) button->setText(text);
    }
    if (!field) return;
    if (field->text() == text) {
        // A text longer than its field shows its beginning, as the host platform's edit
        // controls do; Qt would leave the cursor at the end and show the tail.
        if (field->cursorPosition() != 0) field->setCursorPosition(0);
        return;
    }
    if (combo) {
        combo->setEditText(text);
    } else {
        field->setText(text);
    }
    field->setCursorPosition(0);
}

void DialogWindow::Detach()
{
    m_owner = nullptr;
    for (QObject* filtered : m_filtered) filtered->removeEventFilter(this);
    m_filtered.clear();
    for (const QMetaObject::Connection& c : m_connections) disconnect(c);
    m_connections.clear();
}

void DialogWindow::CloseForGood()
{
    m_closing = true;
    hide();
}

void DialogWindow::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        if (m_owner) m_owner->Command(ID_CANCEL);
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        if (focused) {
            focused->click();
        } else if (m_owner) {
            m_owner->Command(m_defaultId);
        }
        return;
    }
    QWidget::keyPressEvent(e);
}

// The operator's close (the close box or the window manager's close, which come from the
// window system) is the dialog's cancel, which decides whether the window goes. A close from
// the application itself (its quit closes every window it has) is offered to the dialog as
// its cancel too, and then done whatever the dialog decided: a window that refuses the
// operator must never keep the application from ending.
void DialogWindow::closeEvent(QCloseEvent* e)
{
    if (m_closing) {
        QDialog::closeEvent(e);
        return;
    }
    if (e->spontaneous()) {
        e->ignore();
        if (m_owner) m_owner->Command(ID_CANCEL);
        return;
    }
    if (m_owner) m_owner->Command(ID_CANCEL);
    e->accept();
}

void DialogWindow::reject()
{
    if (!m_closing && m_owner) m_owner->Command(ID_CANCEL);
}

void DialogWindow::accept()
{
    if (m_owner) m_owner->Command(ID_OK);
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (m_owner && e->type() == QEvent::FocusOut && qobject_cast<QComboBox*>(watched) &&
        static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
        const int32_t id = watched->objectName().toInt();
        m_owner->FocusLost(id);
    }
    return false;
}

void DialogWindow::AddControl(const ControlTemplate& c, const BaseUnits& units)
{
    QWidget* w = nullptr;
    const QString text = QString::fromUtf8(c.text ? c.text : "");
    switch (c.kind) {
    case ControlKind::Static: {
        // A static control shows its text as it is: no markup to look for in every new text.
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setAlignment(Alignment(c.style));
        w = label;
        break;
    }
    case ControlKind::PushButton:
    case ControlKind::DefaultButton: {
        auto* button = new QPushButton(text, this);
        button->setAutoDefault(false);
        if (c.kind == ControlKind::DefaultButton) {
            button->setDefault(true);
            m_defaultId = c.id;
        }
        const int32_t id = c.id;
        m_connections.push_back(connect(button, &QPushButton::clicked, this, [this, id] {
            if (m_owner) m_owner->Command(id);
        }));
        w = button;
        break;
    }
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(this);
        edit->setFrame((c.style & CS_BORDER) != 0);
        WatchInput(edit);
        w = edit;
        break;
    }
    case ControlKind::ComboBox: {
        auto* combo = new QComboBox(this);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->installEventFilter(this);
        m_filtered.push_back(combo);
        if (c.style & CS_SORT) m_sorted.insert({c.id, true});
        if (!(c.style & CS_AUTOHSCROLL)) StopTypingAtTheWidth(combo->lineEdit());
        WatchInput(combo->lineEdit());
        w = combo;
        break;
    }
    case ControlKind::GroupBox: {
        auto* group = new QGroupBox(text, this);
        group->lower();
        w = group;
        break;
    }
    }
    // A combo box's height in the template includes its drop-down list.
    QRect r = ToPixels(units, c.x, c.y, c.cx, c.cy);
    if (c.kind == ControlKind::ComboBox) r.setHeight(w->sizeHint().height());
    // Fixed as the template places it: a new text then asks the window for no new layout.
    w->setFixedSize(r.size());
    w->move(r.topLeft());
    w->setFocusPolicy((c.style & CS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    if (c.kind == ControlKind::Static || c.kind == ControlKind::GroupBox) w->setFocusPolicy(Qt::NoFocus);
    if (c.style & CS_HIDDEN) w->hide();
    if (c.id != CONTROL_NO_ID) {
        w->setObjectName(QString::number(c.id));
        m_controls[c.id] = w;
    }
}

void DialogWindow::WatchInput(QLineEdit* edit)
{
    edit->installEventFilter(this);
    m_filtered.push_back(edit);
}

void DialogWindow::StopTypingAtTheWidth(QLineEdit* edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const int room = edit->contentsRect().width() - 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        if (edit->fontMetrics().horizontalAdvance(text) <= room) {
            edit->setProperty(kFittingText, text);
            return;
        }
        const int cursor = edit->cursorPosition();
        edit->setText(edit->property(kFittingText).toString());
        edit->setCursorPosition(std::min(cursor - 1, static_cast<int>(edit->text().size())));
    });
}

}  // namespace kl58::platform
