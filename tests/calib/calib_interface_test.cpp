// The driver's side of the calibration library: the slot of every operation, as the component's
// table must hold it, and the checked reference.
#include <cstring>

#include "support/calib_home.h"

namespace kl58::test {
namespace {

// The table slot of a virtual member, read from its member pointer: in this ABI the pointer of
// a virtual function holds 1 plus the function's byte offset in the table.
template <typename Member>
size_t SlotOf(Member member)
{
    struct Representation {
        uintptr_t pointer;
        ptrdiff_t adjustment;
    } representation;
    static_assert(sizeof(Member) == sizeof(Representation));
    std::memcpy(&representation, &member, sizeof representation);
    EXPECT_EQ(representation.pointer % 2, 1u) << "not a virtual function";
    return (representation.pointer - 1) / sizeof(void*);
}

TEST(CalibLibraryInterface, EveryOperationSitsInItsSlot)
{
    const struct {
        const char* name;
        size_t slot;
        size_t actual;
    } slots[] = {
        {"QueryInterface", 0, SlotOf(&ICalibLibrary::QueryInterface)},
        {"AddRef", 1, SlotOf(&ICalibLibrary::AddRef)},
        {"Release", 2, SlotOf(&ICalibLibrary::Release)},
        {"OpenStore", 3, SlotOf(&ICalibLibrary::OpenStore)},
        {"BeginWrite", 4, SlotOf(&ICalibLibrary::BeginWrite)},
        {"SelectType", 5, SlotOf(&ICalibLibrary::SelectType)},
        {"ReservedSlot6", 6, SlotOf(&ICalibLibrary::ReservedSlot6)},
        {"SelectInstrument", 7, SlotOf(&ICalibLibrary::SelectInstrument)},
        {"EnumInstrument", 8, SlotOf(&ICalibLibrary::EnumInstrument)},
        {"GetCoefficient", 9, SlotOf(&ICalibLibrary::GetCoefficient)},
        {"ReservedSlot10", 10, SlotOf(&ICalibLibrary::ReservedSlot10)},
        {"SelectWriteType", 11, SlotOf(&ICalibLibrary::SelectWriteType)},
        {"MarkTyped", 12, SlotOf(&ICalibLibrary::MarkTyped)},
        {"SetDate", 13, SlotOf(&ICalibLibrary::SetDate)},
        {"SetCoefficient", 14, SlotOf(&ICalibLibrary::SetCoefficient)},
        {"GetKind", 15, SlotOf(&ICalibLibrary::GetKind)},
        {"GetDate", 16, SlotOf(&ICalibLibrary::GetDate)},
        {"ReservedSlot17", 17, SlotOf(&ICalibLibrary::ReservedSlot17)},
        {"ReservedSlot18", 18, SlotOf(&ICalibLibrary::ReservedSlot18)},
        {"DefineType", 19, SlotOf(&ICalibLibrary::DefineType)},
        {"DefineProbe", 20, SlotOf(&ICalibLibrary::DefineProbe)},
        {"RunEntry", 21, SlotOf(&ICalibLibrary::RunEntry)},
        {"Finish", 22, SlotOf(&ICalibLibrary::Finish)},
    };
    for (const auto& row : slots) EXPECT_EQ(row.actual, row.slot) << row.name;
}

TEST(CalibLibraryRef, ACallWithoutInterfaceRaisesEPointer)
{
    CCalibLibraryRef library;
    try {
        library->OpenStore(STORE);
        ADD_FAILURE() << "no exception";
    } catch (const CComError& error) {
        EXPECT_EQ(error.Error(), E_POINTER);
    }
}

using CalibLibraryRefTest = ConnectedHome;

// A failed connection leaves the reference empty, so the next call ends the operation.
TEST_F(CalibLibraryRefTest, AFailedConnectionLeavesNothingToCall)
{
    UnregisterServer(CLSID_CalibLibrary);
    CCalibLibraryRef library;
    EXPECT_EQ(ConnectCalibLibrary(library.Receive()), REGDB_E_CLASSNOTREG);
    EXPECT_THROW(library->SelectType(TYPE), CComError);
}

TEST_F(CalibLibraryRefTest, ReleasesItsInterfaceOnceAtScopeEnd)
{
    ICalibLibrary* raw = nullptr;
    {
        CCalibLibraryRef library;
        ASSERT_EQ(ConnectCalibLibrary(library.Receive()), S_OK);
        raw = library.Get();
        raw->AddRef();
    }
    EXPECT_EQ(raw->Release(), 0u);  // the reference's own was released, the extra one is the last
}

}  // namespace
}  // namespace kl58::test
