// The console's pass dialog: the `log` options an operator changes from pass to pass (the depth
// range, step and speed, the bit size and the well's names), checked by the command line's own
// parser, so the dialog takes what `log` takes.
#pragma once

#include <QWidget>

#include "host/host_options.h"

namespace kl58::host {

// True, with `options` changed, when the operator accepted the dialog.
bool EditPass(QWidget* parent, HostOptions& options);

}  // namespace kl58::host
