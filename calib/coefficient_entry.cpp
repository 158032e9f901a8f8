#include "calib/coefficient_entry.h"

#include "calib/calib_library_ref.h"
#include "calibr/calib_client.h"
#include "kl58platform/code_page.h"
#include "kl58platform/message_box.h"

namespace kl58 {

void RunCoefficientEntry()
{
    try {
        CCalibLibraryRef library;
        if (ConnectCalibLibrary(library.Receive()) < 0 || library->OpenStore(CALIB_STORE) < 0) {
            platform::MessageBox(platform::Cp1251("Невозможно подключить калибровочную библиотеку"),
                                 platform::MB_OK | platform::MB_ICONHAND);
            return;
        }
        // A type the library will not declare ends the entry without a word.
        if (library->DefineType(CALIB_TYPE) < 0) return;
        // The library reports its own failures from here on, in its entry window.
        library->DefineProbe(CALIB_PROBE, CALIB_FORMULA, CALIB_COEFFICIENT_COUNT,
                             CALIB_COEFFICIENT_NAMES);
        library->RunEntry();
        library->Finish();
    } catch (const CComError&) {
        // Only a null interface throws, and every call above is made with one held.
    }
}

}  // namespace kl58
