#include "calib/number_list.h"

#include "calib/calib_library_ref.h"
#include "calibr/calib_client.h"
#include "kl58platform/code_page.h"

namespace kl58 {

std::vector<std::string> ReadInstrumentNumbers()
{
    std::vector<std::string> numbers;
    try {
        CCalibLibraryRef library;
        if (ConnectCalibLibrary(library.Receive()) < 0) return numbers;
        if (library->OpenStore(CALIB_STORE) < 0) return numbers;
        if (library->SelectType(CALIB_TYPE) < 0) return numbers;
        // The outputs are set once; the library's text is copied at once and never freed here.
        uint8_t kind = 0xFF;
        int32_t count = 0;
        const char16_t* text = nullptr;
        for (int32_t position = 0;; ++position) {
            if (library->EnumInstrument(position, &kind, &count, &text) < 0) break;
            std::string number;
            platform::Utf16ToCp1251(text ? std::u16string_view(text) : std::u16string_view(), number);
            numbers.push_back(number);
        }
    } catch (const CComError&) {
        // A vanished interface ends the list like any other failure.
    }
    return numbers;
}

}  // namespace kl58
