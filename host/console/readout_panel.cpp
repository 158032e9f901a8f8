/*
 * Lays out the pass readouts as captioned values in a two-column grid, with the calibration text,
 * a scrolling state message and a bring-up progress bar below. Each value label is entered in one
 * map under a short name, which is also its Qt object name, and the Show methods and Text find it
 * there. The constructor fills that map, so updates only replace text and never create widgets.
 */
#include "host/console/readout_panel.h"

#include "host/console/console_text.h"

#include <QFontMetrics>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>


namespace kl58::host {
namespace {

// The font sizes are in points and the widths and heights in pixels, so the text's width depends
// on the screen's resolution; Add therefore measures the font as well as using the minimum width.
constexpr int READOUT_POINT_SIZE = 22;
constexpr int READOUT_MIN_WIDTH = 180;
constexpr int STATE_POINT_SIZE = 16;
constexpr int STATE_LINES = 6;  // the state's panel shows this many lines at least
constexpr int PROGRESS_MIN_HEIGHT = 36;

}  // namespace

ReadoutPanel::ReadoutPanel(int bringUpCommands, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QGridLayout;
    Add(grid, 0, 0, "depth", ConsoleText::tr("Depth, m"), Figure::Live);
    Add(grid, 0, 1, "speed", ConsoleText::tr("Speed, m/h"), Figure::Live);
    Add(grid, 1, 0, "fps", ConsoleText::tr("Frames/s"), Figure::Live);
    Add(grid, 1, 1, "switch", ConsoleText::tr("Limit switch"), Figure::Live);
    Add(grid, 2, 0, "converted", ConsoleText::tr("Frames converted"), Figure::Live);
    Add(grid, 2, 1, "null", ConsoleText::tr("Frames null"), Figure::Live);
    Add(grid, 3, 0, "instrument", ConsoleText::tr("Instrument"), Figure::Steady);
    Add(grid, 3, 1, "bit", ConsoleText::tr("Bit size, mm"), Figure::Steady);
    Add(grid, 4, 0, "current", ConsoleText::tr("Tool current"), Figure::Live);
    column->addLayout(grid);
    column->addWidget(new QLabel(ConsoleText::tr("Calibration")));
    auto* calibration = new QLabel(QStringLiteral("—"));
    calibration->setObjectName(QStringLiteral("calibration"));
    calibration->setWordWrap(true);
    // Built without Add because it wraps and keeps the normal font, but entered in the same map so
    // that Show and Text reach it by name too.
    m_labels["calibration"] = calibration;
    column->addWidget(calibration);

    m_state = new QLabel(ConsoleText::tr("idle"));
    m_state->setObjectName(QStringLiteral("state"));
    m_state->setWordWrap(true);
    QFont stateFont = m_state->font();
    stateFont.setPointSize(STATE_POINT_SIZE);
    stateFont.setBold(true);
    m_state->setFont(stateFont);
    m_state->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A long message wraps and scrolls inside its own panel, and the readouts above keep their room.
    auto* stateArea = new QScrollArea;
    stateArea->setObjectName(QStringLiteral("stateArea"));
    stateArea->setFrameShape(QFrame::NoFrame);
    stateArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stateArea->setWidgetResizable(true);
    stateArea->setWidget(m_state);
    // The height is taken from the bold state font: at a line spacing of 25 pixels, six lines keep
    // 150 pixels.
    stateArea->setMinimumHeight(STATE_LINES * QFontMetrics(stateFont).lineSpacing());
    column->addWidget(stateArea);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("progress"));
    // The full bar stands for all bring-up commands. A count of 0 would make the range 0 to 0,
    // which Qt draws as a busy indicator.
    m_progress->setRange(0, bringUpCommands);
    m_progress->setValue(0);
    // Qt fills in %v with the value and %m with the maximum, so a translation has to keep both: 3
    // of 40 commands.
    m_progress->setFormat(ConsoleText::tr("%v of %m commands"));
    m_progress->setMinimumHeight(PROGRESS_MIN_HEIGHT);
    column->addWidget(m_progress);
}

void ReadoutPanel::Add(QGridLayout* grid, int row, int column, const char* name, const QString& title, Figure figure)
{
    auto* box = new QVBoxLayout;
    auto* caption = new QLabel(title);
    auto* value = new QLabel(QStringLiteral("—"));
    value->setObjectName(QString::fromLatin1(name));
    QFont font = value->font();
    font.setPointSize(READOUT_POINT_SIZE);
    font.setBold(true);
    value->setFont(font);
    if (figure == Figure::Live) {
        // A size of its own that any figure fits: a new text then repaints the label and lays out
        // nothing else in the window.
        const int wide = std::max(READOUT_MIN_WIDTH, QFontMetrics(font).horizontalAdvance(QStringLiteral("0000000000")));
        // The width is the larger of 180 pixels and ten zeros in the bold font: zeros 20 pixels
        // wide give 200. The height comes from the size hint, so the font has to be set before
        // this.
        value->setFixedSize(wide, value->sizeHint().height());
    } else {
        value->setMinimumWidth(READOUT_MIN_WIDTH);
    }
    box->addWidget(caption);
    box->addWidget(value);
    grid->addLayout(box, row, column, Qt::AlignLeft);
    // A name used twice would leave only the later label reachable, so each Add needs its own.
    m_labels[name] = value;
}

void ReadoutPanel::Show(const char* name, const QString& text)
{
    // Throws std::out_of_range for a name that was never added, so a misspelt name does not pass
    // silently.
    QLabel* label = m_labels.at(name);
    if (label->text() != text) label->setText(text);
}

void ReadoutPanel::ShowFigure(const char* name, const std::optional<double>& value, int decimals)
{
    Show(name, FigureText(value, decimals));
}

QString ReadoutPanel::Text(const char* name) const
{
    // Unlike Show, an unknown name gives an empty string here. The state message is not entered in
    // the map by the constructor, so it is not found this way.
    const auto it = m_labels.find(name);
    return it == m_labels.end() ? QString() : it->second->text();
}

}  // namespace kl58::host
