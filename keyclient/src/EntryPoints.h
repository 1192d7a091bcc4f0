// The eleven entry points of SetupApi.dll and hid.dll that the client calls,
// bound by name when a client object is built. They live at program scope:
// the object built last has written them, and every object uses them.
#pragma once

#include <platform/hid.h>
#include <platform/setupapi.h>

#include <cstddef>

namespace keyclient {

// The one list of the eleven, in binding order: X(name) for each, the entry point
// named as its library exports it and typed PFN_<name>. It declares them here, and
// defines, binds, checks and clears them where those are done.
#define KEYCLIENT_SETUPAPI_ENTRY_POINTS(X)                                                                             \
    X(SetupDiGetClassDevsA)                                                                                            \
    X(SetupDiEnumDeviceInterfaces)                                                                                     \
    X(SetupDiGetDeviceInterfaceDetailA)                                                                                \
    X(SetupDiDestroyDeviceInfoList)
#define KEYCLIENT_HID_ENTRY_POINTS(X)                                                                                  \
    X(HidD_GetHidGuid)                                                                                                 \
    X(HidD_SetFeature)                                                                                                 \
    X(HidD_GetFeature)                                                                                                 \
    X(HidD_GetPreparsedData)                                                                                           \
    X(HidD_GetAttributes)                                                                                              \
    X(HidD_FreePreparsedData)                                                                                          \
    X(HidP_GetCaps)
#define KEYCLIENT_ENTRY_POINTS(X) KEYCLIENT_SETUPAPI_ENTRY_POINTS(X) KEYCLIENT_HID_ENTRY_POINTS(X)

#define KEYCLIENT_DECLARE_ENTRY_POINT(name) extern PFN_##name name;
KEYCLIENT_ENTRY_POINTS(KEYCLIENT_DECLARE_ENTRY_POINT)
#undef KEYCLIENT_DECLARE_ENTRY_POINT

#define KEYCLIENT_COUNT_ENTRY_POINT(name) +1
inline constexpr size_t kEntryPointCount = 0 KEYCLIENT_ENTRY_POINTS(KEYCLIENT_COUNT_ENTRY_POINT);
#undef KEYCLIENT_COUNT_ENTRY_POINT
static_assert(kEntryPointCount == 11);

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
