/*
 * Draws GUI boxes and scroll views through Dear ImGui windows. A pass runs from beginPass() to
 * endPass(), inside an ImGui frame, and between them a stack of origins turns the caller's
 * coordinates into screen positions. beginScrollView() pushes an origin that includes the scroll
 * offset and endScrollView() pops it, so box() needs only the top one. An empty stack means that
 * no pass is open, and drawing calls then do nothing.
 */
#include "imgui_gui.hpp"

#include <cmath>
#include <cstdio>

#include "text_drawing.hpp"

namespace engine::platform {

namespace {

// Without inputs the host lets the pointer through, and it isn't brought to the front over the
// scroll windows.
constexpr ImGuiWindowFlags kHostFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                        ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing |
                                        ImGuiWindowFlags_NoNav;

}  // namespace

void ImGuiBackend::beginPass(int width, int height) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::Begin("##gui-host", nullptr, kHostFlags);
    // Begin() has taken the padding and border by now, so they are restored before anything else
    // is drawn.
    ImGui::PopStyleVar(2);
    origins_.assign(1, ImVec2(0, 0));
    viewIndex_ = 0;
}

void ImGuiBackend::endPass() {
    while (origins_.size() > 1) endScrollView();
    ImGui::End();
    origins_.clear();
}

void ImGuiBackend::box(const Rect& position, std::string_view text, const gui::GUIStyle& style) {
    if (origins_.empty()) return;
    ImDrawList& list = *ImGui::GetWindowDrawList();
    const ImVec2 o = origins_.back();
    const ImVec2 p0(o.x + position.x, o.y + position.y);
    const ImVec2 p1(p0.x + position.width, p0.y + position.height);
    // The clip is intersected with the current one, so a box partly scrolled out of view stays
    // inside its scroll window.
    list.PushClipRect(p0, p1, true);
    if (const GLuint texture = cache_.texture(style.normalBackground))
        list.AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)), p0, p1, ImVec2(0, 1),
                      ImVec2(1, 0));
    if (!text.empty()) {
        layout_.layout(*atlas_.fonts, text, style.layoutSettings(position.width));
        const auto& pad = style.padding;
        const float innerWidth = position.width - static_cast<float>(pad.left + pad.right);
        const float innerHeight = position.height - static_cast<float>(pad.top + pad.bottom);
        // The height left over is shared out by alignment. For a box 40 high with padding 4 above
        // and 6 below and text 20 high, 10 are free; a share of 0.5 puts the text 4 + 5 = 9 below
        // the top.
        const float free = innerHeight - layout_.height();
        const ImVec2 origin(p0.x + static_cast<float>(pad.left),
                            p0.y + static_cast<float>(pad.top) + free * verticalShare(style.alignment));
        drawText(list, atlas_, text, layout_, origin, 1.0f, innerWidth, style.alignment);
    }
    list.PopClipRect();
}

Vector2 ImGuiBackend::beginScrollView(const Rect& position, Vector2 scrollPosition, const Rect& viewRect,
                                      bool alwaysShowHorizontal, bool alwaysShowVertical) {
    if (origins_.empty()) return scrollPosition;
    const auto index = static_cast<size_t>(viewIndex_++);
    // NaN equals nothing, so a view seen for the first time takes the caller's scroll position.
    if (lastScroll_.size() <= index) lastScroll_.resize(index + 1, Vector2{NAN, NAN});

    const ImVec2 o = origins_.back();
    ImGui::SetNextWindowPos(ImVec2(o.x + position.x, o.y + position.y));
    ImGui::SetNextWindowSize(ImVec2(position.width, position.height));
    ImGui::SetNextWindowContentSize(ImVec2(std::max(0.0f, viewRect.width), std::max(0.0f, viewRect.height)));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoBackground;
    if (alwaysShowVertical) flags |= ImGuiWindowFlags_AlwaysVerticalScrollbar;
    if (alwaysShowHorizontal)
        flags |= ImGuiWindowFlags_AlwaysHorizontalScrollbar | ImGuiWindowFlags_HorizontalScrollbar;
    char name[32];
    // ImGui keeps the scroll state under this name. It is built from the call order, so views
    // should be opened in the same order each frame.
    std::snprintf(name, sizeof name, "##gui-scroll-%zu", index);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::Begin(name, nullptr, flags);
    ImGui::PopStyleVar(2);

    Vector2 result{ImGui::GetScrollX(), ImGui::GetScrollY()};
    // The caller moved the view itself: follow it (ImGui applies it from the next frame on).
    if (!(scrollPosition == lastScroll_[index])) {
        ImGui::SetScrollX(scrollPosition.x);
        ImGui::SetScrollY(scrollPosition.y);
        result = scrollPosition;
    }
    // A caller that hands this value back next frame leaves ImGui in control: after 40 is returned
    // and passed in again, a wheel move to 70 is returned as 70.
    lastScroll_[index] = result;
    // The cursor already includes the scroll offset. With the window at y 100, scrolled by 30, and
    // viewRect.y at 10, the origin is 60, so a box at y 10 lands at 70.
    const ImVec2 content = ImGui::GetCursorScreenPos();
    origins_.push_back(ImVec2(content.x - viewRect.x, content.y - viewRect.y));
    return result;
}

void ImGuiBackend::endScrollView() {
    // The bottom entry belongs to the host window, which only endPass() closes, so a surplus call
    // is ignored.
    if (origins_.size() <= 1) return;
    origins_.pop_back();
    ImGui::End();
}

}  // namespace engine::platform
