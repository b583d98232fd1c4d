// Thread-local storage slots over POSIX thread keys. A thread that ends with a value in a slot is
// reported, so the module can release what it keeps there, as a thread detach does on Windows.
#include <pthread.h>

#include <atomic>

#include "platform/thread_storage.h"

namespace {

constexpr DWORD kMaxSlots = 8;
pthread_key_t slotKeys[kMaxSlots];
bool slotInUse[kMaxSlots];
pthread_mutex_t slotMutex = PTHREAD_MUTEX_INITIALIZER;
std::atomic<void (*)(DWORD)> threadEndingHandler{nullptr};

void endingWith(DWORD slot, void* value) {
    // POSIX clears the value before it calls the destructor; put it back so that the detach finds it.
    pthread_setspecific(slotKeys[slot], value);
    if (auto handler = threadEndingHandler.load()) handler(slot);
    pthread_setspecific(slotKeys[slot], nullptr);
}

// A POSIX key's destructor learns only the value, so each slot has its own.
void (*const kSlotDestructors[kMaxSlots])(void*) = {
    [](void* v) { endingWith(0, v); }, [](void* v) { endingWith(1, v); }, [](void* v) { endingWith(2, v); },
    [](void* v) { endingWith(3, v); }, [](void* v) { endingWith(4, v); }, [](void* v) { endingWith(5, v); },
    [](void* v) { endingWith(6, v); }, [](void* v) { endingWith(7, v); },
};

bool validSlot(DWORD slot) { return slot < kMaxSlots && slotInUse[slot]; }

}  // namespace

DWORD TlsAlloc() {
    pthread_mutex_lock(&slotMutex);
    DWORD found = TLS_OUT_OF_INDEXES;
    for (DWORD slot = 0; slot < kMaxSlots; ++slot) {
        if (slotInUse[slot]) continue;
        if (pthread_key_create(&slotKeys[slot], kSlotDestructors[slot]) == 0) {
            slotInUse[slot] = true;
            found = slot;
        }
        break;
    }
    pthread_mutex_unlock(&slotMutex);
    return found;
}

BOOL TlsFree(DWORD slot) {
    pthread_mutex_lock(&slotMutex);
    const bool valid = validSlot(slot);
    if (valid) {
        pthread_key_delete(slotKeys[slot]);
        slotInUse[slot] = false;
    }
    pthread_mutex_unlock(&slotMutex);
    return valid ? 1 : 0;
}

LPVOID TlsGetValue(DWORD slot) { return slot < kMaxSlots ? pthread_getspecific(slotKeys[slot]) : nullptr; }

BOOL TlsSetValue(DWORD slot, LPVOID value) {
    if (slot >= kMaxSlots) return 0;
    return pthread_setspecific(slotKeys[slot], value) == 0 ? 1 : 0;
}

void platformOnThreadEnding(void (*handler)(DWORD slot)) { threadEndingHandler.store(handler); }
