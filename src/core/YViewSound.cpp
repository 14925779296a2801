// The browser's sound set-up: making, switching and restarting the sound
// device, sound files opened as worlds, and the frame's sound steps.
#include <cmath>

#include "base/Reporter.h"
#include "core/YViewHost.h"
#include "core/Ymodel.h"
#include "media/YDSSoundDevice.h"
#include "media/YRSXSoundDevice.h"
#include "platform/Settings.h"

// The deleter that soundDevice calls when it is reset or destroyed; it deletes the device through
// a YSoundDevice pointer.
void YSoundDeviceDeleter::operator()(YSoundDevice* device) const { delete device; }

namespace {

// The camera as listener: eye, unit direction to the target, up.
void ListenerOf(const YCamera& camera, float position[3], float front[3], float up[3]) {
    Point3 d = camera.target - camera.eye;
    float length = d.Length();
    // When eye and target coincide, the direction stays the zero vector instead of being divided
    // by zero.
    if (length > 0) d = d * (1 / length);
    // Copies the three vectors into the caller's arrays in one loop: eye to position, direction to
    // front, up to up.
    const Point3* from[3] = {&camera.eye, &d, &camera.up};
    float* to[3] = {position, front, up};
    for (int i = 0; i < 3; ++i) {
        to[i][0] = from[i]->x;
        to[i][1] = from[i]->y;
        to[i][2] = from[i]->z;
    }
}

}  // namespace

bool YView::InitSound() {
    // Once a set-up has failed, soundAvailable is 0 and every later call returns false here.
    if (!soundAvailable) return false;
    // The old device is released before either new one is made.
    soundDevice.reset();
    playSoundUsed = 0;
    // Used as the listener when there is no display camera: at (0,0,2), looking down -z, with +y
    // up.
    float position[3] = {0, 0, 2}, front[3] = {0, 0, -1}, up[3] = {0, 1, 0};
    if (displayCamera) ListenerOf(*displayCamera, position, front, up);
    std::string moduleError;  // the mixer's module could not be loaded
    // soundDevice owns the device at once, so a device whose Initialize fails is destroyed by the
    // reset. The listener and voice limit are set only after Initialize succeeds.
    auto setUp = [&](YSoundDevice* device) {
        soundDevice.reset(device);
        device->SetQuality(soundQuality);
        if (!device->Initialize(hwnd)) {
            // Only the mixer device gives a reason for failing. It is kept for the warning issued
            // after both devices have failed.
            if (auto* mixer = dynamic_cast<YDSSoundDevice*>(device)) moduleError = mixer->openError;
            soundDevice.reset();
            return false;
        }
        device->SetListener(position, front, up, SoundNowMs());
        device->SetMaxVoices(maxVoices);
        return true;
    };
    // RSX is tried first when the setting asks for it; if it fails, the mixer device is tried.
    if (useRsx && setUp(new YRSXSoundDevice)) {
        rsxInUse = 1;
        return true;
    }
    rsxInUse = 0;
    if (setUp(new YDSSoundDevice)) return true;
    soundAvailable = 0;
    Reporter* reporter = GetReporter();
    if (reporter && !moduleError.empty()) reporter->Warning(moduleError.c_str());
    if (reporter && reporter->verbose) reporter->Error("Initialization of Sound device failed");
    return false;
}

// Makes the device on first use, but only while sound is enabled. Returns nullptr when sound is
// disabled or InitSound fails.
YSoundDevice* YView::GetSoundDevice() {
    if (!soundDevice) {
        if (!soundEnabled) return nullptr;
        InitSound();
    }
    return soundDevice.get();
}

bool YView::EnableSound(bool on) {
    // Switching off resets and releases the device first. Switching on makes no device here;
    // GetSoundDevice makes it later. The return value equals the argument.
    if (!on) RestartSound();
    soundEnabled = on ? 1 : 0;
    if (on) {
        soundMode = 2;
        Invalidate();
    } else {
        soundMode = 0;
    }
    return on;
}

void YView::RestartSound() {
    if (!soundDevice) return;
    soundDevice->Reset();
    soundDevice.reset();
}

bool YView::PlaySoundFile(const char* path) {
    // The file becomes the device's background sound. Without a device, playSoundUsed records the
    // request, and InitSound clears it.
    if (YSoundDevice* device = GetSoundDevice()) return device->SetBackgroundSound(path);
    // No system player stands in for the device.
    playSoundUsed = 1;
    return false;
}

void YView::UpdateSoundDevice() {
    if (soundDevice) soundDevice->Update();
}

// The listener follows the given camera, stamped with the frame's start time; the voices are then
// updated for the new listener.
void YView::MoveSoundListener(const YCamera& camera, uint32_t frameStartMs) {
    if (!soundDevice) return;
    float position[3], front[3], up[3];
    ListenerOf(camera, position, front, up);
    soundDevice->SetListener(position, front, up, frameStartMs);
    soundDevice->UpdateVoices();
}

void YView::ReadSoundSettings(const Settings& settings) {
    // A missing key reads as -1 and leaves the current value alone. A nonzero enable, useRsx or
    // doppler becomes 1. Nothing here changes a device that already exists.
    const int enable = settings.GetInt("Sound", "enableSound", -1);
    if (enable != -1) soundEnabled = enable ? 1 : 0;
    const int voices = settings.GetInt("Sound", "numSounds", -1);
    if (voices != -1) maxVoices = voices;
    const int rsx = settings.GetInt("Sound", "useRsx", -1);
    if (rsx != -1) useRsx = rsx ? 1 : 0;
    const int quality = settings.GetInt("Sound", "quality", -1);
    if (quality != -1) soundQuality = quality;
    const int dopplerEffect = settings.GetInt("Sound", "doppler", -1);
    if (dopplerEffect != -1) doppler = dopplerEffect ? 1 : 0;
}
