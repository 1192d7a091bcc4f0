// DeviceIoControl: the SCSI pass-through request.
//
// The structure's DataBuffer field is 32 bits wide, as in a 32-bit program, so it
// cannot hold a pointer here: the caller registers its buffer with ScsiDataBuffer and
// puts the token it gets in the field. Tokens belong to the calling thread and are
// used up by its next DeviceIoControl.
#include <platform/device.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

thread_local std::unordered_map<uint32_t, void*> dataBuffers;
thread_local uint32_t nextToken = 1;

// Forgets every token of this thread when the call ends, on every path.
struct TokensUsedUp {
    ~TokensUsedUp() { dataBuffers.clear(); }
};

constexpr size_t kBlockSize = sizeof(SCSI_PASS_THROUGH_DIRECT);
constexpr size_t kCdbCapacity = sizeof(SCSI_PASS_THROUGH_DIRECT{}.Cdb);

BOOL Refuse(DWORD code)
{
    SetLastError(code);
    return FALSE;
}

BOOL ScsiPassThrough(platform::Device& device, const void* inBuffer, DWORD inBufferSize, void* outBuffer,
                     DWORD outBufferSize, LPDWORD bytesReturned)
{
    if (inBuffer == nullptr || inBufferSize < kBlockSize || outBuffer == nullptr || outBufferSize < kBlockSize)
        return Refuse(ERROR_INVALID_PARAMETER);
    SCSI_PASS_THROUGH_DIRECT block;
    std::memcpy(&block, inBuffer, kBlockSize);
    if (block.Length != kBlockSize || block.CdbLength == 0 || block.CdbLength > kCdbCapacity)
        return Refuse(ERROR_INVALID_PARAMETER);

    bool dataIn = false;
    uint8_t* data = nullptr;
    if (block.DataTransferLength > 0) {
        if (block.DataIn != SCSI_IOCTL_DATA_IN && block.DataIn != SCSI_IOCTL_DATA_OUT)
            return Refuse(ERROR_INVALID_PARAMETER);
        dataIn = block.DataIn == SCSI_IOCTL_DATA_IN;
        auto found = dataBuffers.find(block.DataBuffer);
        if (found == dataBuffers.end())
            return Refuse(ERROR_INVALID_PARAMETER);
        data = static_cast<uint8_t*>(found->second);
    }

    uint8_t status = 0;
    size_t transferred = 0;
    if (!device.ScsiCommand(block.Cdb, block.CdbLength, dataIn, data, block.DataTransferLength, status, transferred))
        return FALSE;  // the device set the last error

    block.ScsiStatus = status;
    // As the platform does: the length comes back as the bytes really transferred, so a
    // caller sees an answer shorter than it asked for.
    block.DataTransferLength = static_cast<ULONG>(std::min<size_t>(transferred, block.DataTransferLength));
    std::memmove(outBuffer, &block, kBlockSize);
    // No sense data comes back: the sense area, where it lies inside the output buffer, reads as 0.
    if (block.SenseInfoLength > 0 && block.SenseInfoOffset >= kBlockSize && block.SenseInfoOffset <= outBufferSize &&
        block.SenseInfoLength <= outBufferSize - block.SenseInfoOffset)
        std::memset(static_cast<uint8_t*>(outBuffer) + block.SenseInfoOffset, 0, block.SenseInfoLength);
    if (bytesReturned != nullptr)
        *bytesReturned = static_cast<DWORD>(kBlockSize);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace

extern "C" {

uint32_t ScsiDataBuffer(void* data)
{
    if (data == nullptr)
        return 0;
    uint32_t token = nextToken++;
    if (token == 0)
        token = nextToken++;
    dataBuffers[token] = data;
    return token;
}

BOOL DeviceIoControl(HANDLE handle, DWORD ioControlCode, LPVOID inBuffer, DWORD inBufferSize, LPVOID outBuffer,
                     DWORD outBufferSize, LPDWORD bytesReturned, LPVOID)
{
    TokensUsedUp tokensUsedUp;
    if (bytesReturned != nullptr)
        *bytesReturned = 0;
    std::shared_ptr<platform::Device> device = platform::DeviceFromHandle(handle);
    if (!device)
        return FALSE;
    if (ioControlCode != IOCTL_SCSI_PASS_THROUGH_DIRECT)
        return Refuse(ERROR_INVALID_FUNCTION);
    return ScsiPassThrough(*device, inBuffer, inBufferSize, outBuffer, outBufferSize, bytesReturned);
}

}  // extern "C"
