#include "adkit/display/html_adm.hpp"

#include <fmt/format.h>
#include <gumbo.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace VorsaSdkScript::Display {

namespace {

// Lenient (every error is recovered from, as a browser does), and without the record of each
// error, which holds a copy of the stack of open elements: nested markup raises an error per
// level, and that record grew with the square of the depth.
GumboOptions parseOptions() {
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    options.stop_on_first_error = false;
    return options;
}

const GumboOptions kParseOptions = parseOptions();

struct GumboOutputDeleter {
    void operator()(GumboOutput* output) const { gumbo_destroy_output(&kParseOptions, output); }
};

// Every img element under `root`, parents before children and siblings in order. Iterative, so
// deeply nested markup from outside can't exhaust the stack.
std::vector<const GumboNode*> imgElements(const GumboNode* root) {
    std::vector<const GumboNode*> found;
    std::vector<const GumboNode*> pending{root};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        const GumboVector* children = nullptr;
        if (node->type == GUMBO_NODE_DOCUMENT) {
            children = &node->v.document.children;
        } else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
            if (node->v.element.tag == GUMBO_TAG_IMG) found.push_back(node);
            children = &node->v.element.children;
        } else {
            // Text and comment nodes have no children, and reading the element member of their
            // union would be invalid.
            continue;
        }
        // Pushed last to first because the stack pops from the end: for children A, B, C, A comes
        // off first and its whole subtree is finished before B.
        for (unsigned i = children->length; i > 0; --i) {
            pending.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
        }
    }
    return found;
}

// The attribute's text as written: gumbo's original_value keeps the quotes around it, if any.
std::string asWritten(const GumboAttribute& attribute) {
    std::string_view text(attribute.original_value.data, attribute.original_value.length);
    // The length check keeps a lone quote from making size() - 2 wrap round. An empty src=""
    // passes and yields an empty address, which is appended like any other.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
        text = text.substr(1, text.size() - 2);
    }
    return std::string(text);
}

}  // namespace

void HtmlAdm::ParseAdmSrc(const std::string& htmlTag) {
    if (htmlTag.size() > kMaxMarkupBytes) {
        throw std::runtime_error(fmt::format("ad markup: over {} bytes", kMaxMarkupBytes));
    }
    if (static_cast<std::size_t>(std::ranges::count(htmlTag, '<')) > kMaxMarkupTags) {
        throw std::runtime_error(fmt::format("ad markup: over {} tags", kMaxMarkupTags));
    }
    const std::unique_ptr<GumboOutput, GumboOutputDeleter> document(
        gumbo_parse_with_options(&kParseOptions, htmlTag.data(), htmlTag.size()));
    if (!document) throw std::runtime_error("ad markup: the HTML parser gave no document");
    const std::vector<const GumboNode*> images = imgElements(document->document);
    if (images.empty()) throw std::runtime_error("ad markup: no img element");
    for (const GumboNode* image : images) {
        const GumboAttribute* src = gumbo_get_attribute(&image->v.element.attributes, "src");
        if (!src) throw std::runtime_error("ad markup: an img element without src");
        std::string address = asWritten(*src);
        std::erase(address, '\\');
        std::erase(address, '"');
        srcList.push_back(std::move(address));
    }
}

}  // namespace VorsaSdkScript::Display
