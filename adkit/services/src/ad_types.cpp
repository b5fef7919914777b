#include "adkit/services/ad_types.hpp"

namespace VorsaSdkScript {

const std::string AdTagLayerClass::Layer = "m_VorsaAdLayer";
const std::string AdTagLayerClass::Tag = "m_VorsaAdTag";

}  // namespace VorsaSdkScript
