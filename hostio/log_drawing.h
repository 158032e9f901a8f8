// The ink, type and pens the caliper log is drawn with, shared by its heads and its tracks. The
// renderer's unit is a tenth of a paper millimetre (UNITS_PER_MM); U() turns millimetres into it.
#pragma once

#include <QColor>
#include <QFont>
#include <QPen>
#include <QString>

#include <cmath>
#include <string>

#include "hostio/log_renderer.h"

namespace kl58::host::log_drawing {

inline constexpr const char* FONT_FAMILY = "DejaVu Sans";
inline constexpr double TEXT_FONT_MM = 2.8;
inline constexpr double SMALL_FONT_MM = 2.3;

inline const QColor BACKGROUND(Qt::white);
inline const QColor INK(Qt::black);
inline const QColor GRID_THIN(215, 215, 215);
inline const QColor GRID_MEDIUM(160, 160, 160);
inline const QColor GRID_HEAVY(70, 70, 70);
inline const QColor BIT_SIZE(110, 110, 110);
inline const QColor ENLARGEMENT(255, 196, 110);
inline const QColor UNDER_GAUGE(140, 200, 255);
inline const QColor WASHOUT(170, 0, 70);
inline const QColor CURVE_COLORS[CURVE_COUNT] = {QColor(210, 0, 0),   QColor(0, 140, 0),  QColor(0, 0, 230),
                                                 QColor(180, 0, 180), QColor(220, 110, 0), QColor(0, 140, 160),
                                                 QColor(0, 0, 0)};

inline double U(double mm) { return mm * UNITS_PER_MM; }

inline QFont Font(double mm, bool bold = false)
{
    QFont f(QString::fromLatin1(FONT_FAMILY));
    f.setPixelSize(static_cast<int>(std::lround(U(mm))));
    f.setBold(bold);
    // No ligatures: "fi" stays two letters, so the PDF's text is found as typed.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

inline QPen Pen(const QColor& color, double widthMm, Qt::PenStyle style = Qt::SolidLine)
{
    return QPen(color, U(widthMm), style, Qt::FlatCap, Qt::MiterJoin);
}

inline QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

inline QString Number(double value, int decimals) { return QString::number(value, 'f', decimals); }

}  // namespace kl58::host::log_drawing
