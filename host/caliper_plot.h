// A picture of a caliper log: the four radii in one track and the driver's diameter channel in a
// second, against depth (downwards), with the bit size marked in both, drawn into a QImage and
// saved as PNG. Rows are taken one at a time and kept only as the smallest and largest value per
// channel and pixel row, so memory grows with the depth range, not with the number of rows.
//
// Needs a QGuiApplication (any Qt GUI program has one; tests run it offscreen) for its text; no
// window is opened.
#pragma once

#include <QColor>
#include <QImage>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>

#include "host/caliper_row.h"

namespace kl58::host {

struct CaliperPlotOptions {
    double metresPerPixel = 0.1;    // depth of one pixel row
    double bitSizeMm = 215.9;
    double radiusScaleMm = 250.0;   // the radius track spans 0 to this
    double diameterScaleMm = 500.0; // the diameter track spans 0 to this
    int trackWidthPx = 320;
    int maxPlotHeightPx = 16000;    // a longer log is drawn with pixel rows merged
    std::string title;              // UTF-8
};

// Where things stand in the rendered image.
struct CaliperPlotLayout {
    int width = 0;
    int height = 0;
    int plotTop = 0;            // y of the first depth row
    int plotRows = 0;           // depth rows drawn
    int radiusLeft = 0;         // x of the radius track's 0
    int diameterLeft = 0;       // x of the diameter track's 0
    int trackWidth = 0;
    double firstDepthM = 0.0;   // depth at the top edge of the first row
    double metresPerRow = 0.0;  // depth of one drawn row (merged pixel rows included)
    double radiusScaleMm = 0.0;
    double diameterScaleMm = 0.0;

    int XForRadius(double mm) const;
    int XForDiameter(double mm) const;
    int YForDepth(double depthM) const;
};

class CaliperPlot {
public:
    static constexpr int CHANNELS = CALIPER_ARMS + 1;  // four radii, then the diameter

    explicit CaliperPlot(const CaliperPlotOptions& options);

    // Values that are not finite numbers are left out of the picture.
    void Add(const CaliperRow& row);

    // Depth rows kept: one per metresPerPixel of the depth range covered so far.
    int64_t PixelRows() const { return static_cast<int64_t>(m_rows.size()); }
    CaliperPlotLayout Layout() const;
    QImage Render() const;
    // Writes the PNG under a temporary name and renames it when complete. False, with a message,
    // when it cannot.
    bool SavePng(const std::filesystem::path& path, std::string* error = nullptr) const;

    static QColor ChannelColor(int channel);
    static QColor BitSizeColor();

private:
    struct PixelRow {
        float minimum[CHANNELS];
        float maximum[CHANNELS];
        PixelRow();
        bool Has(int channel) const { return minimum[channel] <= maximum[channel]; }
        void Take(int channel, float value);
        void Merge(const PixelRow& other);
    };

    CaliperPlotOptions m_options;
    std::deque<PixelRow> m_rows;
    int64_t m_firstIndex = 0;  // depth / metresPerPixel of m_rows.front(), rounded down
};

}  // namespace kl58::host
