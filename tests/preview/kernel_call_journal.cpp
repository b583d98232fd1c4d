// The journal's hooks: open, read, seek and close, each recorded and then passed to the kernel's own.
#include "tests/preview/kernel_call_journal.h"

#include <cstdio>

#include "toolkit/kernel/kernel_toolkit.h"

namespace {

// The four hooks are those found when the journal began; each journal hook passes its call on to
// them.
struct JournalState {
    Journal entries;
    int32_t handle = -1;
    int32_t allocationsAtStart = 0;
    KernelOpenHook open = nullptr;
    KernelReadHook read = nullptr;
    KernelSeekHook seek = nullptr;
    KernelCloseHook close = nullptr;
};

// A single state for the thread, so journals on it must not overlap: a second would clear the
// entries and save the journal's own hooks as the ones to call, which would then call themselves.
thread_local JournalState state;

std::string handleText(int32_t handle) { return handle == state.handle ? "H" : std::to_string(handle); }

// The prefix counts from the journal's start: 12 allocations now and 10 then give "a2".
void note(const std::string& entry) {
    state.entries.push_back("a" + std::to_string(KernelTestAllocationCount() - state.allocationsAtStart) + " " + entry);
}

std::string hex(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", unsigned(value));
    return text;
}

int32_t FLT_CALL journalOpen(const char* name, int32_t openFlags, int32_t permission) {
    const int32_t handle = state.open(name, openFlags, permission);
    // A failed open leaves the earlier handle as "H". The entry is written after the call because
    // only then is the outcome known.
    if (handle >= 0) state.handle = handle;
    note("open " + hex(openFlags) + " " + hex(permission) + (handle < 0 ? " failed" : ""));
    return handle;
}

int32_t FLT_CALL journalRead(int32_t handle, void* buffer, uint32_t count) {
    // The kernel's own seek tells the position without moving it.
    const int32_t position = state.seek(handle, 0, kSeekFromCurrent);
    // Written before the read, so the position is where the read starts. The saved seek was called
    // directly, so asking for it adds no seek entry.
    note("read " + handleText(handle) + " " + std::to_string(count) + " at " + std::to_string(position));
    return state.read(handle, buffer, count);
}

int32_t FLT_CALL journalSeek(int32_t handle, int32_t offset, int32_t origin) {
    note("seek " + handleText(handle) + " " + std::to_string(offset) + " " + std::to_string(origin));
    return state.seek(handle, offset, origin);
}

int32_t FLT_CALL journalClose(int32_t handle) {
    // The handle is not forgotten here, so later calls on the closed handle still appear as "H".
    note("close " + handleText(handle));
    return state.close(handle);
}

// Each pointer goes in with the hook to install and comes back with the one it replaced.
void swapJournalHooks(void** open, void** read, void** seek, void** close) {
    KernelSwapIoHooks(open, read, nullptr, seek, close);
}

}  // namespace

KernelCallJournal::KernelCallJournal(int32_t handle) {
    state.entries.clear();
    state.handle = handle;
    state.allocationsAtStart = KernelTestAllocationCount();
    void* open = reinterpret_cast<void*>(&journalOpen);
    void* read = reinterpret_cast<void*>(&journalRead);
    void* seek = reinterpret_cast<void*>(&journalSeek);
    void* close = reinterpret_cast<void*>(&journalClose);
    // The entries, handle and allocation count are ready before the swap. No file call may come on
    // this thread until the saved hooks are stored below, as the journal hooks call through them.
    swapJournalHooks(&open, &read, &seek, &close);
    state.open = reinterpret_cast<KernelOpenHook>(open);
    state.read = reinterpret_cast<KernelReadHook>(read);
    state.seek = reinterpret_cast<KernelSeekHook>(seek);
    state.close = reinterpret_cast<KernelCloseHook>(close);
}

// Must run on the thread that made the journal, since the hooks to put back are in that thread's
// state.
KernelCallJournal::~KernelCallJournal() {
    void* open = reinterpret_cast<void*>(state.open);
    void* read = reinterpret_cast<void*>(state.read);
    void* seek = reinterpret_cast<void*>(state.seek);
    void* close = reinterpret_cast<void*>(state.close);
    swapJournalHooks(&open, &read, &seek, &close);
}

// A reference to the live list: it grows with later calls, and the next journal on this thread
// empties it.
const Journal& KernelCallJournal::entries() const { return state.entries; }

void noteInJournal(const std::string& entry) { note(entry); }
