// The caliper log as a logging company hands it over, drawn with QPainter onto any paint device
// (an image, a PDF page, a window): a header block, the track heads, the tracks (depth with its
// grid, the four radii, the diameters with the bit size and the shading between them, the hole
// and annular volume ticks) and a footer repeating the header's main lines. It takes reduced rows
// and the header's data, and knows nothing of the driver or of the host that runs it.
//
// Coordinates: the renderer draws in tenths of a millimetre of paper; the caller sets the
// painter's transform (see Paper). Depth runs downwards at mmPerMetre of paper per metre.
#pragma once

#include <QColor>
#include <QPainter>
#include <QString>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "hostio/caliper_summary.h"
#include "hostio/row_reducer.h"

namespace kl58::host {

// What the header shows. All texts UTF-8; empty ones are shown as empty.
struct LogHeaderData {
    std::string company;
    std::string well;
    std::string field;
    std::string location;
    std::string date;
    std::string instrumentType;    // "КЛ-58-Р"
    std::string instrumentNumber;
    std::string calibrationText;   // the driver's calibration info text, lines separated by '\n'
    double bitSizeMm = 215.9;
    std::string depthUnits = "m";
    std::string lasFile;           // the name of the LAS file the log belongs with
};

struct LogRenderOptions {
    int scale = 200;               // depth scale 1:scale (200 or 500)
    double radiusMinMm = 50.0;     // the radii track spans these; the diameters twice them
    double radiusMaxMm = 250.0;
    double casingMm = 0.0;         // outer diameter for the annular volume; 0: none
    // Text of the track heads, depth labels and volume ticks this many times its size on paper,
    // for a screen read at arm's length (the heads grow taller to hold it).
    double textScale = 1.0;
    // A PDF of the log on A4 pages however short it is (else one strip while it fits).
    bool a4Pages = false;
};

inline constexpr int LOG_SCALES[] = {200, 500};
inline constexpr double MM_PER_M = 1000.0;

// Paper millimetres per metre of depth at a scale 1:scale.
inline double PaperMmPerMetre(int scale) { return MM_PER_M / scale; }

// The renderer's unit: a tenth of a paper millimetre.
inline constexpr double UNITS_PER_MM = 10.0;

// A part of the log to draw: the bins of a reducer between two depths.
struct LogWindow {
    double topM = 0.0;
    double bottomM = 0.0;
    double mmPerMetre = 5.0;
    double ScaleDenominator() const { return MM_PER_M / mmPerMetre; }
};

// Where the tracks stand across the paper, in mm from the left edge of the log.
struct LogColumns {
    static constexpr double MARGIN = 6.0;
    static constexpr double DEPTH_LEFT = MARGIN;
    static constexpr double DEPTH_WIDTH = 18.0;
    static constexpr double RADII_LEFT = DEPTH_LEFT + DEPTH_WIDTH;
    static constexpr double RADII_WIDTH = 56.0;
    static constexpr double DIAMETER_LEFT = RADII_LEFT + RADII_WIDTH;
    static constexpr double DIAMETER_WIDTH = 70.0;
    static constexpr double VOLUME_LEFT = DIAMETER_LEFT + DIAMETER_WIDTH;
    static constexpr double VOLUME_WIDTH = 28.0;
    static constexpr double WIDTH = VOLUME_LEFT + VOLUME_WIDTH + MARGIN;  // mm
};

class LogRenderer {
public:
    LogRenderer(LogHeaderData header, const LogRenderOptions& options);

    static constexpr double WidthMm() { return LogColumns::WIDTH; }
    double HeaderHeightMm() const;
    double TrackHeadHeightMm() const;
    double FooterHeightMm() const;
    static double RunningLineHeightMm();

