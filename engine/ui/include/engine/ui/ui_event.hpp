#pragma once
// Listeners that a user-interface control calls, such as a button's click: the scene adds the
// public operations of its components here.

#include <functional>
#include <utility>
#include <vector>

namespace engine::ui {

template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;
    void addListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    void removeAllListeners() { listeners_.clear(); }
    // Calls the listeners in the order they were added. A listener added meanwhile is called next time.
    void invoke(Args... args) const {
        const size_t count = listeners_.size();
        for (size_t i = 0; i < count && i < listeners_.size(); ++i) listeners_[i](args...);
    }

private:
    std::vector<Listener> listeners_;
};

}  // namespace engine::ui
