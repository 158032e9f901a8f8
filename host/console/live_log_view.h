// The log as it grows during a pass, drawn by the log renderer: track heads at the top, the
// tracks below, the newest depth at the bottom when logging down and at the top when logging up.
// It reads the pass's shared reduced rows, in layers of one bin per pixel row at each scale it
// offers (halved when they outgrow their bins), so memory does not grow with its length; the scroll bar goes back through the whole pass while
// logging goes on, and a view scrolled back stays on its depths as rows arrive. Rows only mark
// the view dirty: it is redrawn by the console's refresh timer.
//
// The view keeps what it has drawn in an image. At each refresh the image is shifted by the pixel
// rows the window moved and only the rows that came into view or whose bins changed are drawn
// anew (with the bins around them, so the curves join without a seam); the window's own pixels
// are scrolled the same way, so only those rows and the window's edges are painted: the depth
// labels and the frames, which stand at the edges, are drawn over the image there. The whole view is drawn anew only
// when the window moved by more than it shows, on a resize or a scale change, or when the
// reducer merged its bins.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "hostio/log_renderer.h"
#include "hostio/reduced_log.h"
#include "hostio/row_reducer.h"

namespace kl58::host {

// Screen pixels per paper millimetre of the live log: the tracks fill about 740 pixels.
inline constexpr double LIVE_PX_PER_MM = 4.0;
// Pixel rows of the pass kept before the reducer halves its resolution.
inline constexpr size_t LIVE_MAX_BINS = 1 << 18;
// The track heads, depth labels and volume numbers are drawn this much larger than on paper:
// about 13 px for the heads and 16 px for the depths, read at arm's length.
inline constexpr double LIVE_TEXT_SCALE = 1.4;

class LiveLogView : public QWidget {
public:
    explicit LiveLogView(QWidget* parent = nullptr);

    // A new pass: forgets the last one and reads the rows `rows` takes from here on (null: a log
    // without reduced rows, which shows none). The view keeps them until the next pass.
    void Begin(const LogHeaderData& header, const LogRenderOptions& options, bool loggingDown,
               std::shared_ptr<ReducedLog> rows);
    // A row the reduced rows have taken, with the summary that took it first: what changed.
    void Took(const CaliperRow& row, const CaliperSummary& summary);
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
    // Paints that drew the whole view anew rather than only the rows that changed.
    int64_t FullRedraws() const { return m_fullRedraws; }
    // The next paint draws the whole view anew (the drawn image is forgotten).
    void Invalidate();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The wheel and Up/Down, Page Up/Page Down, Home/End move the log as its scroll bar does.
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double MetresPerPixel() const;
    LogWindow Window() const;
    int TrackRows() const;
    int PassRows() const;
    QRect TracksRect() const;
    QSize ImageSize() const;  // of the kept image, in the screen's pixels
    // now: at once; otherwise at most once a SCROLL_BAR_PERIOD_MS while rows arrive.
    void UpdateScrollRange(bool now);
    void Changed(double topM, double bottomM);
    // Brings the kept image up to the window and puts on the screen what changed: the screen's
    // own pixels are scrolled with the image, so only the rows drawn anew are painted.
    void ShowChanges();
    // Brings the kept image up to the window: false when it was drawn whole, otherwise the rows
    // it moved by and the pixel rows (from the tracks' top) drawn anew.
    bool UpdateImage(long& shift, std::vector<std::pair<int, int>>& drawn);
    void DrawWhole(const LogWindow& w);
    std::optional<std::pair<int, int>> DrawBand(QPainter& p, const LogWindow& w, double topM, double bottomM);

    LogRenderOptions m_options;
    std::unique_ptr<LogRenderer> m_renderer;
    std::shared_ptr<ReducedLog> m_log;
    // One layer per depth scale the view offers, so the scale can change during a pass.
    std::vector<const RowReducer*> m_reduced;
    const RowReducer* m_rows = nullptr;  // the one of the scale shown
    std::vector<WashoutInterval> m_washouts;
    QScrollBar* m_scroll;
    bool m_down = true;
    bool m_follow = true;
    double m_parkedTopM = 0.0;  // scrolled back: the depth at the top of the window
    double m_scrollTopM = 0.0;  // the top of the pass when the scroll bar was last brought up to date
    QElapsedTimer m_scrollClock;
    QTimer m_scrollCatchUp;
    bool m_dirty = false;
    int64_t m_repaints = 0;
    int64_t m_fullRedraws = 0;

    // What the kept image shows: the heads and the tracks of a window at a scale and bin size.
    QImage m_image;
    bool m_imageValid = false;
    LogWindow m_imageWindow;  // the window the image shows, and the screen with it
    int m_imageScale = 0;
    double m_imageBinM = 0.0;
    // Depths whose bins took rows (or whose washout bar changed) since the image was drawn.
    std::optional<std::pair<double, double>> m_changed;
};

}  // namespace kl58::host
