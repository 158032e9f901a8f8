#include "host/instrument_setup.h"

#include "host/event_wait.h"
#include "host/host_error.h"

namespace kl58::host {
namespace {

// The selection dialog and its controls.
constexpr int32_t SELECTION_DIALOG = 129;
constexpr int32_t NUMBER_COMBO = 1004;
constexpr int32_t OK_BUTTON = 1;

}  // namespace

void SetUpInstrument(DriverSession& session, UnattendedOperator* op, const std::string& number)
{
    if (op) {
        const QString text = QString::fromStdString(number);
        op->OnDialog(SELECTION_DIALOG, [text](QWidget* dialog) {
            PutText(dialog, NUMBER_COMBO, text);
            PressButton(dialog, OK_BUTTON);
        });
    }
    if (!session.Setup()) throw HostError("Setup was cancelled: nothing to do without an instrument");
}

void WaitForBringUp(DriverSession& session)
{
    CommandLink& link = session.Link();
    if (!RunEventsUntil([&link] { return link.Quiet(); }, BRING_UP_TIMEOUT)) {
        throw HostError("the driver's bring-up did not come to an end within " +
                        std::to_string(BRING_UP_TIMEOUT.count() / 1000) + " s");
    }
}

}  // namespace kl58::host
