/*
 * Builds the modal form for one pass from the options passed in, then on OK turns the typed text
 * back into command-line arguments and parses them. The parser's message, its option names
 * replaced by the form's labels, goes into a red line and the dialog stays open until the figures
 * are accepted or the operator cancels. The options take the parsed figures and names only once
 * the parser and the job rows have both agreed. The PDF tick is also kept in the console's
 * settings file and offered again next time.
 */
#include "host/console/pass_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>

#include <optional>
#include <string>
#include <vector>

#include "host/console/console_files.h"
#include "host/console/console_text.h"
#include "host/console/job_actions.h"
#include "hostio/log_renderer.h"
#include "hostio/operator_text.h"

namespace kl58::host {
namespace {

// A figure as the crew types it, with the decimal comma of the Russian keyboard or the point.
std::string Typed(const QLineEdit* edit) { return edit->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toStdString(); }

// Read when the dialog opens and written when it is accepted; both go through this one key, so the
// tick is found again.
constexpr const char* PDF_KEY = "passPdf";

// What the command line's checks say of the dialog's figures, in the operator's language.
constexpr const char* PASS_PROBLEMS[] = {
    OperatorText::Form("bad value for %1: \"%2\""),
    OperatorText::Form("%1 and %2 are the same depth: a pass needs two"),
    OperatorText::Form("the depth step does not divide the range from %1 to %2"),
    OperatorText::Form("the pass from %1 to %2 in steps of %3 has %4 depths, more than %5 %6"),
    OperatorText::Form("at %1 frames per second the pass of %2 frames would take more than a day: give a higher %3 "
                       "or a shorter pass"),
};

// A problem of the figures typed, the options it names given as the dialog's fields.
QString PassProblem(const std::string& why, const std::vector<std::pair<std::string, QString>>& fields)
{
    // The message is matched as a whole before any option name is replaced: the forms above are
    // compared with the parser's own wording, which labels put in first would alter.
    QString shown = OperatorText::Recognised(why, PASS_PROBLEMS).Shown();
    for (const auto& [option, label] : fields) {
        // With the fields EditPass passes, "--from and --to are the same depth" becomes "«From, m»
        // and «To, m» are the same depth". The lookahead leaves an option alone when a small
        // letter or hyphen follows, so "--to" is not replaced inside a longer option that starts
        // the same way.
        shown.replace(QRegularExpression(QStringLiteral("%1(?![-a-z])").arg(QRegularExpression::escape(Utf8(option)))),
                      QStringLiteral("«%1»").arg(label));
    }
    return shown;
}

}  // namespace

bool EditPass(QWidget* parent, HostOptions& o)
{
    // The dialog lives on the stack and owns the widgets once they are added to its form, so they
    // are all destroyed when this function returns; their text has to be read before that.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("passDialog"));
    dialog.setWindowTitle(ConsoleText::tr("Start pass"));
    auto* form = new QFormLayout(&dialog);
    // Three decimals keep each whole millimetre through the trip to text and back: 12500 mm is
    // shown as 12.500.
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
    for (auto [edit, name] : {std::pair{from, "from"}, {to, "to"}, {step, "step"}, {number, "number"}}) edit->setObjectName(QString::fromLatin1(name));
    QSettings settings(Utf8(ConsoleSettingsPath().string()), QSettings::IniFormat);
    auto* pdf = new QCheckBox(ConsoleText::tr("Also write the log as PDF"));
    pdf->setObjectName(QStringLiteral("pdf"));
    pdf->setChecked(settings.value(QString::fromLatin1(PDF_KEY), false).toBool());
    const std::filesystem::path recordTo = PassRecording(o);
    // An empty path means that this pass is not recorded. Otherwise the absolute path is shown, so
    // the operator sees the folder whatever the working directory is.
    const QString recording = recordTo.empty() ? ConsoleText::tr("not recorded") : Utf8(std::filesystem::absolute(recordTo).string());
    form->addRow(ConsoleText::tr("Instrument number"), number);
    form->addRow(ConsoleText::tr("From, m"), from);
    form->addRow(ConsoleText::tr("To, m"), to);
    form->addRow(ConsoleText::tr("Step, m"), step);
    form->addRow(ConsoleText::tr("Speed, m/h"), speed);
    form->addRow(ConsoleText::tr("Bit size, mm"), bit);
    form->addRow(ConsoleText::tr("Company"), company);
    form->addRow(ConsoleText::tr("Well"), well);
    form->addRow(ConsoleText::tr("Field"), field);
    form->addRow(ConsoleText::tr("LAS file"), new QLabel(Utf8(std::filesystem::absolute(o.las).string())));
    auto* recordingLabel = new QLabel(recording);
    recordingLabel->setObjectName(QStringLiteral("recording"));
    form->addRow(ConsoleText::tr("Recording"), recordingLabel);
    form->addRow(pdf);
    // Must stay alive until exec() returns, because the OK handler calls Apply on it.
    const JobRows job(*form, o, *well);
    auto* error = new QLabel;
    error->setObjectName(QStringLiteral("problem"));
    error->setWordWrap(true);
    error->setStyleSheet(QStringLiteral("color: #b00000"));
    form->addRow(error);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // OK leads here and not straight to accept(), so a refused figure leaves the dialog open with
    // its text as typed. The captures are references to locals, valid because exec() below does
    // not return before the dialog closes.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // The same parser and checks as the command line, so the dialog takes what `log` takes.
        std::vector<std::string> args{"log",
                                      "--from", Typed(from),
                                      "--to", Typed(to),
                                      "--step", Typed(step),
                                      "--speed", Typed(speed),
                                      "--bit-size", Typed(bit)};
        std::string why;
        const std::optional<HostOptions> parsed = ParseHostOptions(args, why);
        // The order matters: Apply is given the caller's options, so it runs only after the
        // figures have parsed. Whichever of the two fails, its message is the one in `why`.
        if (!parsed || !job.Apply(o, why)) {
            error->setText(PassProblem(why, {{"--from", ConsoleText::tr("From, m")},
                                             {"--to", ConsoleText::tr("To, m")},
                                             {"--step", ConsoleText::tr("Step, m")},
                                             {"--speed", ConsoleText::tr("Speed, m/h")},
                                             {"--bit-size", ConsoleText::tr("Bit size, mm")},
                                             {"--run", JobActions::tr("Run")}}));
            dialog.adjustSize();  // the wrapped problem shows whole
            return;
        }
        // Only the five figures that were put into the arguments are copied. Taking `parsed` whole
        // would replace the caller's other options, such as the LAS path, with values the dialog
        // never supplied.
        o.fromMm = parsed->fromMm;
        o.toMm = parsed->toMm;
        o.stepMm = parsed->stepMm;
        o.speedMPerH = parsed->speedMPerH;
        o.bitSizeMm = parsed->bitSizeMm;
        o.well.company = company->text().toStdString();
        o.well.well = well->text().toStdString();
        o.well.field = field->text().toStdString();
        const std::string typedNumber = number->text().trimmed().toStdString();
        // A blank field leaves the number as it was. When none was set the field opens with the
        // default, so accepting it untouched stores that default as the number.
        if (!typedNumber.empty()) o.number = typedNumber;
        // The PDF stands beside the LAS file under the same name: pass.las gives pass.pdf. An
        // empty path stands for no PDF and also clears one chosen for an earlier pass.
        o.pdf = pdf->isChecked() ? std::filesystem::path(o.las).replace_extension(".pdf") : std::filesystem::path();
        QSettings(Utf8(ConsoleSettingsPath().string()), QSettings::IniFormat).setValue(QString::fromLatin1(PDF_KEY), pdf->isChecked());
        dialog.accept();
    });
    // Blocks in the dialog's own event loop. Cancel returns false without running the handler
    // above.
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace kl58::host
