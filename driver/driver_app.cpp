// The module's application object: created when the module is loaded and destroyed when it is
// unloaded, so that the window framework can serve the module's windows and resources.
#include <cstdint>

namespace kl58 {

class CDriverApp {
public:
    CDriverApp() = default;
    ~CDriverApp() = default;
};

CDriverApp g_driverApp;

}  // namespace kl58
