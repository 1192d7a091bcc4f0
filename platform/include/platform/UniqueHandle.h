// The one owner of every handle-like resource (kernel handles, device lists,
// preparsed data, semaphore holds, file descriptors): the resource is closed by
// its traits when the owner goes or is reset, moved but never copied.
//
//   struct Traits {
//       using Handle = ...;                 // what is owned
//       static Handle Invalid();            // the value an empty owner holds
//       static bool IsValid(Handle);        // whether a value needs closing
//       static void Close(Handle);          // gives it back
//   };
#pragma once

#include <unistd.h>

#include <utility>

namespace platform {

template <typename Traits> class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    bool valid() const { return Traits::IsValid(handle_); }
    explicit operator bool() const { return valid(); }
    Handle get() const { return handle_; }
    // Gives the handle up without closing it; the owner is empty afterwards.
    Handle release() { return std::exchange(handle_, Traits::Invalid()); }
    // Closes what is held (when it is valid) and holds `handle` instead.
    void reset(Handle handle = Traits::Invalid())
    {
        Handle old = std::exchange(handle_, handle);
        if (Traits::IsValid(old))
            Traits::Close(old);
    }

private:
    Handle handle_ = Traits::Invalid();
};

// A POSIX file descriptor (a socket, a pipe end), closed with close(2).
struct FileDescriptorTraits {
    using Handle = int;
    static int Invalid() { return -1; }
    static bool IsValid(int fd) { return fd >= 0; }
    static void Close(int fd) { ::close(fd); }
};

}  // namespace platform
