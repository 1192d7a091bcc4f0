// The native client's binding: both libraries load from the system folder by
// their platform names and every entry point it binds is found by name.
#include <platform/hid.h>
#include <platform/setupapi.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds "<system folder>\name"; a return of 0 means the folder was not read, and 260 or more
// means it did not fit in the 260 characters allowed.
std::string SystemLibraryPath(const char* name)
{
    char folder[520] = {};
    const UINT length = GetSystemDirectoryA(folder, 260);
    EXPECT_GT(length, 0u);
    EXPECT_LT(length, 260u);
    return std::string(folder) + "\\" + name;
}

TEST(ModuleBinding, BothLibrariesLoadAndAllElevenEntryPointsAreFound)
{
    // LOAD_WITH_ALTERED_SEARCH_PATH makes the library's own folder the starting point for
    // resolving its dependencies.
    HMODULE setupApi =
        LoadLibraryExA(SystemLibraryPath("SetupApi.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(setupApi, nullptr) << GetLastError();
    HMODULE hid = LoadLibraryExA(SystemLibraryPath("hid.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(hid, nullptr) << GetLastError();

    // Four entry points here and seven in hid.dll make the eleven the test name counts.
    for (const char* name : {"SetupDiGetClassDevsA", "SetupDiEnumDeviceInterfaces", "SetupDiGetDeviceInterfaceDetailA",
                             "SetupDiDestroyDeviceInfoList"}) {
        EXPECT_NE(GetProcAddress(setupApi, name), nullptr) << name;
    }
    for (const char* name : {"HidD_GetHidGuid", "HidD_SetFeature", "HidD_GetFeature", "HidD_GetPreparsedData",
                             "HidD_GetAttributes", "HidD_FreePreparsedData", "HidP_GetCaps"}) {
        EXPECT_NE(GetProcAddress(hid, name), nullptr) << name;
    }

    // What is bound is the library the program links: one instance, one set of objects.
    auto getHidGuid = reinterpret_cast<PFN_HidD_GetHidGuid>(GetProcAddress(hid, "HidD_GetHidGuid"));
    ASSERT_NE(getHidGuid, nullptr);
    GUID guid{};
    getHidGuid(&guid);
    EXPECT_EQ(guid, GUID_DEVINTERFACE_HID);
    EXPECT_EQ(guid.Data1, 0x4D1E55B2u);
    EXPECT_EQ(guid.Data4[7], 0x30);
    auto getClassDevs = reinterpret_cast<PFN_SetupDiGetClassDevsA>(GetProcAddress(setupApi, "SetupDiGetClassDevsA"));
    auto destroy =
        reinterpret_cast<PFN_SetupDiDestroyDeviceInfoList>(GetProcAddress(setupApi, "SetupDiDestroyDeviceInfoList"));
    ASSERT_NE(getClassDevs, nullptr);
    ASSERT_NE(destroy, nullptr);
    // A list from the bound entry point is destroyed by the linked function; the bound destroy
    // then fails, because the list is already gone.
    HDEVINFO list = getClassDevs(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(list, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(list)) << "a list from the bound entry point is the linked library's";
    EXPECT_FALSE(destroy(list));

    // An unknown name is not found, so the lookups above are not satisfied by every name.
    EXPECT_EQ(GetProcAddress(hid, "HidD_NoSuchCall"), nullptr);
    EXPECT_TRUE(FreeLibrary(hid));
    EXPECT_TRUE(FreeLibrary(setupApi));
}

}  // namespace
