/*
 * Defines the eleven entry-point globals, checks whether all are bound, clears them, and tracks
 * which module handles hold the table now in force. NoteBinding takes a snapshot of the current
 * addresses. When no one holds the table, or the snapshot differs from the recorded one, it starts
 * a new holder set. NoteBindingGone drops one holder and clears every entry point once none
 * remain.
 */
#include "EntryPoints.h"

#include <array>
#include <set>

namespace keyclient {

#define KEYCLIENT_DEFINE_ENTRY_POINT(name) PFN_##name name = nullptr;
KEYCLIENT_ENTRY_POINTS(KEYCLIENT_DEFINE_ENTRY_POINT)
#undef KEYCLIENT_DEFINE_ENTRY_POINT

namespace {

using Table = std::array<FARPROC, kEntryPointCount>;

Table Snapshot()
{
#define KEYCLIENT_ENTRY_POINT_ADDRESS(name) reinterpret_cast<FARPROC>(name),
    return {KEYCLIENT_ENTRY_POINTS(KEYCLIENT_ENTRY_POINT_ADDRESS)};
#undef KEYCLIENT_ENTRY_POINT_ADDRESS
}

struct Binding {
    Table table{};
    // A multiset, because one module handle may be noted more than once and each note needs its
    // own matching NoteBindingGone.
    std::multiset<HMODULE> holders;
};

Binding& CurrentBinding()
{
    static Binding binding;
    return binding;
}

}  // namespace

bool EntryPointsBound()
{
#define KEYCLIENT_ENTRY_POINT_BOUND(name) &&name != nullptr
    return true KEYCLIENT_ENTRY_POINTS(KEYCLIENT_ENTRY_POINT_BOUND);
#undef KEYCLIENT_ENTRY_POINT_BOUND
}

void ForgetEntryPoints()
{
#define KEYCLIENT_FORGET_ENTRY_POINT(name) name = nullptr;
    KEYCLIENT_ENTRY_POINTS(KEYCLIENT_FORGET_ENTRY_POINT)
#undef KEYCLIENT_FORGET_ENTRY_POINT
}

void NoteBinding(HMODULE holder)
{
    Binding& binding = CurrentBinding();
    const Table table = Snapshot();
    // A binding with different addresses replaces the table and drops the earlier holders, so
    // their going no longer clears it.
    if (binding.holders.empty() || binding.table != table) {
        binding.table = table;
        binding.holders.clear();
    }
    binding.holders.insert(holder);
}

void NoteBindingGone(HMODULE holder)
{
    Binding& binding = CurrentBinding();
    const auto found = binding.holders.find(holder);
    if (found == binding.holders.end())
        return;
    binding.holders.erase(found);
    if (binding.holders.empty()) {
        ForgetEntryPoints();
        binding.table = Table{};
    }
}

}  // namespace keyclient
