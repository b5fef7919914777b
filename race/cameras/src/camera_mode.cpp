/*
 * Advances camMode at once on a press but switches the camera objects only after a wait, so two
 * quick presses from mode 0 both end up applying mode 2.
 */
#include "race/cameras/camera_mode.hpp"

#include "engine/core/engine.hpp"

namespace {

void setActive(engine::GameObject* view, bool on) {
    // An unset view is skipped, so the others still switch.
    if (view) view->setActive(on);
}

}  // namespace

void CameraMode::camSwitch() {
    camMode = camMode == 3 ? 0 : camMode + 1;
    engine().startRoutine(*this, ModeChange());
}

engine::Routine CameraMode::ModeChange() {
    co_await engine::waitSeconds(0.01f);
    if (camMode == 2) {
        // The first-person view comes on only after the three others are off.
        setActive(normalCam, false);
        setActive(farCam, false);
        setActive(fartherCam, false);
        setActive(fpCam, true);
    } else if (camMode >= 0 && camMode <= 3) {
        setActive(normalCam, camMode == 0);
        setActive(farCam, camMode == 1);
        setActive(fpCam, false);
        setActive(fartherCam, camMode == 3);
    }
}
