// SPDX-License-Identifier: MIT
#include "app/panel_window.hpp"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/display_renderer.hpp"
#include "core/control_commands.hpp"
#include "core/key_driver.hpp"
#include "core/virtual_panel.hpp"

namespace torvane::vpanel {

namespace {
// A refresh every 40 ms polls the panel 25 times a second.
constexpr int REFRESH_MS = 40;
constexpr int KEY_HEIGHT = 40;
constexpr int LSK_WIDTH = 44;

// Keyboard keys that work a panel key (letters, digits and F-keys are handled in code).
struct KeyboardKey {
    int qt_key;
    const char* name;
};
// Return and Enter both map to EXEC, and Minus also works the "+" key. F1 to F6 are line-select
// keys, handled in key_for_event.
constexpr KeyboardKey KEYBOARD_KEYS[] = {
    {Qt::Key_Space, "SP"},      {Qt::Key_Backspace, "CLR"}, {Qt::Key_Delete, "DEL"},   {Qt::Key_Return, "EXEC"},
    {Qt::Key_Enter, "EXEC"},    {Qt::Key_Slash, "/"},       {Qt::Key_Period, "."},     {Qt::Key_Plus, "+"},
    {Qt::Key_Minus, "+"},       {Qt::Key_PageUp, "PREV"},   {Qt::Key_PageDown, "NEXT"}, {Qt::Key_Home, "MENU"},
    {Qt::Key_F7, "INIT REF"},   {Qt::Key_F8, "ROUTE"},      {Qt::Key_F9, "LEGS"},      {Qt::Key_F10, "PROG"},
    {Qt::Key_F11, "BRT-"},      {Qt::Key_F12, "BRT+"},
};

// The text grey goes from 120 when unlit to 255 at full backlight. For example, a backlight of 128
// gives 120 + 128*135/255 = 187.
QString key_style(int backlight) {
    int v = 120 + backlight * 135 / 255;
    return QString("QPushButton { background: #2b2e31; color: rgb(%1,%1,%1); border: 1px solid #555; "
                   "border-radius: 4px; font-weight: bold; font-size: 10px; }"
                   "QPushButton:pressed { background: #4a4f55; }")
        .arg(v);
}
}  // namespace

// The fixed size stops the layout from stretching the widget away from the image's pixel size.
DisplayWidget::DisplayWidget(int scale, QWidget* parent) : QWidget(parent), scale_(scale) {
    setFixedSize(sizeHint());
}

QSize DisplayWidget::sizeHint() const {
    return {(COLUMNS * GLYPH_WIDTH + 2 * DISPLAY_MARGIN) * scale_, (ROWS * GLYPH_HEIGHT + 2 * DISPLAY_MARGIN) * scale_};
}

void DisplayWidget::set_image(QImage image) {
    image_ = std::move(image);
    update();
}

void DisplayWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Until the first image arrives, nothing is painted.
    if (!image_.isNull()) p.drawImage(0, 0, image_);
}

PanelWindow::PanelWindow(VirtualPanel& panel, KeyDriver& keys, int scale) : panel_(panel), keys_(keys), scale_(scale) {
    setWindowTitle("Virtual WINCTRL CDU");
    setStyleSheet("QWidget { background: #1d1f21; color: #ddd; }");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(build_controls());
    layout->addWidget(build_screen_area(), 0, Qt::AlignHCenter);
    layout->addWidget(build_annunciators());
    layout->addWidget(build_keyboard());
    // StrongFocus lets the window receive key events. Every key button is NoFocus, so focus stays
    // with the window.
    setFocusPolicy(Qt::StrongFocus);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &PanelWindow::refresh);
    timer_->start(REFRESH_MS);
    // The first refresh runs at once instead of waiting 40 ms for the timer.
    refresh();
}

QPushButton* PanelWindow::key_button(const QString& label, const char* key_name) {
    auto* b = new QPushButton(label);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumHeight(KEY_HEIGHT);
    // key_name must be a name that find_key knows.
    KeyId key = *find_key(key_name);
    buttons_[key] = b;
    // Pressed and released are forwarded separately, so holding the mouse button down holds the
    // panel key.
    connect(b, &QPushButton::pressed, this, [this, key] { keys_.press(key); });
    connect(b, &QPushButton::released, this, [this, key] { keys_.release(key); });
    return b;
}

