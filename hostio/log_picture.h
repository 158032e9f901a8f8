// The caliper log as one PNG picture: at the chosen depth scale when the tracks fit in 16,000
// pixel rows, otherwise the whole log fitted to that height (the scale it got printed in the
// header). It reads a layer of the log's reduced rows, one bin per pixel row; once the rows
// outgrow the height the layer halves its resolution, so memory does not grow with the log.
//
// Needs a QGuiApplication (tests run it offscreen) for its text; no window is opened.
#pragma once

#include <QImage>

#include <filesystem>
#include <functional>
#include <string>

#include "hostio/log_renderer.h"
#include "hostio/operator_text.h"
#include "hostio/reduced_log.h"

namespace kl58::host {

inline constexpr double PICTURE_PX_PER_MM = 5.0;  // 127 dots per inch: text of 2.3 mm stays legible
inline constexpr int PICTURE_MAX_PLOT_ROWS = 16000;

// Where things stand in the picture, in pixels.
struct LogPictureLayout {
    int width = 0;
    int height = 0;
    double plotTopPx = 0.0;   // y of the window's top depth
    LogWindow window;         // the depths drawn and the paper scale they got
    bool fitted = false;      // the log was fitted to PICTURE_MAX_PLOT_ROWS
    int XPx(double mmFromLeft) const { return static_cast<int>(mmFromLeft * PICTURE_PX_PER_MM); }
    int YPx(double depthM) const;
};

class LogPicture {
public:
    // Draws the rows `rows` takes from here on, with the washouts and volume of `summary`, which
    // takes each row before them.
    LogPicture(LogHeaderData header, const LogRenderOptions& options, const CaliperSummary& summary, ReducedLog& rows);

    LogPictureLayout Layout() const;
    QImage Render() const;
    // Writes the PNG under a temporary name beside the target and renames it when complete.
    // False, with a message naming the file, when it cannot. `between` is called between the
    // drawing and the encoding, and may throw to give the file up (none is left).
    bool SavePng(const std::filesystem::path& path, OperatorText* error = nullptr,
                 const std::function<void()>& between = {}) const;
    const LogRenderer& Renderer() const { return m_renderer; }
    size_t BinsKept() const { return m_rows.Size(); }

private:
    LogRenderOptions m_options;
    LogRenderer m_renderer;
    const CaliperSummary& m_summary;
    const RowReducer& m_rows;  // the picture's layer of the reduced log
};

}  // namespace kl58::host
