#include "host/console/pass_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include <optional>
#include <string>
#include <vector>

#include "host/console/job_actions.h"
#include "hostio/log_renderer.h"
#include "kl58platform/c_numbers.h"

namespace kl58::host {
namespace {

QString Utf8(const std::string& text) { return QString::fromStdString(text); }
QString Fixed(double value, int decimals) { return Utf8(platform::NumberTextFixed(value, decimals)); }

}  // namespace

bool EditPass(QWidget* parent, HostOptions& o)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("passDialog"));
    dialog.setWindowTitle(QStringLiteral("Start pass"));
    auto* form = new QFormLayout(&dialog);
    auto metres = [](int64_t mm) { return Fixed(static_cast<double>(mm) / MM_PER_M, 3); };
    auto* from = new QLineEdit(metres(o.fromMm));
    auto* to = new QLineEdit(metres(o.toMm));
    auto* step = new QLineEdit(metres(o.stepMm));
    auto* speed = new QLineEdit(Fixed(o.speedMPerH, 0));
    auto* bit = new QLineEdit(Fixed(o.bitSizeMm, 1));
    auto* company = new QLineEdit(Utf8(o.well.company));
    auto* well = new QLineEdit(Utf8(o.well.well));
    auto* field = new QLineEdit(Utf8(o.well.field));
    form->addRow(QStringLiteral("From, m"), from);
    form->addRow(QStringLiteral("To, m"), to);
    form->addRow(QStringLiteral("Step, m"), step);
    form->addRow(QStringLiteral("Speed, m/h"), speed);
    form->addRow(QStringLiteral("Bit size, mm"), bit);
    form->addRow(QStringLiteral("Company"), company);
    form->addRow(QStringLiteral("Well"), well);
    form->addRow(QStringLiteral("Field"), field);
    const JobRows job(*form, o, *well);
    auto* error = new QLabel;
    error->setStyleSheet(QStringLiteral("color: #b00000"));
    form->addRow(error);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // The same parser and checks as the command line, so the dialog takes what `log` takes.
        std::vector<std::string> args{"log",
                                      "--from", from->text().trimmed().toStdString(),
                                      "--to", to->text().trimmed().toStdString(),
                                      "--step", step->text().trimmed().toStdString(),
                                      "--speed", speed->text().trimmed().toStdString(),
                                      "--bit-size", bit->text().trimmed().toStdString()};
        std::string why;
        const std::optional<HostOptions> parsed = ParseHostOptions(args, why);
        if (!parsed) {
            error->setText(Utf8(why));
            return;
        }
        if (!job.Apply(o, why)) {
            error->setText(Utf8(why));
            return;
        }
        o.fromMm = parsed->fromMm;
        o.toMm = parsed->toMm;
        o.stepMm = parsed->stepMm;
        o.speedMPerH = parsed->speedMPerH;
        o.bitSizeMm = parsed->bitSizeMm;
        o.well.company = company->text().toStdString();
        o.well.well = well->text().toStdString();
        o.well.field = field->text().toStdString();
        dialog.accept();
    });
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace kl58::host
