// What an open device handle is behind the kernel's handle table, and how the
// HID and device-list libraries of the platform reach it. Three kinds of device
// sit behind a handle: a Linux hidraw node, a SCSI generic node (a drive path),
// and a device served by the key simulator over a UNIX socket.
#pragma once

#include <platform/kernel.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct HidAttributes {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t versionNumber = 0;
};

// One open device. Every failing call sets the thread's last error to the
// platform's code (ETIMEDOUT becomes ERROR_SEM_TIMEOUT, ...) and returns false.
class Device {
public:
    virtual ~Device() = default;

    // What was opened: the node or the simulator's socket.
    virtual const std::string& Path() const = 0;

    virtual bool GetAttributes(HidAttributes& attributes) = 0;
    virtual bool GetReportDescriptor(std::vector<uint8_t>& descriptor) = 0;
    // report[0] is the report id; length counts it.
    virtual bool SetFeature(const uint8_t* report, size_t length) = 0;
    // report[0] holds the wanted report id on entry; the answer fills report[0..length).
    virtual bool GetFeature(uint8_t* report, size_t length) = 0;

    // One SCSI command with an optional data phase; scsiStatus is the device's status byte,
    // transferred the data bytes that really went (fewer than dataLength when the device
    // answered short).
    virtual bool ScsiCommand(const uint8_t* cdb, size_t cdbLength, bool dataIn, uint8_t* data, size_t dataLength,
                             uint8_t& scsiStatus, size_t& transferred) = 0;
};

// The bytes that the calling thread's last successful feature-report read
// received, its report-id byte included. A device may answer fewer bytes than
// were asked for; the rest of the report then reads as 0, and only this count
// tells a zero that came from one that did not.
LUMO_EXPORT size_t FeatureReportBytesReceived();

namespace detail {
// Notes what a successful feature-report read received (FeatureReportBytesReceived):
// kept per thread by the kernel, told by the device that read.
void RecordFeatureReportBytesReceived(size_t count);
}  // namespace detail

// The device behind a handle from CreateFileA; null (last error ERROR_INVALID_HANDLE)
// when the handle is no open device.
LUMO_EXPORT std::shared_ptr<Device> DeviceFromHandle(HANDLE handle);

// One present HID interface, as the device list names it.
struct HidInterface {
    std::string path;  // what CreateFileA opens
};

// The present HID interfaces in enumeration order: hidraw nodes in kernel order,
// then the simulator's devices in the order it lists them.
LUMO_EXPORT std::vector<HidInterface> ListHidInterfaces();

// The folder in which the key simulator serves its devices (simwire::SimulatorFolder): $LUMO_KEYSIM_DIR, else
// $XDG_RUNTIME_DIR/lumo-keysim, else /tmp/lumo-keysim-<uid>.
LUMO_EXPORT std::string SimulatorDirectory();

// The simulator folder when its devices may be used: false when there is none, or when
// it is not a folder of this user's own closed to others (a link, another user's, open
// to others), which is said once on standard error: another user could serve a fake key
// there and read every report sent to it. whyNot, when given, gets why its devices are
// not used ("no such folder (no simulator has served here)", "refused: the folder belongs to ...").
LUMO_EXPORT bool TrustedSimulatorDirectory(std::string& folder, std::string* whyNot = nullptr);

// Where named semaphores keep the lock files the package did not make: /run/lock/lumo
// when root made it (at boot, packaging/lumo-key.tmpfiles), else /tmp. The key's lock
// file, which the package makes, is in /run/lumo (see SemaphoreLockFile). A failed
// CreateSemaphoreA names the lock file and why on standard error.
LUMO_EXPORT std::string LockFolder();
// The lock file of the named semaphore `name` ("ex_sim", "Global\\ex_sim"): the one in
// /run/lumo when the package made it there, else the one in LockFolder().
LUMO_EXPORT std::string SemaphoreLockFile(const std::string& name);

// Paths: '\' and '/' both separate; this gives the Linux form of a path.
LUMO_EXPORT std::string NativePath(const std::string& path);

// The platform's error code for an errno value (ENOENT -> ERROR_FILE_NOT_FOUND,
// EACCES -> ERROR_ACCESS_DENIED, ETIMEDOUT -> ERROR_SEM_TIMEOUT, ...).
LUMO_EXPORT DWORD ErrorFromErrno(int error);

}  // namespace platform
