// SPDX-License-Identifier: MIT
#pragma once
// The window's drawing as data: every drawing pass rebuilds this list of items from the
// window's state, and the canvas widget paints exactly these items, in order (later items
// lie on top). Tests read the same list to check coordinates. Window thread only.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace torvane {

// (x1, y1, x2, y2) in canvas pixels; a point on an edge is inside.
struct Rect {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool contains(double x, double y) const { return x1 <= x && x <= x2 && y1 <= y && y <= y2; }
    bool operator==(const Rect&) const = default;
};

inline bool inside(const std::optional<Rect>& r, double x, double y) { return r && r->contains(x, y); }

// west / east: that edge at the point, centred vertically; nw: top-left corner at the point.
enum class Anchor { West, East, Center, NorthWest };

struct CanvasFont {
    std::string family;
    int size = 10;  // points
    bool bold = false;
    bool operator==(const CanvasFont&) const = default;
    auto operator<=>(const CanvasFont&) const = default;
};

struct RectItem {
    Rect rect;
    std::string fill;
    std::string outline;
    int width = 1;  // outline width; 0 draws no outline
    bool operator==(const RectItem&) const = default;
};

struct LineItem {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::string colour;
    int width = 1;
    bool operator==(const LineItem&) const = default;
};

struct TextItem {
    double x = 0, y = 0;
    std::string text;
    Anchor anchor = Anchor::West;
    std::string fill;
    CanvasFont font;
    bool operator==(const TextItem&) const = default;
};

using CanvasItem = std::variant<RectItem, LineItem, TextItem>;

struct CanvasScene {
    std::string background;
    std::vector<CanvasItem> items;

    void clear() { items.clear(); }
    void rect(const Rect& r, std::string fill, std::string outline, int width = 1) {
        items.emplace_back(RectItem{r, std::move(fill), std::move(outline), width});
    }
    void line(double x1, double y1, double x2, double y2, std::string colour) {
        items.emplace_back(LineItem{x1, y1, x2, y2, std::move(colour), 1});
    }
    void text(double x, double y, std::string text, Anchor anchor, std::string fill, CanvasFont font) {
        items.emplace_back(TextItem{x, y, std::move(text), anchor, std::move(fill), std::move(font)});
    }

    // Look-ups for tests and the screenshot tour.
    std::vector<TextItem> texts() const {
        std::vector<TextItem> out;
        for (const auto& i : items)
            if (auto t = std::get_if<TextItem>(&i)) out.push_back(*t);
        return out;
    }
    std::vector<RectItem> rects() const {
        std::vector<RectItem> out;
        for (const auto& i : items)
            if (auto r = std::get_if<RectItem>(&i)) out.push_back(*r);
        return out;
    }
    std::vector<LineItem> lines() const {
        std::vector<LineItem> out;
        for (const auto& i : items)
            if (auto l = std::get_if<LineItem>(&i)) out.push_back(*l);
        return out;
    }
    std::optional<TextItem> find_text(std::string_view text) const {
        for (const auto& i : items)
            if (auto t = std::get_if<TextItem>(&i); t && t->text == text) return *t;
        return std::nullopt;
    }

    bool operator==(const CanvasScene&) const = default;
};

}  // namespace torvane
