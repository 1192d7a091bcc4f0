// The thread's last error, the bytes of its last feature-report read, and the
// one mapping from errno to the platform's codes.
#include <platform/device.h>
#include <platform/kernel.h>

#include <cerrno>

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
thread_local size_t featureReportBytesReceived = 0;
}  // namespace

extern "C" {

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD code) { lastError = code; }

}  // extern "C"

namespace platform {

size_t FeatureReportBytesReceived() { return featureReportBytesReceived; }

void detail::RecordFeatureReportBytesReceived(size_t count) { featureReportBytesReceived = count; }

DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ETIMEDOUT: return ERROR_SEM_TIMEOUT;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENODEV:
    case ENXIO:
    case ESHUTDOWN:
    case ECONNRESET:
    case ECONNREFUSED:
    case ENOTCONN: return ERROR_DEVICE_NOT_CONNECTED;
    case EWOULDBLOCK:  // a lock another holder keeps (EAGAIN is the same value)
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case EIO: return ERROR_IO_DEVICE;
    case EINVAL:
    case ERANGE:
    case EFAULT: return ERROR_INVALID_PARAMETER;
    case ENOTTY:
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENAMETOOLONG:
    case ELOOP: return ERROR_INVALID_NAME;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    default: return ERROR_GEN_FAILURE;
    }
}

}  // namespace platform
