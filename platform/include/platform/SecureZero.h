// Wiping secrets (verification codes, download keys, PINs, exported keys) from
// the memory that held them, in a way the compiler may not drop as a dead store.
#pragma once

#include <cstddef>
#include <string.h>  // explicit_bzero
#include <type_traits>

namespace platform {

// Sets size bytes at data to zero; kept even when the bytes are never read again.
inline void SecureZero(void* data, size_t size)
{
    if (data != nullptr && size > 0)
        ::explicit_bzero(data, size);
}

// Zeroes one buffer when it goes, on every way out of the scope that holds it.
class WipedOnExit {
public:
    WipedOnExit(void* data, size_t size) : data_(data), size_(size) {}
    // A buffer whose bytes are all its content: an array or a plain record, never a pointer.
    template <typename Buffer> explicit WipedOnExit(Buffer& buffer) : data_(&buffer), size_(sizeof buffer)
    {
        static_assert(std::is_trivially_copyable_v<Buffer> && !std::is_pointer_v<Buffer>);
    }
    ~WipedOnExit() { SecureZero(data_, size_); }
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;

private:
    void* data_;
    size_t size_;
};

}  // namespace platform
