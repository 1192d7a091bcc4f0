#include "EntryPoints.h"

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
struct Binding {
    HMODULE setupApi = nullptr;
    HMODULE hid = nullptr;
    int holders = 0;
};
Binding binding;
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

void NoteBinding(HMODULE setupApi, HMODULE hid)
{
    if (binding.holders > 0 && binding.setupApi == setupApi && binding.hid == hid)
        ++binding.holders;
    else
        binding = Binding{setupApi, hid, 1};
}

void NoteBindingGone(HMODULE setupApi, HMODULE hid)
{
    if (binding.holders > 0 && binding.setupApi == setupApi && binding.hid == hid && --binding.holders == 0) {
        ForgetEntryPoints();
        binding = Binding{};
    }
}

}  // namespace keyclient
