/*
 * Holds one process-wide Settings, copied in and out under a mutex so no reader sees a
 * half-written change.
 */
#include "engine/http/settings.hpp"

#include <mutex>

namespace engine::http {

namespace {

std::mutex settingsMutex;
Settings sharedSettings;

}  // namespace

Settings defaultSettings() {
    const std::lock_guard lock(settingsMutex);
    return sharedSettings;
}

void setDefaultSettings(const Settings& settings) {
    const std::lock_guard lock(settingsMutex);
    sharedSettings = settings;
}

}  // namespace engine::http
