// The log as it grows during a pass, drawn by the log renderer: track heads at the top, the
// tracks below, the newest depth at the bottom when logging down and at the top when logging up.
// The pass is kept reduced per pixel row at the view's scale (halved when it outgrows the bins),
// so memory does not grow with its length; the scroll bar goes back through the whole pass while
// logging goes on. Rows only mark the view dirty: it is redrawn by the console's refresh timer.
#pragma once

#include <QScrollBar>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "hostio/log_renderer.h"
#include "hostio/row_reducer.h"

namespace kl58::host {

// Screen pixels per paper millimetre of the live log: the tracks fill about 740 pixels.
inline constexpr double LIVE_PX_PER_MM = 4.0;
// Pixel rows of the pass kept before the reducer halves its resolution.
inline constexpr size_t LIVE_MAX_BINS = 1 << 18;

class LiveLogView : public QWidget {
public:
    explicit LiveLogView(QWidget* parent = nullptr);

    // A new pass: forgets the last one.
    void Begin(const LogHeaderData& header, const LogRenderOptions& options, bool loggingDown);
    void Add(const CaliperRow& row, const CaliperSummary& summary);
    // The view follows the newest depth again.
    void Follow();
    // Repaints when rows arrived since the last time; true when it did.
    bool RefreshIfChanged();

    int Scale() const { return m_options.scale; }
    void SetScale(int scale);
    bool LoggingDown() const { return m_down; }
    // Where a depth and a diameter stand in the view's pixels (for the tests' look at the tracks).
    std::optional<int> YOfDepth(double depthM) const;
    int XOfDiameter(double mm) const;
    int TracksTopPx() const;
    size_t BinsKept() const { return m_rows ? m_rows->Size() : 0; }
    int64_t Repaints() const { return m_repaints; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double MetresPerPixel() const;
    LogWindow Window() const;
    void UpdateScrollRange();

    LogRenderOptions m_options;
    std::unique_ptr<LogRenderer> m_renderer;
    // One reducer per depth scale the view offers, so the scale can change during a pass.
    std::vector<RowReducer> m_reduced;
    const RowReducer* m_rows = nullptr;  // the one of the scale shown
    std::unique_ptr<LogTicks> m_ticks;
    std::vector<WashoutInterval> m_washouts;
    QScrollBar* m_scroll;
    bool m_down = true;
    bool m_follow = true;
    bool m_dirty = false;
    int64_t m_repaints = 0;
};

}  // namespace kl58::host
