/*
 * Shows the line's counts in labels that the constructor builds once and keeps in a map by name.
 * Show passes each value through Set, and Text reads a label back. The names are plain strings
 * shared by all of these, so a renamed row has to change in each place.
 */
#include "host/console/line_panel.h"

#include <QFormLayout>

#include "host/console/console_text.h"

namespace kl58::host {
namespace {

QString StateText(LineState state)
{
    // There is no default, so a compiler can warn when a state is added; the return after the
    // switch covers values outside the enum.
    switch (state) {
    case LineState::Connecting: return ConsoleText::tr("connecting");
    case LineState::Up: return ConsoleText::tr("up");
    case LineState::Lost: return ConsoleText::tr("lost: reconnecting");
    }
    return {};
}

}  // namespace

LinePanel::LinePanel(QWidget* parent) : QGroupBox(ConsoleText::tr("Line"), parent)
{
    setObjectName(QStringLiteral("linePanel"));
    auto* form = new QFormLayout(this);
    const std::pair<const char*, QString> rows[] = {{"state", ConsoleText::tr("State")},
                                                    {"frames", ConsoleText::tr("Frames")},
                                                    {"crc", ConsoleText::tr("CRC errors")},
                                                    {"repeats", ConsoleText::tr("Repeats")},
                                                    {"reconnects", ConsoleText::tr("Reconnects")}};
    for (const auto& [name, title] : rows) {
        auto* label = new QLabel(QStringLiteral("—"));
        label->setObjectName(QStringLiteral("line_") + QLatin1String(name));
        form->addRow(title, label);
        m_labels[name] = label;
    }
    hide();
}

void LinePanel::Set(const char* name, const QString& text)
{
    // at() throws for an unknown name, while Text answers one with an empty string.
    QLabel* label = m_labels.at(name);
    if (label->text() != text) label->setText(text);
}

void LinePanel::Show(const LineCounts& c)
{
    Set("state", StateText(c.state));
    Set("frames", QString::number(c.frames));
    Set("crc", QString::number(c.crcErrors));
    Set("repeats", QString::number(c.repeats));
    Set("reconnects", QString::number(c.reconnects));
    // isHidden, not isVisible: the latter is also false while a parent window is not shown.
    if (isHidden()) show();
}

QString LinePanel::Text(const char* name) const
{
    const auto it = m_labels.find(name);
    return it == m_labels.end() ? QString() : it->second->text();
}

}  // namespace kl58::host
