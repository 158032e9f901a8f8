/*
 * Builds a form from a probe's definition, with one text field per coefficient name, and moves
 * values between the fields and the store. After the constructor has wired the controls, signals
 * drive it: choosing or finishing a number runs LoadNumber, from store to fields, and the save
 * button runs Save, from fields to store, which then refills the number list. A coefficient is
 * known by its index alone, the same in m_names, m_fields and the stored map.
 */
#include "entry_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "calibr_status.h"
#include "kl58platform/ole_date.h"

namespace calibr {
namespace {

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// Either decimal separator is taken, whatever the locale.
bool ParseValue(QString text, double& value)
{
    bool ok = false;
    value = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok;
}

}  // namespace

CEntryDialog::CEntryDialog(CCalibStore& store, std::string type, std::string probe,
                           const ProbeDefinition& definition, QWidget* parent)
    : QDialog(parent),
      m_store(store),
      m_type(std::move(type)),
      m_probe(std::move(probe)),
      m_names(definition.names)
{
    setWindowTitle(QStringLiteral("Ввод калибровочных коэффициентов"));
    auto* layout = new QVBoxLayout(this);
    // Uses the members because the parameters `type` and `probe` have been moved from.
    layout->addWidget(new QLabel(Text(m_type + ", " + m_probe + ": " + definition.formula), this));

    auto* form = new QFormLayout;
    m_number = new QComboBox(this);
    m_number->setObjectName(NUMBER_NAME);
    m_number->setEditable(true);
    // Enter must not add typed text to the list, which shows only numbers from the store.
    m_number->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(QStringLiteral("Номер прибора:"), m_number);
    for (size_t index = 0; index < definition.names.size(); ++index) {
        auto* field = new QLineEdit(this);
        field->setObjectName(FIELD_NAME_PREFIX + QString::number(index));
        form->addRow(Text(definition.names[index]), field);
        m_fields.push_back(field);
    }
    layout->addLayout(form);

    m_status = new QLabel(this);
    m_status->setObjectName(STATUS_NAME);
    layout->addWidget(m_status);

    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("Сохранить"), this);
    save->setObjectName(SAVE_NAME);
    save->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(CLOSE_NAME);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(save, &QPushButton::clicked, this, [this] { Save(); });
    // Closing gives the same dialog result with or without saves; SavedCount tells them apart.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Picking a listed number shows its values; a typed one when the operator leaves the field.
    connect(m_number, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) LoadNumber();
    });
    connect(m_number->lineEdit(), &QLineEdit::editingFinished, this, [this] { LoadNumber(); });

    FillNumbers();
}

void CEntryDialog::FillNumbers()
{
    const QString shown = m_number->currentText();
    std::vector<InstrumentSummary> numbers;
    m_store.ListInstruments(m_type, numbers);  // a type without numbers lists none
    // Refilling moves the current entry; that is no pick by the operator.
    const QSignalBlocker quiet(m_number);
    // This also wipes the edit text, which is why `shown` was taken first.
    m_number->clear();
    for (const InstrumentSummary& entry : numbers) m_number->addItem(Text(entry.number));
    // For a number not in the list findText gives -1, which selects nothing and leaves the text
    // empty; the next line puts it back.
    m_number->setCurrentIndex(m_number->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive));
    m_number->setEditText(shown);
}

// A number with a stored calibration shows its values; for any other the typed ones stay, so
// that coefficients typed before the number are not lost. Leaving the field without changing
// the number keeps what was typed since.
void CEntryDialog::LoadNumber()
{
    const QString number = m_number->currentText().trimmed();
    if (number == m_loadedNumber) return;
    // Set before the read, so a number without a calibration is remembered too and not looked up
    // again each time the field is left.
    m_loadedNumber = number;
    Calibration calibration;
    const InstrumentKey key{m_type, number.toStdString(), m_probe};
    if (FAILED(m_store.ReadCalibration(key, calibration))) return;
    for (const auto& [index, value] : calibration.coefficients) {
        // Skips stored coefficients that have no field. Fields without a stored coefficient keep
        // their text.
        if (static_cast<size_t>(index) >= m_fields.size()) continue;
        // Writes the fewest digits that read back as the same double, so saving unedited values
        // does not alter them.
        m_fields[static_cast<size_t>(index)]->setText(
            QString::number(value, 'g', QLocale::FloatingPointShortest));
    }
}

void CEntryDialog::Save()
{
    const QString number = m_number->currentText().trimmed();
    if (number.isEmpty()) {
        m_status->setText(QStringLiteral("Введите номер прибора."));
        return;
    }
    Calibration change;
    // All fields are parsed before the commit, so one bad value stores nothing; the first bad
    // field is named and gets the focus.
    for (size_t index = 0; index < m_fields.size(); ++index) {
        double value = 0.0;
        if (!ParseValue(m_fields[index]->text(), value)) {
            m_status->setText(
                QStringLiteral("Неверное значение коэффициента %1.").arg(Text(m_names[index])));
            m_fields[index]->setFocus();
            return;
        }
        change.coefficients[static_cast<int32_t>(index)] = value;
    }
    change.date = kl58::platform::OleDateNow();
    change.kind = KIND_TYPED;
    const InstrumentKey key{m_type, number.toStdString(), m_probe};
    if (FAILED(m_store.Commit(std::map<InstrumentKey, Calibration>{{key, change}}))) {
        m_status->setText(QStringLiteral("Не удалось записать коэффициенты: %1")
                              .arg(Text(m_store.LastError())));
        return;
    }
    ++m_savedCount;
    // Brings a newly saved number into the list without reloading the fields, since FillNumbers
    // blocks the signals.
    FillNumbers();
    m_status->setText(QStringLiteral("Коэффициенты прибора № %1 записаны.").arg(number));
}

}  // namespace calibr
