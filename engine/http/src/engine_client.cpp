#include "engine/http/engine_client.hpp"

namespace engine::http {

namespace {
// Owns the client and keeps it registered with its engine's frame for as long as it lives.
struct EngineHttp {
    explicit EngineHttp(Engine& e) : engine(e) { engine.addFrameService(client); }
    ~EngineHttp() { engine.removeFrameService(client); }
    Engine& engine;
    FrameClient client;
};
}  // namespace

FrameClient& frameClient(Engine& engine) { return engine.extension<EngineHttp>().client; }

}  // namespace engine::http
