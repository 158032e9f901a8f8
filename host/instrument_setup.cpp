/*
 * Carries a driver session from Setup to a quiet command link. With a dialog operator, the answer
 * to the selection dialog is registered before Setup runs, and the message boxes Setup added are
 * then searched for a refusal of the number. The wait for the bring-up is a separate step that
 * belongs after a successful Setup, since it just watches the session's link and starts nothing
 * itself.
 */
#include "host/instrument_setup.h"

#include "host/event_wait.h"
#include "host/host_error.h"

namespace kl58::host {
namespace {

// The selection dialog and its controls.
constexpr int32_t SELECTION_DIALOG = 129;
constexpr int32_t NUMBER_COMBO = 1004;
constexpr int32_t OK_BUTTON = 1;
// The driver's refusal of a number the calibration library cannot take.
constexpr const char* NUMBER_REFUSED = "Номер прибора длиннее";

}  // namespace

std::vector<std::string> SetUpInstrument(DriverSession& session, DialogOperator* op, const std::string& number)
{
    // Boxes from earlier steps may already be in the list: with 2 before Setup and 3 after it, the
    // box at index 2 alone is read.
    const size_t before = op ? op->Boxes().size() : 0;
    if (op) {
        const QString text = QString::fromStdString(number);
        op->OnDialog(SELECTION_DIALOG, [text](QWidget* dialog) {
            PutText(dialog, NUMBER_COMBO, text);
            PressButton(dialog, OK_BUTTON);
        });
    }
    if (!session.Setup()) throw HostError(OperatorText::Say("Setup was cancelled: nothing to do without an instrument"));
    if (!op) return {};
    std::vector<std::string> shown;
    for (size_t i = before; i < op->Boxes().size(); ++i) shown.push_back(op->Boxes()[i].text);
    for (const std::string& message : shown) {
        // A refusal arrives as a message box although Setup itself returned true, so the texts
        // have to be searched.
        if (message.starts_with(NUMBER_REFUSED)) {
            throw HostError(OperatorText::Say("the driver refused the instrument number (%1 bytes): \"%2\". Give a shorter number.")
                                .Arg(number.size())
                                .Arg(message));
        }
    }
    return shown;
}

void WaitForBringUp(DriverSession& session)
{
    CommandLink& link = session.Link();
    if (!RunEventsUntil([&link] { return link.Quiet(); }, BRING_UP_TIMEOUT)) {
        throw HostError(OperatorText::Say("the driver's bring-up did not come to an end within %1 s")
                            .Arg(static_cast<int64_t>(BRING_UP_TIMEOUT.count() / 1000)));
    }
}

}  // namespace kl58::host
