// The caliper log as a PDF: vector drawing with selectable text, at the chosen depth scale. A log
// that fits is one continuous strip (a page up to the PDF page-size limit of 200 inches) unless A4
// pages are asked for (LogRenderOptions::a4Pages); a longer one goes on A4 pages, each drawn and written as soon as the pass has left it behind, so memory
// does not grow with the length of the log. Pages come in the order the pass met them.
//
// The file is written under a temporary name beside the target and renamed to it only by a
// successful Finish; destroyed before that, it leaves nothing behind.
#pragma once

#include <QPdfWriter>
#include "hostio/output_device.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "hostio/log_renderer.h"
#include "hostio/reduced_log.h"

namespace kl58::host {

inline constexpr double PDF_MAX_PAGE_MM = 200.0 * 25.4;  // the PDF page-size limit, 200 inches
inline constexpr double A4_WIDTH_MM = 210.0;
inline constexpr double A4_HEIGHT_MM = 297.0;

class LogPdf {
public:
    // Draws the rows `rows` takes from here on, with the washouts and volume of `summary`, which
    // takes each row before them.
    LogPdf(std::filesystem::path target, LogHeaderData header, const LogRenderOptions& options,
           const CaliperSummary& summary, ReducedLog& rows);
    ~LogPdf();
    LogPdf(const LogPdf&) = delete;
    LogPdf& operator=(const LogPdf&) = delete;

    // Called with each row once the reduced log has taken it: draws the pages the pass has left
    // behind. Throws std::runtime_error when a page cannot be written.
    void Took(const CaliperRow& row);
    // Draws what is left and the footer and renames the file to the target. Throws
    // std::runtime_error (no file is left) when that fails. `betweenPages` is called before each
    // page, and may throw to give the file up (none is left).
    void Finish(const std::function<void()>& betweenPages = {});

    int Pages() const { return m_pages; }
    bool OnA4Pages() const { return m_writer != nullptr && !m_strip; }
    // Bins held for pages not drawn yet.
    size_t BinsKept() const { return m_rows.Size(); }

private:
    double StripCapacityM() const;
    double PagePlotM(bool first) const;
    void OpenWriter(double pageHeightMm);
    void StartPages();
    void DrawPage(double topM, double bottomM, bool withFooter);
    void DrainPages(double depthM, bool all);
    // `what` is a source marked with OperatorText::Form.
    [[noreturn]] void Fail(const char* what);

    std::filesystem::path m_target;
    LogRenderOptions m_options;
    LogRenderer m_renderer;
    const CaliperSummary& m_summary;
    RowReducer& m_rows;  // the PDF's layer of the reduced log, whose drawn bins it drops
    double m_mmPerMetre;
    QString m_scaleText;

    std::unique_ptr<OutputDevice> m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
    bool m_strip = false;
    int m_pages = 0;
    std::optional<double> m_firstDepth;
    int m_direction = 0;  // +1 logged downwards, -1 upwards, 0 not known yet
    double m_next = 0.0;  // the edge of the next page to draw: its top (downwards) or bottom (upwards)
    bool m_done = false;
    std::function<void()> m_betweenPages;  // while Finish draws
};

}  // namespace kl58::host
