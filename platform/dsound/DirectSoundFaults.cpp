/*
 * Defines the shared fault results, which start at 0 so that calls proceed normally, and the reset
 * that puts them back.
 */
#include "platform/dsound/DirectSoundFaults.h"

std::atomic<HRESULT> DirectSoundFaults::sCreate{0};
std::atomic<HRESULT> DirectSoundFaults::sPriorityLevel{0};
std::atomic<HRESULT> DirectSoundFaults::sNormalLevel{0};
std::atomic<HRESULT> DirectSoundFaults::sCreatePrimary{0};
std::atomic<HRESULT> DirectSoundFaults::sCreateSecondary{0};
std::atomic<HRESULT> DirectSoundFaults::sDuplicate{0};
std::atomic<HRESULT> DirectSoundFaults::sLock{0};
std::atomic<HRESULT> DirectSoundFaults::sUnlock{0};

void DirectSoundFaults::Reset() {
    // The loop goes through pointers because atomics cannot be copied; a newly added fault must be
    // listed here too.
    for (auto* fault : {&sCreate, &sPriorityLevel, &sNormalLevel, &sCreatePrimary, &sCreateSecondary,
                        &sDuplicate, &sLock, &sUnlock})
        fault->store(0);
}
