/*
 * Provides the sound device object, the function that hands it out, and the table entry that lets
 * it be looked up by name. Creating a device acquires the shared AudioOutput and destroying it
 * releases that hold, so the two calls stay paired. A new device has no cooperative level, and
 * CreateSoundBuffer refuses to work until SetCooperativeLevel has succeeded. Bad arguments are
 * rejected before the results in DirectSoundFaults are looked at, and result pointers are cleared
 * early so that a failed call leaves null behind.
 */
#include "platform/dsound/DirectSoundDevice.h"

#include "platform/audio/AudioOutput.h"
#include "platform/dsound/DirectSoundBuffer.h"
#include "platform/dsound/DirectSoundFaults.h"
#include "platform/win32/WinBase.h"

DirectSoundDevice::DirectSoundDevice() {
    AudioOutput::Shared().Acquire();
}

DirectSoundDevice::~DirectSoundDevice() {
    AudioOutput::Shared().Release();
}

ULONG DirectSoundDevice::AddRef() {
    return ++mRefs;
}

ULONG DirectSoundDevice::Release() {
    // The new count is kept in a local because the member no longer exists once the object has
    // deleted itself.
    const ULONG left = --mRefs;
    if (left == 0) delete this;
    return left;
}

HRESULT DirectSoundDevice::SetCooperativeLevel(HWND window, DWORD level) {
    if (level != DSSCL_NORMAL && level != DSSCL_PRIORITY) return DSERR_INVALIDPARAM;
    const HRESULT fault = level == DSSCL_PRIORITY ? DirectSoundFaults::sPriorityLevel.load()
                                                  : DirectSoundFaults::sNormalLevel.load();
    // Returning before the stores leaves the earlier level and window in force after a failed
    // call.
    if (FAILED(fault)) return fault;
    // The window only names whose focus the sound follows; there is no focus to follow here.
    mWindow = window;
    mLevel = level;
    return DS_OK;
}

HRESULT DirectSoundDevice::CreateSoundBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer** buffer,
                                             IUnknown* outer) {
    if (!buffer) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (!description || outer) return DSERR_INVALIDPARAM;
    if (mLevel == 0) return DSERR_UNINITIALIZED;
    DirectSoundBuffer* made = nullptr;
    const HRESULT result = DirectSoundBuffer::Create(this, *description, &made);
    if (SUCCEEDED(result)) *buffer = made;
    return result;
}

HRESULT DirectSoundDevice::DuplicateSoundBuffer(IDirectSoundBuffer* original,
                                                IDirectSoundBuffer** duplicate) {
    if (!duplicate) return DSERR_INVALIDPARAM;
    *duplicate = nullptr;
    if (!original) return DSERR_INVALIDPARAM;
    const HRESULT fault = DirectSoundFaults::sDuplicate.load();
    if (FAILED(fault)) return fault;
    // The cast is unchecked, so the original must be a DirectSoundBuffer and not another
    // implementation of the interface.
    auto* source = static_cast<DirectSoundBuffer*>(original);
    DirectSoundBuffer* made = nullptr;
    const HRESULT result = source->Duplicate(&made);
    if (SUCCEEDED(result)) *duplicate = made;
    return result;
}

HRESULT DirectSoundCreate(const void* deviceGuid, IDirectSound** device, IUnknown* outer) {
    if (!device) return DSERR_INVALIDPARAM;
    *device = nullptr;
    if (outer) return DSERR_INVALIDPARAM;
    if (deviceGuid) return DSERR_NODRIVER; // only the default device exists
    const HRESULT fault = DirectSoundFaults::sCreate.load();
    if (FAILED(fault)) return fault;
    *device = new DirectSoundDevice();
    return DS_OK;
}

void RegisterDirectSoundModule() {
    static const BuiltinProc procs[] = {{"DirectSoundCreate", reinterpret_cast<FARPROC>(&DirectSoundCreate)}};
    // The comma expression turns the call into an initializer, which runs once however often this
    // function is called.
    static const bool registered = (RegisterBuiltinModule("dsound.dll", procs, 1), true);
    (void)registered;
}