    // Each draws with its top edge at topMm and returns the height it took, mm. scaleText names the
    // depth scale the tracks are drawn at ("1:200").
    double DrawHeader(QPainter& p, double topMm, const QString& scaleText) const;
    double DrawTrackHeads(QPainter& p, double topMm) const;
    // A line heading a continuation page: well, instrument, page.
    double DrawRunningLine(QPainter& p, double topMm, int page) const;
    // The tracks for the window's depths, from the bins of the reducer that lie in it; washouts
    // as the summary found them.
    void DrawTracks(QPainter& p, double topMm, const LogWindow& window, const RowReducer& rows,
                    std::span<const WashoutInterval> washouts) const;
    // The tracks in two parts, for a view that keeps what it has drawn. A band: the depths from
    // bandTopM to bandBottomM of the window painted anew, everything but the depth labels and the
    // frames, with the bins above and below the band taken in so that its curves, shading and ticks
    // join theirs without a seam. The overlay: the depth labels and the frames, which stand at
    // the window's edges and so are drawn over the bands at each paint.
    void DrawTrackBand(QPainter& p, double topMm, const LogWindow& window, double bandTopM, double bandBottomM,
                       const RowReducer& rows, std::span<const WashoutInterval> washouts) const;
    // sides false: the bands drew the sides of the frames, the overlay adds only their edges
    // at the window's top and bottom.
    void DrawTrackOverlay(QPainter& p, double topMm, const LogWindow& window, bool sides = true) const;
    // How far up and down from its bin the drawing of one bin reaches, m: a bin that changed is
    // redrawn with this much of the tracks on either side.
    double BandReachM(const LogWindow& window, const RowReducer& rows) const;
    // How far up and down the drawing changes when the bins from topM to bottomM took rows: to
    // the nearest bins with rows beside them, whose curves now join theirs, and a line of small
    // text more where a changed bin has a volume tick; never further than the band reach.
    std::pair<double, double> ChangeReachM(const LogWindow& window, const RowReducer& rows, double topM,
                                           double bottomM) const;
    // Track heads again and the header's main lines, with the hole volume when known.
    double DrawFooter(QPainter& p, double topMm, const QString& scaleText, const CaliperFigures* figures) const;

    // X of a radius and of a diameter, mm from the left edge, clamped to the track.
    double XForRadius(double mm) const;
    double XForDiameter(double mm) const;

    static QColor CurveColor(int curve);
    static QColor EnlargementColor();
    static QColor UnderGaugeColor();
    static QColor WashoutColor();
    static QColor BackgroundColor();

private:
    // Where the tracks are drawn: the depths from bandTopM to bandBottomM of the window, painted
    // from the bins of `drawn`. For a band of a longer log `drawn` reaches upM above and downM
    // below it, so that its curves and shading join theirs without a seam; for a whole window
    // drawn alone it is the window.
    struct BodyArea {
        double topMm;  // paper y of the window's top depth, mm
        LogWindow window;
        double bandTopM, bandBottomM;
        LogWindow drawn;
        bool band;
        double yTop, yBottom;  // of the band, renderer units

        static BodyArea Of(double topMm, const LogWindow& w, double bandTopM, double bandBottomM, double upM,
                           double downM, bool band);
        double Y(double depthM) const;  // renderer units
    };
    // The tracks' layers, bottom first: shading, grids, bit size, curves, washouts, volume ticks,
    // and for a band the sides of the frames.
    void DrawBody(QPainter& p, const BodyArea& a, const RowReducer& rows,
                  std::span<const WashoutInterval> washouts) const;
    void DrawShading(QPainter& p, const BodyArea& a, const RowReducer& rows) const;
    void DrawGrid(QPainter& p, const BodyArea& a) const;
    void DrawBitSize(QPainter& p, const BodyArea& a) const;
    void DrawCurves(QPainter& p, const BodyArea& a, const RowReducer& rows) const;
    void DrawWashouts(QPainter& p, const BodyArea& a, double stepM, std::span<const WashoutInterval> washouts) const;
    void DrawVolumeTicks(QPainter& p, const BodyArea& a, const RowReducer& rows) const;
    void DrawFrameSides(QPainter& p, const BodyArea& a) const;
    std::pair<double, double> ReachM(const LogWindow& w, const RowReducer& rows, double topM, double bottomM,
                                     int neighbours) const;
    double DrawMainLines(QPainter& p, double topMm, const QString& scaleText, bool full) const;
    // The depth units as the reader's language writes them (the LAS file keeps its own).
    QString DepthUnits() const;

    LogHeaderData m_header;
    LogRenderOptions m_options;
    std::vector<QString> m_calibrationLines;
};

// Volume ticks as the volume grows: one per 0.1 m3 passed, large at whole m3.
class VolumeTicker {
public:
    VolumeMark Next(double volumeM3);

private:
    long long m_tenths = 0;  // tenths of a m3 ticked so far
};

// The ticks of one row after the summary has taken it: hole volume and, with a casing, annular.
struct RowTicks {
    VolumeMark hole;
    VolumeMark annulus;
};
class LogTicks {
public:
    explicit LogTicks(double casingMm) : m_casingMm(casingMm) {}
    RowTicks Next(const CaliperSummary& summary);

private:
    double m_casingMm;
    VolumeTicker m_hole;
    VolumeTicker m_annulus;
};

}  // namespace kl58::host
