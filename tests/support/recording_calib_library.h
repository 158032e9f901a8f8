// A calibration library for tests that notes every call made on it: the stand-in library's own
// object behind a thin layer that writes down each operation with its arguments before passing
// it on, and that can make chosen operations fail. It is registered and loaded through the
// component runtime exactly as the stand-in is (a shared library exporting DllGetClassObject
// alone); the test reaches the notes through the class object, asked for IID_ICallRecorder.
#pragma once

#include <string>
#include <vector>

#include "calibr/calib_library.h"
#include "kl58platform/com_runtime.h"

namespace kl58::test {

constexpr platform::IID IID_ICallRecorder =
    platform::MakeGuid("{3C1B7E52-9A40-4D6F-8E21-5B0C7A9F1D34}");

// One per process, shared by every library object the component makes; not reference counted.
struct ICallRecorder : platform::IUnknown {
    // The calls made since the last Clear, in order, one text each: the operation and its
    // arguments as "GetCoefficient(7)" or "SelectInstrument(КЛ-58-Р, 12, Каверномер, 0)" (texts
    // in UTF-8, outputs left out, "GetDate" for no inputs), and "connect N" / "release N" where
    // the component makes its N-th object since Clear and where that object's last reference goes.
    virtual platform::HRESULT Calls(std::vector<std::string>* calls) = 0;
    // Forgets the calls and the failures asked for, and counts objects from 1 again.
    virtual platform::HRESULT Clear() = 0;
    // From now on every call of `operation` ("GetKind") is noted and then fails with E_FAIL
    // without reaching the store: its outputs keep what the caller put in them.
    virtual platform::HRESULT Fail(const char* operation) = 0;

protected:
    ~ICallRecorder() = default;
};

// Registers the recording library at `path` for the calibration library's class and returns its
// recorder, cleared; null when the runtime cannot reach it. The calling thread must be
// initialised, as for any creation.
inline ICallRecorder* RegisterRecordingLibrary(const std::string& path)
{
    if (platform::RegisterInprocServer(CLSID_CalibLibrary, path) != platform::S_OK) return nullptr;
    void* recorder = nullptr;
    if (platform::CoGetClassObject(CLSID_CalibLibrary, platform::CLSCTX_INPROC_SERVER, nullptr,
                                   IID_ICallRecorder, &recorder) < 0) {
        return nullptr;
    }
    static_cast<ICallRecorder*>(recorder)->Clear();
    return static_cast<ICallRecorder*>(recorder);
}

// The calls noted so far.
inline std::vector<std::string> RecordedCalls(ICallRecorder* recorder)
{
    std::vector<std::string> calls;
    recorder->Calls(&calls);
    return calls;
}

}  // namespace kl58::test