QWidget* PanelWindow::build_screen_area() {
    auto* area = new QWidget;
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    display_ = new DisplayWidget(scale_);
    // The left column is added, then the display, then the right column, which puts the display
    // between them.
    for (const char side : {'L', 'R'}) {
        // Line-select keys sit beside the large rows 2, 4, ... 12 of the display.
        auto* column = new QWidget;
        // Each column is as tall as the display, so button positions line up with display rows.
        column->setFixedSize(LSK_WIDTH, display_->height());
        for (int i = 0; i < 6; ++i) {
            std::string name = std::string("LSK") + side + std::to_string(i + 1);
            QPushButton* b = key_button("—", name.c_str());
            b->setParent(column);
            b->setToolTip(QString::fromStdString(name));
            // Key i sits at large row 2(i+1). For example, at scale 1, LSKL1 starts at
            // DISPLAY_MARGIN + 2 * GLYPH_HEIGHT.
            int row_top = (DISPLAY_MARGIN + (2 * (i + 1)) * GLYPH_HEIGHT) * scale_;
            // At large scales the button height is capped at KEY_HEIGHT.
            b->setGeometry(4, row_top, LSK_WIDTH - 8, std::min(GLYPH_HEIGHT * scale_, KEY_HEIGHT));
        }
        if (side == 'L') {
            row->addWidget(column);
            row->addWidget(display_);
        } else {
            row->addWidget(column);
        }
    }
    return area;
}

QWidget* PanelWindow::build_annunciators() {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    // leds_ holds five labels, so LED_NAMES may have at most five entries.
    for (std::size_t i = 0; i < LED_NAMES.size(); ++i) {
        leds_[i] = new QLabel(LED_NAMES[i]);
        leds_[i]->setAlignment(Qt::AlignCenter);
        leds_[i]->setFixedHeight(22);
        row->addWidget(leds_[i]);
    }
    return w;
}

QWidget* PanelWindow::build_keyboard() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    auto* functions = new QGridLayout;
    // Each entry is a button label and a key name. A nullptr entry leaves that grid cell empty.
    const char* rows[3][6][2] = {
        {{"INIT\nREF", "INIT REF"}, {"RTE", "ROUTE"}, {"DEP\nARR", "DEPARR"}, {"ATC", "ATC"}, {"VNAV", "VNAV"}, {nullptr, nullptr}},
        {{"FIX", "FIX"}, {"LEGS", "LEGS"}, {"HOLD", "HOLD"}, {"FMC\nCOMM", "FMC"}, {"PROG", "PROG"}, {"EXEC", "EXEC"}},
        {{"MENU", "MENU"}, {"NAV\nRAD", "NAVRAD"}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}},
    };
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 6; ++c) {
            if (rows[r][c][0]) functions->addWidget(key_button(rows[r][c][0], rows[r][c][1]), r, c);
        }
    }
    auto* brt = new QHBoxLayout;
    brt->addWidget(key_button("BRT\n−", "BRT-"));
    brt->addWidget(key_button("BRT\n+", "BRT+"));
    // The BRT pair fills the empty last cell of row 0.
    functions->addLayout(brt, 0, 5);
    functions->addWidget(key_button("PREV\nPAGE", "PREV"), 3, 0);
    functions->addWidget(key_button("NEXT\nPAGE", "NEXT"), 3, 1);
    v->addLayout(functions);

    auto* lower = new QHBoxLayout;
    auto* digits = new QGridLayout;
    const char* digit_keys[4][3] = {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {".", "0", "+"}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            QString label = QString::fromLatin1(digit_keys[r][c]);
            // Only the label changes; the key name stays "+".
            if (label == "+") label = "+/−";
            digits->addWidget(key_button(label, digit_keys[r][c]), r, c);
        }
    }
    lower->addLayout(digits, 3);
    lower->addSpacing(20);
    auto* letters = new QGridLayout;
    int index = 0;
    // Letters go five per row: A at (0,0) and Z, index 25, at (5,0). SP, DEL, / and CLR fill the
    // rest of row 5.
    for (char ch = 'A'; ch <= 'Z'; ++ch, ++index) {
        const char name[2] = {ch, '\0'};
        letters->addWidget(key_button(QString(QChar(ch)), name), index / 5, index % 5);
    }
    letters->addWidget(key_button("SP", "SP"), 5, 1);
    letters->addWidget(key_button("DEL", "DEL"), 5, 2);
    letters->addWidget(key_button("/", "/"), 5, 3);
    letters->addWidget(key_button("CLR", "CLR"), 5, 4);
    lower->addLayout(letters, 5);
    v->addLayout(lower);
    return w;
}

