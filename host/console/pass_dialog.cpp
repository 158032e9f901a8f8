#include "host/console/pass_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>

#include <optional>
#include <string>
#include <vector>

#include "host/console/console_files.h"
#include "host/console/console_text.h"
#include "hostio/log_renderer.h"
#include "kl58platform/c_numbers.h"

namespace kl58::host {
namespace {

// A figure as the crew types it, with the decimal comma of the Russian keyboard or the point.
std::string Figure(const QLineEdit* edit) { return edit->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toStdString(); }

constexpr const char* PDF_KEY = "passPdf";

}  // namespace

bool EditPass(QWidget* parent, HostOptions& o)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("passDialog"));
    dialog.setWindowTitle(Console::tr("Start pass"));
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
    auto* number = new QLineEdit(Utf8(o.number.value_or(DEFAULT_INSTRUMENT_NUMBER)));
    number->setObjectName(QStringLiteral("number"));
    QSettings settings(Utf8(ConsoleSettingsPath().string()), QSettings::IniFormat);
    auto* pdf = new QCheckBox(Console::tr("Also write the log as PDF"));
    pdf->setObjectName(QStringLiteral("pdf"));
    pdf->setChecked(settings.value(QString::fromLatin1(PDF_KEY), false).toBool());
    const QString recording = o.recordTo.empty() ? Console::tr("not recorded")
                                                 : Utf8(std::filesystem::absolute(o.recordTo).string());
    form->addRow(Console::tr("Instrument number"), number);
    form->addRow(Console::tr("From, m"), from);
    form->addRow(Console::tr("To, m"), to);
    form->addRow(Console::tr("Step, m"), step);
    form->addRow(Console::tr("Speed, m/h"), speed);
    form->addRow(Console::tr("Bit size, mm"), bit);
    form->addRow(Console::tr("Company"), company);
    form->addRow(Console::tr("Well"), well);
    form->addRow(Console::tr("Field"), field);
    form->addRow(Console::tr("LAS file"), new QLabel(Utf8(std::filesystem::absolute(o.las).string())));
    form->addRow(Console::tr("Recording"), new QLabel(recording));
    form->addRow(pdf);
    auto* error = new QLabel;
    error->setStyleSheet(QStringLiteral("color: #b00000"));
    form->addRow(error);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // The same parser and checks as the command line, so the dialog takes what `log` takes.
        std::vector<std::string> args{"log",
                                      "--from", Figure(from),
                                      "--to", Figure(to),
                                      "--step", Figure(step),
                                      "--speed", Figure(speed),
                                      "--bit-size", Figure(bit)};
        std::string why;
        const std::optional<HostOptions> parsed = ParseHostOptions(args, why);
        if (!parsed) {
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
        const std::string typedNumber = number->text().trimmed().toStdString();
        if (!typedNumber.empty()) o.number = typedNumber;
        o.pdf = pdf->isChecked() ? std::filesystem::path(o.las).replace_extension(".pdf") : std::filesystem::path();
        QSettings(Utf8(ConsoleSettingsPath().string()), QSettings::IniFormat).setValue(QString::fromLatin1(PDF_KEY), pdf->isChecked());
        dialog.accept();
    });
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace kl58::host
