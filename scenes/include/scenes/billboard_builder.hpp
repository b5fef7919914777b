#pragma once
// Billboards beside the road: a stand (two posts and a backing board) carrying an ad slot of one
// of the kit's display sizes, built as the kit's authoring step builds one.

#include "adkit/services/ad_types.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/math.hpp"

namespace scenes {

// The ad's world size (metres): the size's proportions, as large as fits in 12 x 6 metres; a
// banner that would be thinner than 2.5 metres 2.5 metres high, up to 20 metres wide.
engine::Vector2 billboardSize(VorsaSdkScript::ImageRatio size);

// Builds a stand named "Stand <n>" (n: its index among `parent`'s children) on the ground at
// `foot`, turned so that its ad faces `facing` (a level direction, towards the drivers; the slot's
// -z side). Its child "Billboard <w>x<h>" is the ad slot: the quad, its badges and caption of
// AdSlotSizeDriver, standing 2.5 metres above the ground with its bottom-left corner at its origin,
// and a copy of the shared material of its own, so one slot's creative shows on it alone.
// `bidfloor` is the slot's minimum bid in US dollars. Returns the ad slot's object.
engine::GameObject& placeBillboard(engine::Engine& e, engine::GameObject& parent, VorsaSdkScript::ImageRatio size,
                                   engine::Vector3 foot, engine::Vector3 facing, float bidfloor);

}  // namespace scenes
