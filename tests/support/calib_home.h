// A fresh configuration and data folder for one test, so that the class registration and the
// calibration stores it sees are its own; with helpers that reach the stand-in calibration
// library the way the driver does.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <string>

#include "calib/calib_library_ref.h"
#include "calibr/calib_client.h"
#include "support/config_home.h"

namespace kl58::test {

using namespace kl58::platform;

inline constexpr const char16_t* STORE = u"Calibr";
inline constexpr const char16_t* TYPE = u"КЛ-58-Р";
inline constexpr const char16_t* PROBE = u"Каверномер";

class CalibHome : public ConfigHome {
protected:
    void SetUp() override
    {
        ConfigHome::SetUp();
        data = folder / "data";
        setenv("XDG_DATA_HOME", data.c_str(), 1);
    }

    static void RegisterLibrary(const std::string& path = KL58_CALIBR_LIBRARY)
    {
        ASSERT_EQ(RegisterInprocServer(CLSID_CalibLibrary, path), S_OK) << ComLastError();
    }

    std::filesystem::path CalibStoreFile(const std::string& name = "Calibr") const
    {
        return data / "calibr" / (name + ".sqlite");
    }

    std::filesystem::path data;  // what XDG_DATA_HOME names
};

// The library registered and the thread initialised for every test.
class ConnectedHome : public CalibHome {
protected:
    void SetUp() override
    {
        CalibHome::SetUp();
        RegisterLibrary();
        ASSERT_EQ(OleInitialize(nullptr), S_OK);
    }
    void TearDown() override
    {
        OleUninitialize();
        CalibHome::TearDown();
    }

    // A new connection with the store open, as every driver operation starts.
    static void SaveCalibration(const std::u16string& number, const std::array<double, 8>& values,
                                DATE date, bool typed)
    {
        SaveCalibration(number, values, &date, typed);
    }

    static CCalibLibraryRef Connect()
    {
        CCalibLibraryRef library;
        EXPECT_EQ(ConnectCalibLibrary(library.Receive()), S_OK) << ComLastError();
        if (library) {
            EXPECT_GE(library->OpenStore(STORE), 0);
        }
        return library;
    }

    // Writes a calibration the way the field calibration window saves one; without a date when
    // `date` is null.
    static void SaveCalibration(const std::u16string& number, const std::array<double, 8>& values,
                                const DATE* date, bool typed)
    {
        CCalibLibraryRef library = Connect();
        ASSERT_TRUE(library);
        ASSERT_GE(library->BeginWrite(), 0);
        ASSERT_GE(library->SelectWriteType(CALIB_WRITE_COEFFICIENTS, TYPE), 0);
        if (library->SelectInstrument(TYPE, number.c_str(), PROBE, 0) < 0) {
            ASSERT_GE(library->SelectInstrument(TYPE, number.c_str(), PROBE, 1), 0);
        }
        if (date) {
            ASSERT_GE(library->SetDate(*date), 0);
        }
        for (int32_t index = 0; index < 8; ++index) {
            ASSERT_GE(library->SetCoefficient(index, values[static_cast<size_t>(index)]), 0);
        }
        if (typed) {
            ASSERT_GE(library->MarkTyped(), 0);
        }
        ASSERT_GE(library->Finish(), 0);
    }

    // What a fresh connection reads for one number, the way the driver loads coefficients.
    struct Loaded {
        HRESULT select = E_FAIL;
        std::array<double, 8> values{};
        std::array<HRESULT, 8> valueStatus{};
        DATE date = 0;
        HRESULT dateStatus = E_FAIL;
        uint8_t kind = 0xFF;
    };
    static Loaded Load(const std::u16string& number)
    {
        Loaded loaded;
        CCalibLibraryRef library = Connect();
        if (!library) return loaded;
        loaded.select = library->SelectInstrument(TYPE, number.c_str(), PROBE, 0);
        if (loaded.select < 0) return loaded;
        for (size_t index = 0; index < 8; ++index) {
            float single = 0;
            loaded.valueStatus[index] =
                library->GetCoefficient(static_cast<int32_t>(index), &single, &loaded.values[index]);
        }
        loaded.dateStatus = library->GetDate(&loaded.date);
        library->GetKind(&loaded.kind);
        return loaded;
    }
};

}  // namespace kl58::test
