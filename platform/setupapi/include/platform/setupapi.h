// The device-list entry points of the platform's SetupApi library, with the
// structure sizes a 32-bit program sees (interface data 28, detail size field 5).
#pragma once

#include <platform/kernel.h>

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

using HDEVINFO = void*;

// The interface class of HID devices (what HidD_GetHidGuid gives).
inline constexpr GUID GUID_DEVINTERFACE_HID = {
    0x4D1E55B2u, 0xF16Fu, 0x11CFu, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i])
            return false;
    }
    return true;
}

// A structure whose size field is wrong, or a detail buffer too small for its fixed part.
inline constexpr DWORD ERROR_INVALID_USER_BUFFER = 1784;

// SP_DEVICE_INTERFACE_DATA Flags.
inline constexpr DWORD SPINT_ACTIVE = 0x00000001u;

inline constexpr DWORD DIGCF_DEFAULT = 0x00000001u;
inline constexpr DWORD DIGCF_PRESENT = 0x00000002u;
inline constexpr DWORD DIGCF_ALLCLASSES = 0x00000004u;
inline constexpr DWORD DIGCF_PROFILE = 0x00000008u;
inline constexpr DWORD DIGCF_DEVICEINTERFACE = 0x00000010u;

#pragma pack(push, 4)
struct SP_DEVICE_INTERFACE_DATA {
    DWORD cbSize;  // 28
    GUID InterfaceClassGuid;
    DWORD Flags;
    uint32_t Reserved;  // a 32-bit program's pointer-sized field
};
#pragma pack(pop)
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == 28, "interface data is 28 bytes");

#pragma pack(push, 1)
struct SP_DEVICE_INTERFACE_DETAIL_DATA_A {
    DWORD cbSize;  // 5: the fixed part on 32-bit Windows
    char DevicePath[1];
};
#pragma pack(pop)
inline constexpr DWORD kDeviceInterfaceDetailFixedSize = 5;

struct SP_DEVINFO_DATA;

using PSP_DEVICE_INTERFACE_DATA = SP_DEVICE_INTERFACE_DATA*;
using PSP_DEVICE_INTERFACE_DETAIL_DATA_A = SP_DEVICE_INTERFACE_DETAIL_DATA_A*;
using PSP_DEVINFO_DATA = SP_DEVINFO_DATA*;

extern "C" {

LUMO_EXPORT HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, LPCSTR enumerator, HWND parent, DWORD flags);
LUMO_EXPORT BOOL SetupDiEnumDeviceInterfaces(HDEVINFO list, PSP_DEVINFO_DATA deviceInfo, const GUID* interfaceClass,
                                             DWORD memberIndex, PSP_DEVICE_INTERFACE_DATA interfaceData);
LUMO_EXPORT BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO list, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                                  PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD detailSize,
                                                  DWORD* requiredSize, PSP_DEVINFO_DATA deviceInfo);
LUMO_EXPORT BOOL SetupDiDestroyDeviceInfoList(HDEVINFO list);

}  // extern "C"

// Pointer types of the entry points, for binding them by name at run time.
using PFN_SetupDiGetClassDevsA = decltype(&SetupDiGetClassDevsA);
using PFN_SetupDiEnumDeviceInterfaces = decltype(&SetupDiEnumDeviceInterfaces);
using PFN_SetupDiGetDeviceInterfaceDetailA = decltype(&SetupDiGetDeviceInterfaceDetailA);
using PFN_SetupDiDestroyDeviceInfoList = decltype(&SetupDiDestroyDeviceInfoList);
