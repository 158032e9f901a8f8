// The caliper log as one PNG picture: at the chosen depth scale when the tracks fit in 16,000
// pixel rows, otherwise the whole log fitted to that height (the scale it got printed in the
// header). Rows are reduced per pixel row as they arrive; once they outgrow the height the
// reducer halves its resolution, so memory does not grow with the length of the log.
//
// Needs a QGuiApplication (tests run it offscreen) for its text; no window is opened.
#pragma once

#include <QImage>

#include <filesystem>
#include <string>

#include "hostio/log_renderer.h"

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
    // The summary takes each row before this picture does: its washouts and volume are drawn.
    LogPicture(LogHeaderData header, const LogRenderOptions& options, const CaliperSummary& summary);

    void Add(const CaliperRow& row);

    LogPictureLayout Layout() const;
    QImage Render() const;
    // Writes the PNG under a temporary name beside the target and renames it when complete.
    // False, with a message naming the file, when it cannot.
    bool SavePng(const std::filesystem::path& path, std::string* error = nullptr) const;
    const LogRenderer& Renderer() const { return m_renderer; }
    size_t BinsKept() const { return m_rows.Size(); }

private:
    LogRenderOptions m_options;
    LogRenderer m_renderer;
    const CaliperSummary& m_summary;
    LogTicks m_ticks;
    RowReducer m_rows;
};

}  // namespace kl58::host
