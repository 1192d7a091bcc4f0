#include "EntryPoints.h"

#include <array>
#include <set>

namespace keyclient {

PFN_SetupDiGetClassDevsA SetupDiGetClassDevsA = nullptr;
PFN_SetupDiEnumDeviceInterfaces SetupDiEnumDeviceInterfaces = nullptr;
PFN_SetupDiGetDeviceInterfaceDetailA SetupDiGetDeviceInterfaceDetailA = nullptr;
PFN_SetupDiDestroyDeviceInfoList SetupDiDestroyDeviceInfoList = nullptr;
PFN_HidD_GetHidGuid HidD_GetHidGuid = nullptr;
PFN_HidD_SetFeature HidD_SetFeature = nullptr;
PFN_HidD_GetFeature HidD_GetFeature = nullptr;
PFN_HidD_GetPreparsedData HidD_GetPreparsedData = nullptr;
PFN_HidD_GetAttributes HidD_GetAttributes = nullptr;
PFN_HidD_FreePreparsedData HidD_FreePreparsedData = nullptr;
PFN_HidP_GetCaps HidP_GetCaps = nullptr;

namespace {

using Table = std::array<FARPROC, 11>;

Table Snapshot()
{
    return {reinterpret_cast<FARPROC>(SetupDiGetClassDevsA),
            reinterpret_cast<FARPROC>(SetupDiEnumDeviceInterfaces),
            reinterpret_cast<FARPROC>(SetupDiGetDeviceInterfaceDetailA),
            reinterpret_cast<FARPROC>(SetupDiDestroyDeviceInfoList),
            reinterpret_cast<FARPROC>(HidD_GetHidGuid),
            reinterpret_cast<FARPROC>(HidD_SetFeature),
            reinterpret_cast<FARPROC>(HidD_GetFeature),
            reinterpret_cast<FARPROC>(HidD_GetPreparsedData),
            reinterpret_cast<FARPROC>(HidD_GetAttributes),
            reinterpret_cast<FARPROC>(HidD_FreePreparsedData),
            reinterpret_cast<FARPROC>(HidP_GetCaps)};
}

struct Binding {
    Table table{};
    std::multiset<HMODULE> holders;
};

Binding& CurrentBinding()
{
    static Binding binding;
    return binding;
}

}  // namespace

bool EntryPointsBound()
{
    return SetupDiGetClassDevsA && SetupDiEnumDeviceInterfaces && SetupDiGetDeviceInterfaceDetailA &&
           SetupDiDestroyDeviceInfoList && HidD_GetHidGuid && HidD_SetFeature && HidD_GetFeature &&
           HidD_GetPreparsedData && HidD_GetAttributes && HidD_FreePreparsedData && HidP_GetCaps;
}

void ForgetEntryPoints()
{
    SetupDiGetClassDevsA = nullptr;
    SetupDiEnumDeviceInterfaces = nullptr;
    SetupDiGetDeviceInterfaceDetailA = nullptr;
    SetupDiDestroyDeviceInfoList = nullptr;
    HidD_GetHidGuid = nullptr;
    HidD_SetFeature = nullptr;
    HidD_GetFeature = nullptr;
    HidD_GetPreparsedData = nullptr;
    HidD_GetAttributes = nullptr;
    HidD_FreePreparsedData = nullptr;
    HidP_GetCaps = nullptr;
}

void NoteBinding(HMODULE holder)
{
    Binding& binding = CurrentBinding();
    const Table table = Snapshot();
    if (binding.holders.empty() || binding.table != table) {
        binding.table = table;
        binding.holders.clear();
    }
    binding.holders.insert(holder);
}

void NoteBindingGone(HMODULE holder)
{
    Binding& binding = CurrentBinding();
    const auto found = binding.holders.find(holder);
    if (found == binding.holders.end())
        return;
    binding.holders.erase(found);
    if (binding.holders.empty()) {
        ForgetEntryPoints();
        binding.table = Table{};
    }
}

}  // namespace keyclient
