// The component runtime with the real stand-in library, a real settings store in a fresh folder
// and the files a registration may point at: missing, not a library, or without entry point.
#include <thread>

#include "support/calib_home.h"

namespace kl58::test {
namespace {

// The text mixes both cases on purpose. The first three groups become integers, while the last
// two, B2AB and 3593C5D10F99, fill the eight bytes of Data4 in the order they are written.
TEST(GuidText, ReadsTheRegistrySpellingInEitherCaseAndWritesItUpperCase)
{
    GUID guid{};
    ASSERT_TRUE(ParseGuid("{6d7a20f4-E0D4-484f-b2ab-3593C5D10F99}", guid));
    EXPECT_EQ(guid.Data1, 0x6D7A20F4u);
    EXPECT_EQ(guid.Data2, 0xE0D4u);
    EXPECT_EQ(guid.Data3, 0x484Fu);
    const uint8_t tail[8] = {0xB2, 0xAB, 0x35, 0x93, 0xC5, 0xD1, 0x0F, 0x99};
    EXPECT_TRUE(std::equal(std::begin(tail), std::end(tail), guid.Data4));
    EXPECT_EQ(FormatGuid(guid), "{6D7A20F4-E0D4-484F-B2AB-3593C5D10F99}");
    EXPECT_EQ(guid, CLSID_CalibLibrary);
}

TEST(GuidText, RefusesMalformedTexts)
{
    // The accepted form is a pair of braces around groups of 8, 4, 4, 4 and 12 hexadecimal digits.
    // The fifth text keeps the right total length and only moves the first dash, so a check of
    // length alone would not catch it.
    const char* const malformed[] = {
        "",
        "6D7A20F4-E0D4-484F-B2AB-3593C5D10F99",      // no braces
        "{6D7A20F4-E0D4-484F-B2AB-3593C5D10F9}",     // a digit short
        "{6D7A20F4-E0D4-484F-B2AB-3593C5D10F999}",   // a digit long
        "{6D7A20F4E-0D4-484F-B2AB-3593C5D10F99}",    // dash out of place
        "{6D7A20F4-E0D4-484F-B2AB-3593C5D10F9G}",    // not hexadecimal
        "(6D7A20F4-E0D4-484F-B2AB-3593C5D10F99)",
    };
    for (const char* text : malformed) {
        GUID guid{};
        EXPECT_FALSE(ParseGuid(text, guid)) << text;
    }
}

using ComRuntimeTest = CalibHome;

TEST_F(ComRuntimeTest, EachFailureOfCreationHasItsCode)
{
    // This file exists but cannot be loaded, which separates CO_E_ERRORINDLL from the
    // CO_E_DLLNOTFOUND of a path with no file behind it.
    const std::filesystem::path notALibrary = folder / "notes.so";
    WriteFile(notALibrary, "not a shared library\n");
    constexpr CLSID otherClass = MakeGuid("{3F2B8C61-94D0-4E7A-8B15-C0A7D2E96F43}");
    // Each row spoils one condition of a successful creation and leaves the others in order, so
    // the code returned can be put down to that condition alone. The row without initialisation
    // has a valid registration, for example, and the out-of-process row differs from a working
    // call only in its context.
    const struct {
        const char* name;
        bool initialise;
        CLSID clsid;
        std::string library;  // registered for clsid; empty: no registration
        uint32_t context;
        HRESULT expected;
    } cases[] = {
        {"thread not initialised", false, CLSID_CalibLibrary, KL58_CALIBR_LIBRARY,
         CALIB_CONNECT_CONTEXT, CO_E_NOTINITIALIZED},
        {"class not registered", true, CLSID_CalibLibrary, "", CALIB_CONNECT_CONTEXT,
         REGDB_E_CLASSNOTREG},
        {"library file missing", true, CLSID_CalibLibrary, (folder / "absent.so").string(),
         CALIB_CONNECT_CONTEXT, CO_E_DLLNOTFOUND},
        {"file is no library", true, CLSID_CalibLibrary, notALibrary.string(),
         CALIB_CONNECT_CONTEXT, CO_E_ERRORINDLL},
        {"library without entry point", true, CLSID_CalibLibrary, KL58_PLATFORM_LIBRARY,
         CALIB_CONNECT_CONTEXT, CO_E_ERRORINDLL},
        {"class the library does not serve", true, otherClass, KL58_CALIBR_LIBRARY,
         CALIB_CONNECT_CONTEXT, CLASS_E_CLASSNOTAVAILABLE},
        {"only out of process asked", true, CLSID_CalibLibrary, KL58_CALIBR_LIBRARY,
         CLSCTX_LOCAL_SERVER, REGDB_E_CLASSNOTREG},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The rows share one settings store, so a registration left by the row before would hide
        // the case of an unregistered class.
        UnregisterServer(CLSID_CalibLibrary);
        UnregisterServer(otherClass);
        if (!row.library.empty()) {
            ASSERT_EQ(RegisterInprocServer(row.clsid, row.library), S_OK) << ComLastError();
        }
        if (row.initialise) {
            ASSERT_EQ(OleInitialize(nullptr), S_OK);
        }

        void* object = &object;  // anything but null, to see it cleared
        EXPECT_EQ(CoCreateInstance(row.clsid, nullptr, row.context, IID_IUnknown, &object),
                  row.expected);
        EXPECT_EQ(object, nullptr);
        // ConnectCalibLibrary takes neither a class nor a context, so it can be compared only in
        // rows that use the calibration class and the usual connection context. There it must pass
        // on the same code as the direct call.
        if (row.clsid == CLSID_CalibLibrary && row.context == CALIB_CONNECT_CONTEXT) {
            // Any non-null address will do here: the pointer is never followed, it only shows that
            // a failed connection clears it.
            auto* library = reinterpret_cast<ICalibLibrary*>(&object);
            EXPECT_EQ(ConnectCalibLibrary(&library), row.expected);
            EXPECT_EQ(library, nullptr);
        }
        // Each initialisation is undone within its row, so the count on this thread does not grow
        // from row to row.
        if (row.initialise) OleUninitialize();
    }
}

TEST_F(ComRuntimeTest, AnInterfaceTheObjectLacksIsRefused)
{
    RegisterLibrary();
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    // The class itself can be created here, so the refusal comes from the interface asked for. It
    // must be E_NOINTERFACE and not one of the registration or loading codes.
    constexpr IID foreignInterface = MakeGuid("{A1C0E6D2-5B7F-4C39-9E84-17F2B0D3C5A6}");
    void* object = &object;
    EXPECT_EQ(CoCreateInstance(CLSID_CalibLibrary, nullptr, CALIB_CONNECT_CONTEXT,
                               foreignInterface, &object),
              E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    // The same refusal is checked on a living object, through its own QueryInterface, which must
    // clear the output pointer too.
    CCalibLibraryRef library;
    ASSERT_EQ(ConnectCalibLibrary(library.Receive()), S_OK);
    object = &object;
    EXPECT_EQ(library->QueryInterface(IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // The reference is given up while the runtime is still initialised. Left to its destructor, it
    // would be released only after OleUninitialize.
    library.Reset();
    OleUninitialize();
}

TEST_F(ComRuntimeTest, ARegisteredLibraryIsReachedFromEachInitialisedThread)
{
    RegisterLibrary();
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    // S_FALSE is still a success: the thread was initialised already, and the call counts as a
    // second initialisation that needs its own OleUninitialize.
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);

    CCalibLibraryRef library;
    ASSERT_EQ(ConnectCalibLibrary(library.Receive()), S_OK) << ComLastError();
    ASSERT_TRUE(library);
    // Success is any HRESULT that is not negative, so these checks do not depend on a particular
    // success code.
    EXPECT_GE(library->OpenStore(STORE), 0);
    EXPECT_GE(library->DefineType(TYPE), 0);
    EXPECT_GE(library->SelectType(TYPE), 0);
    const char16_t* number = nullptr;
    EXPECT_LT(library->EnumInstrument(0, nullptr, nullptr, &number), 0);  // no instruments yet

    // Initialisation belongs to the thread that made it.
    HRESULT elsewhere = S_OK;
    // The thread is joined at once, so its result can be read without a lock. The variable starts
    // as S_OK, which would fail the check if the thread never stored its result.
    std::thread([&elsewhere] {
        CCalibLibraryRef other;
        elsewhere = ConnectCalibLibrary(other.Receive());
    }).join();
    EXPECT_EQ(elsewhere, CO_E_NOTINITIALIZED);

    // Two initialisations take two uninitialisations.
    OleUninitialize();
    // One of the two initialisations is still open here, so connecting works. After the next
    // OleUninitialize the count is zero and the same call is refused.
    CCalibLibraryRef second;
    EXPECT_EQ(ConnectCalibLibrary(second.Receive()), S_OK);
    OleUninitialize();
    CCalibLibraryRef third;
    EXPECT_EQ(ConnectCalibLibrary(third.Receive()), CO_E_NOTINITIALIZED);
}

// In-process objects, to see what OleRun does with and without IRunnableObject.
class CPlainObject : public IUnknown {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        *object = iid == IID_IUnknown ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    // The test objects live on the stack, so references are not counted and Release never deletes
    // anything.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
};

// Answers for IRunnableObject as well, and returns from Run whatever result the test gave it. That
// lets the test tell a result passed on by OleRun from one OleRun made up.
class CRunnableObject : public IRunnableObject {
public:
    explicit CRunnableObject(HRESULT runResult) : m_runResult(runResult) {}
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        *object = iid == IID_IUnknown || iid == IID_IRunnableObject ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetRunningClass(CLSID*) override { return E_NOTIMPL; }
    HRESULT Run(IBindCtx*) override
    {
        // Counted even when the result is a failure, so the test can see that OleRun calls Run
        // once and does not try again.
        ++runs;
        return m_runResult;
    }
    BOOL IsRunning() override { return runs > 0; }
    HRESULT LockRunning(BOOL, BOOL) override { return S_OK; }
    HRESULT SetContainedObject(BOOL) override { return S_OK; }

    int runs = 0;

private:
    HRESULT m_runResult;
};

// An object without IRunnableObject gives S_OK, since there is nothing to start. For one that has
// it, the result of Run comes back unchanged, here S_OK and E_FAIL. A null object gives E_POINTER.
TEST(OleRun, RunsRunnableObjectsAndCountsOthersAsRunning)
{
    CPlainObject plain;
    EXPECT_EQ(OleRun(&plain), S_OK);

    CRunnableObject starts(S_OK);
    CRunnableObject refuses(E_FAIL);
    EXPECT_EQ(OleRun(&starts), S_OK);
    EXPECT_EQ(OleRun(&refuses), E_FAIL);
    EXPECT_EQ(starts.runs, 1);
    EXPECT_EQ(refuses.runs, 1);

    EXPECT_EQ(OleRun(nullptr), E_POINTER);
}

}  // namespace
}  // namespace kl58::test
