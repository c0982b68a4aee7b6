// SPDX-License-Identifier: MIT
#include "app/display_renderer.hpp"

#include <QPainter>
#include <algorithm>

#include "core/virtual_panel.hpp"

namespace torvane::vpanel {

namespace {

// LetterColour pairs one format letter with the RGB value that format_colour returns for it.
struct LetterColour {
    char letter;
    QRgb rgb;
};
// format_colour searches this table in order. Any letter not in the table falls back to 0x777777,
// which is the same value as 'e'.
constexpr LetterColour COLOURS[] = {
    {'w', 0xFFFFFF}, {'c', 0x00FFFF}, {'g', 0x3DFF00}, {'m', 0xFF63FF}, {'r', 0xFF2020},
    {'y', 0xFFFF00}, {'o', 0xFF9900}, {'a', 0xA0A0A0}, {'e', 0x777777}, {'k', 0x5E7379},
};
// BACKGROUND fills a plugged screen. BEZEL fills an unplugged one, and an unplugged screen gets no
// cells drawn.
constexpr QRgb BACKGROUND = 0x000000;
constexpr QRgb BEZEL = 0x101418;

// Each channel is scaled by factor, so a factor of 0 gives black and a factor of 1 leaves the
// colour as it was.
QColor dimmed(QColor c, double factor) {
    return QColor::fromRgbF(static_cast<float>(c.redF() * factor), static_cast<float>(c.greenF() * factor),
                            static_cast<float>(c.blueF() * factor));
}

}  // namespace

QColor format_colour(char letter) {
    for (const LetterColour& c : COLOURS) {
        if (c.letter == letter) return QColor::fromRgb(c.rgb);
    }
    return QColor::fromRgb(0x777777);
}

QImage render_display(const DisplayPicture& picture, int scale) {
    // A scale of 0 or less draws at 1, and anything above 8 draws at 8.
    scale = std::clamp(scale, 1, 8);
    // These sizes are in unscaled pixels: the cell grid plus DISPLAY_MARGIN on each side.
    // DisplayWidget::sizeHint uses the same sum, so the image and the widget match.
    const int width = COLUMNS * GLYPH_WIDTH + 2 * DISPLAY_MARGIN;
    const int height = ROWS * GLYPH_HEIGHT + 2 * DISPLAY_MARGIN;
    QImage image(width * scale, height * scale, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(picture.plugged ? BACKGROUND : BEZEL));
    if (!picture.plugged) return image;

    // The backlight lights the whole screen; at 0 the text is gone, as on the panel.
    const double light = std::clamp(picture.screen_backlight, 0, 255) / 255.0;
    const QColor dark = QColor::fromRgb(BACKGROUND);
    QPainter painter(&image);
    for (int r = 0; r < ROWS; ++r) {
        for (int c = 0; c < COLUMNS; ++c) {
            // Cells are stored row by row, so cell (r, c) is at index r * COLUMNS + c.
            const Cell& cell = picture.display[static_cast<std::size_t>(r * COLUMNS + c)];
            const QColor colour = dimmed(format_colour(cell.letter), light);
            // An inverse cell is filled with its dimmed colour and its glyph is drawn in
            // BACKGROUND, so the text shows as holes in a coloured block.
            const QColor ink = cell.inverse ? dark : colour;
            const int x0 = (DISPLAY_MARGIN + c * GLYPH_WIDTH) * scale;
            const int y0 = (DISPLAY_MARGIN + r * GLYPH_HEIGHT) * scale;
            if (cell.inverse) painter.fillRect(x0, y0, GLYPH_WIDTH * scale, GLYPH_HEIGHT * scale, colour);
            // The font is picked by cell size. A font's map is empty until glyphs have been
            // uploaded.
            const auto& font = cell.small ? picture.small : picture.large;
            auto glyph = font.find(cell.ch);
            if (glyph == font.end()) {
                // No font yet, or a character the font lacks: an outline marks the cell.
                if (cell.ch != U' ') {
                    painter.setPen(QPen(ink, scale));
                    // The outline starts 3 scaled pixels in from the left and always ends at row
                    // 28. A large cell spans rows 3 to 28 (height 25), and a small cell spans rows
                    // 10 to 28 (height 18).
                    int top = cell.small ? 10 : 3;
                    painter.drawRect(x0 + 3 * scale, y0 + top * scale, (GLYPH_WIDTH - 7) * scale, (28 - top) * scale);
                }
                continue;
            }
            for (int y = 0; y < GLYPH_HEIGHT; ++y) {
                for (int x = 0; x < GLYPH_WIDTH; ++x) {
                    // Each glyph pixel that is set becomes a square of scale by scale.
                    if (glyph_pixel(glyph->second, x, y)) {
                        painter.fillRect(x0 + x * scale, y0 + y * scale, scale, scale, ink);
                    }
                }
            }
        }
    }
    return image;
}

// The cells, backlight and plug state come from one snapshot. Both font maps are read from the
// panel separately.
DisplayPicture picture_of(const VirtualPanel& panel) {
    PanelSnapshot snap = panel.snapshot();
    DisplayPicture p;
    p.display = snap.display;
    p.large = panel.glyphs(LARGE_FONT);
    p.small = panel.glyphs(SMALL_FONT);
    p.screen_backlight = snap.lights.screen_backlight;
    p.plugged = snap.plugged;
    return p;
}

std::string save_display_png(const VirtualPanel& panel, const std::string& path, int scale) {
    QImage image = render_display(picture_of(panel), scale);
    // The format is given as "PNG" explicitly, so the path need not end in .png.
    if (!image.save(QString::fromStdString(path), "PNG")) return "cannot write " + path;
    return {};
}

}  // namespace torvane::vpanel
