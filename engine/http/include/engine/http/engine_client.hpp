#pragma once
// The engine's frame-driven HTTP client: one per engine, made on first use and polled by that
// engine once per frame. Requests still in flight when the engine goes end as transport failures.

#include "engine/core/engine.hpp"
#include "engine/http/frame_client.hpp"

namespace engine::http {

FrameClient& frameClient(Engine& engine);

}  // namespace engine::http
