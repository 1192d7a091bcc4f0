// The frames between the platform layer and the key simulator (lumo-keysim).
//
// The simulator serves its devices in one folder (simwire::SimulatorFolder()):
//   devices     the device list, one socket name a line, in enumeration order;
//               replaced atomically (written aside, then renamed) whenever it changes
//   hid-N       the UNIX stream socket of HID device N (its device path)
//   drive-X     the UNIX stream socket of the key reached by the drive path "\\.\X:"
// A connection carries one open handle at a time: Open, the handle's frames, Close; then
// it may carry the next Open. Each request gets one reply, in order; a client need not wait
// for a Close's reply (it may read it before the next reply), since the simulator takes
// the frames already waiting on every connection that holds a handle before it answers an
// Open. Frames are little-endian:
//   request  u8 op, u32 length, payload
//   reply    u32 error (0 = done, else the platform's error code), u32 length, payload
// A connection that ends without Close closes its handle (traced as a Close is): a process
// that is killed still lets go of its key. The simulator may end a connection that holds no
// handle at any time (one idle too long while it is short of connections); a client sees that
// as the end of the stream at its next request. It ends any connection whose request header
// announces more than its op carries (MaxRequestPayload), or whose request stops half sent
// for seconds while nothing waits on the simulator's side.
#pragma once

#include <cstddef>
#include <cstdint>

namespace simwire {

inline constexpr const char* kDeviceListName = "devices";
inline constexpr const char* kHidPrefix = "hid-";
inline constexpr const char* kDrivePrefix = "drive-";

enum class Op : uint8_t {
    // payload: u32 process id, u32 desired access, u32 share mode.
    // reply payload: what the handle needs for its life (simwire::OpenReply, <simwire/OpenReply.h>):
    // u16 vendor id, u16 product id, u16 version number, then the HID report descriptor.
    // error ERROR_SHARING_VIOLATION when the device is held elsewhere or the share modes refuse the open
    // (one that shares nothing stands alone, as a hidraw node's locks), ERROR_DEVICE_NOT_CONNECTED when unplugged;
    // a refused open ends the connection after its reply.
    Open = 1,
    // (2 and 3 asked for the attributes and the descriptor; the Open reply carries both now.)
    // payload: the whole report, report id first.
    SetFeature = 4,
    // payload: the report buffer as given (report id in byte 0); reply payload: the report,
    // at most as long as asked (a shorter one is a short transfer).
    GetFeature = 5,
    // payload: u8 data-in flag, u8 cdb length, 16 cdb bytes, u32 data length, then the data when out.
    // reply payload: u8 SCSI status, then the data when in.
    Scsi = 6,
    // Empty payload, empty reply: the handle is closed (its share lock released, its close traced)
    // when the reply is sent, even when the device is unplugged. The connection stays open.
    Close = 7,
};

// Largest payload either side accepts; anything longer is a broken peer.
inline constexpr uint32_t kMaxPayload = 1u << 20;
// The longest feature report a device can have: FeatureReportByteLength is 16-bit.
inline constexpr uint32_t kMaxFeatureReport = 65535;
// An Open's payload: u32 process id, u32 desired access, u32 share mode.
inline constexpr uint32_t kOpenPayloadSize = 12;

// The longest payload a request of `op` carries: Open its three fields, Close none, a feature
// report at most kMaxFeatureReport bytes, a SCSI request kMaxPayload; an op that is none of
// these none. The simulator takes a longer length in a request's header for a broken peer.
constexpr uint32_t MaxRequestPayload(uint8_t op)
{
    switch (static_cast<Op>(op)) {
    case Op::Open: return kOpenPayloadSize;
    case Op::Close: return 0;
    case Op::SetFeature:
    case Op::GetFeature: return kMaxFeatureReport;
    case Op::Scsi: return kMaxPayload;
    }
    return 0;
}

inline constexpr size_t kRequestHeaderSize = 5;  // u8 op, u32 length
inline constexpr size_t kReplyHeaderSize = 8;    // u32 error, u32 length

inline uint16_t LoadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline uint32_t LoadLe32(const uint8_t* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline void StoreLe16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void StoreLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace simwire
