// The one table behind every HANDLE and HMODULE the kernel hands out.
#pragma once

#include <platform/kernel.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform::detail {

enum class ObjectKind : unsigned { File = 1, Device = 2, Semaphore = 4, Module = 8 };

constexpr unsigned KindMask(ObjectKind kind) { return static_cast<unsigned>(kind); }
inline constexpr unsigned kClosableKinds =
    KindMask(ObjectKind::File) | KindMask(ObjectKind::Device) | KindMask(ObjectKind::Semaphore);

// What a handle names; each kind owns its system resource and releases it when destroyed.
class KernelObject {
public:
    explicit KernelObject(ObjectKind kind) : kind_(kind) {}
    virtual ~KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;

    ObjectKind Kind() const { return kind_; }

private:
    ObjectKind kind_;
};

// Handles are opaque values, never null, never INVALID_HANDLE_VALUE and never reused.
// Lookups hand out shared ownership, so a handle closed on one thread while another
// thread still works with its object releases the object only when that work ends.
class HandleTable {
public:
    static HandleTable& Instance();

    HANDLE Insert(std::shared_ptr<KernelObject> object);
    // The object behind handle when its kind is among kinds; else null and ERROR_INVALID_HANDLE.
    std::shared_ptr<KernelObject> Find(HANDLE handle, unsigned kinds) const;
    // Removes the handle (when its kind is among kinds) and gives its object back to be released.
    std::shared_ptr<KernelObject> Remove(HANDLE handle, unsigned kinds);

    template <class Object> std::shared_ptr<Object> FindAs(HANDLE handle, ObjectKind kind) const
    {
        return std::static_pointer_cast<Object>(Find(handle, KindMask(kind)));
    }

private:
    HandleTable() = default;

    mutable std::mutex mutex_;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects_;
    uintptr_t next_ = 1;
};

}  // namespace platform::detail
