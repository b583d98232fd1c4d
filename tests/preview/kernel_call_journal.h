// A record, in call order, of the kernel file calls made on the calling thread while a journal is
// kept: the test's own hooks sit under whatever the module exchanges, so the window hooks' real seeks
// show as well. Each entry carries the number of kernel allocations made since the journal began.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Journal = std::vector<std::string>;

class KernelCallJournal {
public:
    // handle: the file whose handle the entries name "H"; an open that the journal sees becomes it too.
    explicit KernelCallJournal(int32_t handle = -1);
    ~KernelCallJournal();
    KernelCallJournal(const KernelCallJournal&) = delete;
    KernelCallJournal& operator=(const KernelCallJournal&) = delete;

    const Journal& entries() const;
};

// Adds an entry of the test's own (a companion's call, say) to the calling thread's journal.
void noteInJournal(const std::string& entry);
