/*
 * Transfers one volume value by walking the Windows mixer API from device to line to control. The
 * read and the write share one routine that opens the mixer, uses it and closes it within the
 * call, so no handle or control id is kept in between. Each call therefore looks the control up
 * anew.
 */
#include "sound/WaveOutVolume.h"

#include "platform/audio/WaveOutMixer.h"

namespace {

// Opens mixer 0 and finds the volume control of its wave-out line; the mixer is closed again
// by the caller.
bool FindVolumeControl(HMIXER* mixer, DWORD* controlId) {
    if (mixerOpen(mixer, 0, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) return false;
    MIXERLINEA line{};
    line.cbStruct = sizeof(line);
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    MIXERCONTROLA control{};
    control.cbStruct = sizeof(control);
    MIXERLINECONTROLSA controls{};
    controls.cbStruct = sizeof(controls);
    controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    // One control is asked for by its type, so the array the mixer fills is the single struct
    // above, and cbmxctrl has to give that struct's size.
    controls.cControls = 1;
    controls.cbmxctrl = sizeof(control);
    controls.pamxctrl = &control;
    if (mixerGetLineInfoA(*mixer, &line, MIXER_GETLINEINFOF_COMPONENTTYPE) == MMSYSERR_NOERROR) {
        controls.dwLineID = line.dwLineID;
        if (mixerGetLineControlsA(*mixer, &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE) == MMSYSERR_NOERROR) {
            *controlId = control.dwControlID;
            return true;
        }
    }
    // The mixer is already open when a lookup fails, and the caller closes it only after success.
    mixerClose(*mixer);
    return false;
}

bool Transfer(DWORD* value, bool write) {
    HMIXER mixer = nullptr;
    DWORD controlId = 0;
    if (!FindVolumeControl(&mixer, &controlId)) return false;
    // A read starts from 0 and leaves *value unread, so the caller need not set it.
    MIXERCONTROLDETAILS_UNSIGNED detail{write ? *value : 0};
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof(details);
    details.dwControlID = controlId;
    details.cChannels = 1;
    details.cbDetails = sizeof(detail);
    details.paDetails = &detail;
    const MMRESULT result = write ? mixerSetControlDetails(mixer, &details, MIXER_SETCONTROLDETAILSF_VALUE)
                                  : mixerGetControlDetailsA(mixer, &details, MIXER_GETCONTROLDETAILSF_VALUE);
    mixerClose(mixer);
    if (result != MMSYSERR_NOERROR) return false;
    // Reached only after success: a failed read leaves the caller's value as it was.
    if (!write) *value = detail.dwValue;
    return true;
}

} // namespace

bool ReadWaveOutVolume(DWORD* value) {
    return Transfer(value, false);
}

bool WriteWaveOutVolume(DWORD value) {
    return Transfer(&value, true);
}
