// The eleven entry points of SetupApi.dll and hid.dll that the client calls,
// bound by name when a client object is built. They live at program scope:
// the object built last has written them, and every object uses them.
#pragma once

#include <platform/hid.h>
#include <platform/setupapi.h>

namespace keyclient {

extern PFN_SetupDiGetClassDevsA SetupDiGetClassDevsA;
extern PFN_SetupDiEnumDeviceInterfaces SetupDiEnumDeviceInterfaces;
extern PFN_SetupDiGetDeviceInterfaceDetailA SetupDiGetDeviceInterfaceDetailA;
extern PFN_SetupDiDestroyDeviceInfoList SetupDiDestroyDeviceInfoList;
extern PFN_HidD_GetHidGuid HidD_GetHidGuid;
extern PFN_HidD_SetFeature HidD_SetFeature;
extern PFN_HidD_GetFeature HidD_GetFeature;
extern PFN_HidD_GetPreparsedData HidD_GetPreparsedData;
extern PFN_HidD_GetAttributes HidD_GetAttributes;
extern PFN_HidD_FreePreparsedData HidD_FreePreparsedData;
extern PFN_HidP_GetCaps HidP_GetCaps;

// True when all eleven are bound. Every key operation tests it first and, when
// it is false, returns -92 without sending anything.
bool EntryPointsBound();

// Forgets all eleven: a binding starts with an empty table, so after a failed
// load no entry point of an earlier object remains.
void ForgetEntryPoints();

// The objects whose binding gave exactly the table in force hold it, each named
// by its SetupApi module handle. The last of them to go forgets the table before
// it frees its libraries, so no entry point outlives its library.
void NoteBinding(HMODULE holder);
void NoteBindingGone(HMODULE holder);

}  // namespace keyclient