QWidget* PanelWindow::build_controls() {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    plug_button_ = new QPushButton("Unplug");
    plug_button_->setFocusPolicy(Qt::NoFocus);
    // Refreshing right away updates the status and the button text without waiting for the timer.
    connect(plug_button_, &QPushButton::clicked, this, [this] {
        if (panel_.plugged()) panel_.unplug();
        else panel_.plug();
        refresh();
    });
    auto* png = new QPushButton("Save PNG…");
    png->setFocusPolicy(Qt::NoFocus);
    connect(png, &QPushButton::clicked, this, [this] {
        QString path = QFileDialog::getSaveFileName(this, "Save display", "panel.png", "PNG (*.png)");
        // A cancelled dialog gives an empty path, and then nothing is saved.
        if (!path.isEmpty()) save_display_png(panel_, path.toStdString(), 2);
    });
    status_ = new QLabel;
    row->addWidget(plug_button_);
    row->addWidget(png);
    row->addWidget(status_, 1);
    return w;
}

void PanelWindow::refresh() {
    // The status line and the plug button text are updated on every tick. The display and the LEDs
    // are updated only when the version changes.
    PanelStats stats = panel_.stats();
    status_->setText(QString("%1  sessions %2  frames %3  violations %4")
                         .arg(stats.plugged ? (stats.ready ? "ready" : "plugged") : "UNPLUGGED")
                         .arg(stats.decoder.sessions)
                         .arg(stats.decoder.frames)
                         .arg(stats.decoder.violations));
    status_->setStyleSheet(stats.decoder.violations ? "color: #ff6060;" : "color: #9c9;");
    plug_button_->setText(stats.plugged ? "Unplug" : "Plug in");

    std::uint64_t version = panel_.version();
    // shown_version_ starts at ~0, so the first refresh renders unless the panel's version happens
    // to equal that.
    if (version == shown_version_) return;
    shown_version_ = version;
    DisplayPicture picture = picture_of(panel_);
    display_->set_image(render_display(picture, scale_));
    PanelSnapshot snap = panel_.snapshot();
    for (std::size_t i = 0; i < leds_.size(); ++i) {
        // While unplugged, every LED is shown off, whatever its stored state.
        bool on = snap.plugged && snap.lights.leds[i];
        leds_[i]->setStyleSheet(on ? "background: #ffb000; color: black; border-radius: 3px; font-weight: bold;"
                                   : "background: #2a2a2a; color: #666; border-radius: 3px;");
    }
    int key_light = snap.plugged ? snap.lights.key_backlight : 0;
    // shown_key_backlight_ starts at -1, so the first pass always styles the buttons. After that,
    // the style sheets are reapplied only when the level changes.
    if (key_light != shown_key_backlight_) {
        shown_key_backlight_ = key_light;
        QString style = key_style(key_light);
        for (auto& [key, button] : buttons_) button->setStyleSheet(style);
    }
}

std::optional<KeyId> PanelWindow::key_for_event(const QKeyEvent* event) const {
    int k = event->key();
    // F1 to F6 pick line-select keys 1 to 6, on the left by default and on the right with Shift:
    // Shift+F3 gives LSKR3.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F6) {
        bool right = event->modifiers() & Qt::ShiftModifier;
        return find_key(std::string(right ? "LSKR" : "LSKL") + std::to_string(k - Qt::Key_F1 + 1));
    }
    // Qt's codes for A to Z and 0 to 9 are their ASCII codes, so the cast gives the character
    // itself.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) {
        return key_for_char(static_cast<char>(k));
    }
    for (const KeyboardKey& kk : KEYBOARD_KEYS) {
        if (kk.qt_key == k) return find_key(kk.name);
    }
    return std::nullopt;
}

void PanelWindow::keyPressEvent(QKeyEvent* event) {
    // Auto-repeat is ignored, so a held keyboard key sends the panel one press and one release.
    if (event->isAutoRepeat()) return;
    auto key = key_for_event(event);
    if (!key) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Remembering the panel key lets the release work that same key, even if Shift was let go
    // before the F-key.
    keyboard_down_.insert(event->key(), *key);
    keys_.press(*key);
    if (auto b = buttons_.find(*key); b != buttons_.end()) b->second->setDown(true);
}

void PanelWindow::keyReleaseEvent(QKeyEvent* event) {
    if (event->isAutoRepeat()) return;
    auto it = keyboard_down_.find(event->key());
    // A release with no recorded press goes on to the base class, like any unmapped key.
    if (it == keyboard_down_.end()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    KeyId key = it.value();
    keyboard_down_.erase(it);
    keys_.release(key);
    if (auto b = buttons_.find(key); b != buttons_.end()) b->second->setDown(false);
}

}  // namespace torvane::vpanel
