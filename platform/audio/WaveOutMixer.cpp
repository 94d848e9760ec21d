/*
 * Answers the Windows mixer calls with one fixed line and one fixed control, whose value is the
 * wave-out volume of the shared AudioOutput. A caller opens a mixer, finds the line by its
 * component type, asks that line for its volume control, and then reads or writes the value with
 * the control's ID. The volume itself is not kept here: a read or write goes straight to
 * AudioOutput, so all open mixers see the same value. The only state is the set of open handles,
 * which decides whether a handle is accepted.
 */
#include "platform/audio/WaveOutMixer.h"

#include "platform/audio/AudioOutput.h"

#include <cstring>
#include <mutex>
#include <set>

namespace {

constexpr DWORD kWaveOutLine = 1;
constexpr DWORD kVolumeControl = 1;

// Has no fields: only the address of each allocation matters, as a distinct handle value.
struct MixerHandle {};

// Open handles, so a closed or made-up one is refused instead of being read.
std::mutex gHandlesMutex;
std::set<HMIXER> gHandles;

bool Valid(HMIXEROBJ mixer) {
    // The pointer is looked up but not dereferenced, so any value, null included, can be asked
    // about.
    std::lock_guard<std::mutex> lock(gHandlesMutex);
    return gHandles.count(mixer) != 0;
}

void CopyName(CHAR* dest, size_t size, const char* name) {
    // strncpy adds no terminator when the name fills the limit, hence the explicit 0. `size` must
    // be at least 1, or size - 1 wraps.
    std::strncpy(dest, name, size - 1);
    dest[size - 1] = 0;
}

// Reads or writes the one volume value.
MMRESULT VolumeDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, bool write) {
    if (!Valid(mixer)) return MMSYSERR_INVALHANDLE;
    if (!details || details->cbStruct < sizeof(MIXERCONTROLDETAILS) || !details->paDetails ||
        details->cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED))
        return MMSYSERR_INVALPARAM;
    if (details->dwControlID != kVolumeControl) return MIXERR_INVALCONTROL;
    if (details->cChannels != 1) return MMSYSERR_INVALPARAM; // the line is read as one channel
    auto* value = static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails);
    AudioOutput& output = AudioOutput::Shared();
    if (write) {
        // Too large a value is clamped, not refused: 70000 is set as 65535.
        output.SetWaveOutVolume(value->dwValue > 65535 ? 65535 : value->dwValue);
    } else {
        value->dwValue = output.GetWaveOutVolume();
    }
    return MMSYSERR_NOERROR;
}

} // namespace

MMRESULT mixerOpen(HMIXER* mixer, UINT deviceId, DWORD_PTR, DWORD_PTR, DWORD flags) {
    // Once this check has passed, the caller's handle is cleared, so a refused open leaves null
    // there and not an old value.
    if (!mixer) return MMSYSERR_INVALPARAM;
    *mixer = nullptr;
    if (flags != MIXER_OBJECTF_MIXER) return MMSYSERR_INVALFLAG;
    if (deviceId != 0) return MMSYSERR_BADDEVICEID;
    *mixer = reinterpret_cast<HMIXER>(new MixerHandle());
    std::lock_guard<std::mutex> lock(gHandlesMutex);
    gHandles.insert(*mixer);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer) {
    {
        std::lock_guard<std::mutex> lock(gHandlesMutex);
        // Erasing is also the test: of two closes of one handle just one finds it and goes on to
        // delete.
        if (gHandles.erase(mixer) == 0) return MMSYSERR_INVALHANDLE;
    }
    delete reinterpret_cast<MixerHandle*>(mixer);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags) {
    if (!Valid(mixer)) return MMSYSERR_INVALHANDLE;
    if (!line || line->cbStruct < sizeof(MIXERLINEA)) return MMSYSERR_INVALPARAM;
    if (flags != MIXER_GETLINEINFOF_COMPONENTTYPE) return MMSYSERR_INVALFLAG;
    if (line->dwComponentType != MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT) return MIXERR_INVALLINE;
    line->dwDestination = 0;
    line->dwSource = 0;
    line->dwLineID = kWaveOutLine;
    line->fdwLine = 1; // active
    line->cChannels = AudioOutput::kChannels;
    line->cConnections = 0;
    line->cControls = 1;
    CopyName(line->szShortName, sizeof line->szShortName, "Wave");
    CopyName(line->szName, sizeof line->szName, "Wave Out");
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags) {
    if (!Valid(mixer)) return MMSYSERR_INVALHANDLE;
    if (!controls || controls->cbStruct < sizeof(MIXERLINECONTROLSA) || !controls->pamxctrl ||
        controls->cbmxctrl < sizeof(MIXERCONTROLA) || controls->cControls < 1)
        return MMSYSERR_INVALPARAM;
    if (flags != MIXER_GETLINECONTROLSF_ONEBYTYPE) return MMSYSERR_INVALFLAG;
    if (controls->dwLineID != kWaveOutLine) return MIXERR_INVALLINE;
    if (controls->dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME) return MIXERR_INVALCONTROL;
    // Just the first entry is filled, even when cControls asks for more.
    MIXERCONTROLA* control = controls->pamxctrl;
    control->cbStruct = sizeof(MIXERCONTROLA);
    control->dwControlID = kVolumeControl;
    control->dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    control->fdwControl = 0;
    control->cMultipleItems = 0;
    CopyName(control->szShortName, sizeof control->szShortName, "Volume");
    CopyName(control->szName, sizeof control->szName, "Wave Out Volume");
    control->dwMinimum = 0;
    control->dwMaximum = 65535;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags) {
    // The get and set flags have the same value, 0, so the direction comes from the function
    // called, not from the flag.
    if (flags != MIXER_GETCONTROLDETAILSF_VALUE) return MMSYSERR_INVALFLAG;
    return VolumeDetails(mixer, details, false);
}

MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags) {
    if (flags != MIXER_SETCONTROLDETAILSF_VALUE) return MMSYSERR_INVALFLAG;
    return VolumeDetails(mixer, details, true);
}
