// The console's big readouts beside the live log: the figures of the pass and of the tool, each
// a label found by its name (its object name too), the calibration text Setup loaded, the state
// line and the progress bar of the bring-up.
#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QString>
#include <QWidget>

#include <map>
#include <optional>
#include <string>

namespace kl58::host {

class ReadoutPanel : public QWidget {
public:
    // The progress bar counts up to `bringUpCommands`.
    explicit ReadoutPanel(int bringUpCommands, QWidget* parent = nullptr);

    // A label is touched only when its text changed: a new text lays out and repaints it.
    void Show(const char* name, const QString& text);
    // The text shown; empty for a name that is no readout.
    QString Text(const char* name) const;
    // A figure with `decimals` digits after the point; one not measured is a dash, never a number.
    void ShowFigure(const char* name, const std::optional<double>& value, int decimals);
    QLabel& StateLine() { return *m_state; }
    QProgressBar& Progress() { return *m_progress; }

private:
    // Live: a figure that changes while frames arrive; Steady: one set once a pass.
    enum class Figure { Live, Steady };
    void Add(QGridLayout* grid, int row, int column, const char* name, const QString& title, Figure figure);

    std::map<std::string, QLabel*> m_labels;
    QLabel* m_state;
    QProgressBar* m_progress;
};

}  // namespace kl58::host
