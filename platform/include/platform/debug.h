// Why a call failed, said on standard error when LUMO_DEBUG is set: one line each,
//   lumo: <subject>: <what happened>
// the subject a device path, a lock file or a folder, e.g.
//   lumo: /dev/hidraw3: HIDIOCSFEATURE failed: EPIPE (Broken pipe)
//   lumo: /dev/hidraw1: passed over: vendor 046d product c52b is not a key's
//   lumo: /dev: 2 hidraw nodes: hidraw0, hidraw1
// A line names the call, the errno or the count that came short, never a report's bytes
// or anything secret. Without LUMO_DEBUG (or with it empty or "0") nothing is written.
#pragma once

#include <platform/kernel.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// LUMO_DEBUG asks for the lines; read once per process.
LUMO_EXPORT bool DebugEnabled();

// Writes "lumo: <subject>: <message>" as one line when debugging is on.
LUMO_EXPORT void DebugLog(const std::string& subject, const std::string& message);

// DebugLog's line, unless this process's last line of this subject through this call said
// the same: a state that a program looks at again and again (the device search, every second
// in a window waiting for its key) is said once, and again each time it changes. An empty
// message is a state that says nothing (all is well): the subject's next line is said again.
// A forked child says its lines afresh.
LUMO_EXPORT void DebugLogOnChange(const std::string& subject, const std::string& message);

// "EPIPE (Broken pipe)": an errno value's name and text.
LUMO_EXPORT std::string ErrnoText(int error);

// "<call> failed: <errno text>".
LUMO_EXPORT void DebugCallFailed(const std::string& subject, const char* call, int error);

// "<call> moved <done> of <wanted> bytes".
LUMO_EXPORT void DebugShortCount(const std::string& subject, const char* call, size_t done, size_t wanted);

// A device the key search passed over for its ids:
// "passed over: vendor 046d product c52b is not a key's".
LUMO_EXPORT void DebugPassedOver(const std::string& path, uint16_t vendor, uint16_t product);

// A device whose report descriptor gives feature reports longer than a key's:
// "report descriptor unlike the key's: feature reports of <length> bytes, a key's at most <most>".
LUMO_EXPORT void DebugFeatureReportTooLong(HANDLE device, size_t length, size_t most);

}  // namespace platform
