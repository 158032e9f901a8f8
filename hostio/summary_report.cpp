/*
 * Turns the finished figures of a log into translated text, one labelled line for each figure.
 * Each line is built in Qt strings, so that padding counts characters and not UTF-8 bytes, and is
 * then appended to the result as UTF-8. Nothing is computed here except the excess volume; lines
 * for skipped rows and bridged depth appear only when there are some.
 */
#include "hostio/summary_report.h"

#include <QCoreApplication>
#include <QString>

#include "kl58platform/c_numbers.h"

namespace kl58::host {
namespace {

// Exists to give the texts below a tr() with the translation context "Summary".
struct Summary {
    Q_DECLARE_TR_FUNCTIONS(Summary)
};

// The values start in this column, after two blanks and the label; a longer label keeps one
// blank before its value.
constexpr int LABEL_WIDTH = 19;

// Numbers with the decimal point, whatever the process's locale.
QString Fixed(double value, int decimals) { return QString::fromStdString(platform::NumberTextFixed(value, decimals)); }
QString Count(long long value) { return QString::number(value); }

// Pads to 18 characters and adds a blank: "depth range" gets 7 blanks and then the fixed one.
// leftJustified does not cut a longer label.
QString Label(const QString& label) { return label.leftJustified(LABEL_WIDTH - 1) + QLatin1Char(' '); }
std::string Line(const QString& label, const QString& value) { return ("  " + Label(label) + value + "\n").toStdString(); }

}  // namespace

std::string SummaryReport(const CaliperFigures& f, const CaliperSummaryOptions& options)
{
    std::string out = Summary::tr("summary:").toStdString() + "\n";
    // Passing the values to one arg() call fills all the places in a single pass, so a value is
    // not searched for further place marks.
    out += Line(Summary::tr("depth range"), Summary::tr("%1 - %2 m (%3 rows)")
                                          .arg(Fixed(f.topM, 3), Fixed(f.bottomM, 3), Count(static_cast<long long>(f.rows))));
    if (f.skippedRows) out += Line(Summary::tr("rows without values"), Count(static_cast<long long>(f.skippedRows)));
    out += Line(Summary::tr("diameter"), Summary::tr("min %1, max %2, mean %3 mm")
                                       .arg(Fixed(f.diameterMm.minimum, 1), Fixed(f.diameterMm.maximum, 1),
                                            Fixed(f.diameterMm.mean, 1)));
    out += Line(Summary::tr("hole size"), Summary::tr("min %1, max %2, mean %3 mm (bit %4 mm)")
                                        .arg(Fixed(f.holeSizeMm.minimum, 1), Fixed(f.holeSizeMm.maximum, 1),
                                             Fixed(f.holeSizeMm.mean, 1), Fixed(options.bitSizeMm, 1)));
    out += Line(Summary::tr("largest ovality"), Summary::tr("%1 mm").arg(Fixed(f.ovalityMm.maximum, 1)));
    const QString threshold = Fixed(options.washoutThresholdMm, 1);
    if (f.washouts.empty()) {
        out += Line(Summary::tr("washouts"), Summary::tr("none (more than %1 mm over the bit size)").arg(threshold));
    } else {
        out += Line(Summary::tr("washouts"), Summary::tr("%1 (more than %2 mm over the bit size):")
                                           .arg(Count(static_cast<long long>(f.washouts.size())), threshold));
        // Indented by four blanks and without a label, to stand under the washouts line.
        for (const WashoutInterval& w : f.washouts) {
            out += "    " + Summary::tr("%1 - %2 m, up to %3 mm at %4 m")
                                .arg(Fixed(w.topM, 3), Fixed(w.bottomM, 3), Fixed(w.largestHoleSizeMm, 1),
                                     Fixed(w.largestAtM, 3))
                                .toStdString() +
                   "\n";
        }
    }
    // The excess is rounded from the exact difference, so it can differ in the last digit from the
    // two printed volumes: 1.00006 and 0.50004 print as 1.0001 and 0.5000, with an excess of
    // 0.5000. It is negative where the hole holds less than the bit size would give.
    out += Line(Summary::tr("hole volume"), Summary::tr("%1 m3 (bit size %2 m3, excess %3 m3)")
                                          .arg(Fixed(f.volumeM3, 4), Fixed(f.bitVolumeM3, 4),
                                               Fixed(f.volumeM3 - f.bitVolumeM3, 4)));
    if (f.bridgedM > 0.0) {
        // The empty label is padded like the others, which puts this text under the value of the
        // hole volume.
        out += Line(QString(), Summary::tr("of which %1 m without values, bridged between the rows around them")
                                   .arg(Fixed(f.bridgedM, 1)));
    }
    return out;
}

}  // namespace kl58::host
