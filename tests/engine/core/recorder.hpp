/*
 * Turns hook calls into "id.hook" strings in a log owned by the test, so that call order can be
 * compared as plain lists.
 */
#pragma once
// A behaviour that records every hook it receives, for lifecycle tests.

#include <string>
#include <vector>

#include "engine/core/engine.hpp"

namespace enginetest {

struct HookLog {
    std::vector<std::string> calls;
    void add(const std::string& who, const char* hook) { calls.push_back(who + "." + hook); }
};

class Recorder : public engine::BehaviourOf<Recorder> {
public:
    // The log is borrowed, not owned, and has to exist for as long as hooks can run.
    Recorder(HookLog* l, std::string who) : log(l), id(std::move(who)) {}
    HookLog* log;
    std::string id;
    bool recordFrames = false;  // also record update/lateUpdate/fixedUpdate

    void awake() override { log->add(id, "awake"); }
    void onEnable() override { log->add(id, "onEnable"); }
    void start() override { log->add(id, "start"); }
    void update() override {
        if (recordFrames) log->add(id, "update");
    }
    void lateUpdate() override {
        if (recordFrames) log->add(id, "lateUpdate");
    }
    void fixedUpdate() override {
        if (recordFrames) log->add(id, "fixedUpdate");
    }
    void onTriggerEnter(engine::Collider&) override { log->add(id, "onTriggerEnter"); }
    void onDisable() override { log->add(id, "onDisable"); }
    void onDestroy() override { log->add(id, "onDestroy"); }
};

// Passes the log and id through the constructor because awake may run inside addComponent, when a
// later assignment would come too late.
inline Recorder& addRecorder(engine::GameObject& obj, HookLog& log, std::string id) {
    return obj.addComponent<Recorder>(&log, std::move(id));
}

}  // namespace enginetest
