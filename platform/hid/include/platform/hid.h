// The HID class entry points of the platform's hid library.
#pragma once

#include <platform/kernel.h>
#include <platform/setupapi.h>

using NTSTATUS = int32_t;
// HidP_GetCaps returns this once it finds the preparsed data and has written the caps. It checks
// the pointer against the live objects first, so a freed or unknown pointer gives
// INVALID_PREPARSED_DATA even when the output pointer is also null.
inline constexpr NTSTATUS HIDP_STATUS_SUCCESS = 0x00110000;
inline constexpr NTSTATUS HIDP_STATUS_INVALID_PREPARSED_DATA = static_cast<NTSTATUS>(0xC0110001u);
inline constexpr NTSTATUS HIDP_STATUS_NULL = static_cast<NTSTATUS>(0x80110001u);  // a null output pointer

// HidD_GetAttributes sets Size to sizeof(HIDD_ATTRIBUTES) itself and copies the three ids from the
// open device's attributes.
struct HIDD_ATTRIBUTES {
    ULONG Size;
    USHORT VendorID;
    USHORT ProductID;
    USHORT VersionNumber;
};

// Only Usage, UsagePage, the three report byte lengths and NumberLinkCollectionNodes are filled,
// from the first top-level collection of the report descriptor. Every other field reads 0.
struct HIDP_CAPS {
    USHORT Usage;
    USHORT UsagePage;
    USHORT InputReportByteLength;
    USHORT OutputReportByteLength;
    USHORT FeatureReportByteLength;
    USHORT Reserved[17];
    USHORT NumberLinkCollectionNodes;
    USHORT NumberInputButtonCaps;
    USHORT NumberInputValueCaps;
    USHORT NumberInputDataIndices;
    USHORT NumberOutputButtonCaps;
    USHORT NumberOutputValueCaps;
    USHORT NumberOutputDataIndices;
    USHORT NumberFeatureButtonCaps;
    USHORT NumberFeatureValueCaps;
    USHORT NumberFeatureDataIndices;
};

// Opaque to callers. Each successful HidD_GetPreparsedData adds a new object that the caller must
// free with HidD_FreePreparsedData, which fails with ERROR_INVALID_PARAMETER for a pointer it does
// not hold.
struct HIDP_PREPARSED_DATA;
using PHIDP_PREPARSED_DATA = HIDP_PREPARSED_DATA*;

extern "C" {

LUMO_EXPORT void HidD_GetHidGuid(GUID* hidGuid);
LUMO_EXPORT BOOLEAN HidD_GetAttributes(HANDLE device, HIDD_ATTRIBUTES* attributes);
LUMO_EXPORT BOOLEAN HidD_GetPreparsedData(HANDLE device, PHIDP_PREPARSED_DATA* preparsedData);
LUMO_EXPORT BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA preparsedData);
LUMO_EXPORT NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA preparsedData, HIDP_CAPS* capabilities);
// Both feature calls fail with ERROR_INVALID_PARAMETER for a null buffer or a zero length, before
// the device is asked.
LUMO_EXPORT BOOLEAN HidD_SetFeature(HANDLE device, LPVOID reportBuffer, ULONG reportBufferLength);
LUMO_EXPORT BOOLEAN HidD_GetFeature(HANDLE device, LPVOID reportBuffer, ULONG reportBufferLength);

}  // extern "C"

using PFN_HidD_GetHidGuid = decltype(&HidD_GetHidGuid);
using PFN_HidD_GetAttributes = decltype(&HidD_GetAttributes);
using PFN_HidD_GetPreparsedData = decltype(&HidD_GetPreparsedData);
using PFN_HidD_FreePreparsedData = decltype(&HidD_FreePreparsedData);
using PFN_HidP_GetCaps = decltype(&HidP_GetCaps);
using PFN_HidD_SetFeature = decltype(&HidD_SetFeature);
using PFN_HidD_GetFeature = decltype(&HidD_GetFeature);
