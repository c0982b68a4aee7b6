// SPDX-License-Identifier: MIT
#pragma once
// The virtual panel's window: the display with its line-select keys, the five
// annunciators, the CDU keyboard, and the plug/unplug switch. Lives on the GUI thread;
// reads the panel through its thread-safe snapshots, polled by a timer.

#include <QHash>
#include <QImage>
#include <QWidget>
#include <map>

#include "core/key_layout.hpp"

class QLabel;
class QPushButton;
class QTimer;

namespace torvane::vpanel {

class VirtualPanel;
class KeyDriver;

class DisplayWidget : public QWidget {
    Q_OBJECT
public:
    explicit DisplayWidget(int scale, QWidget* parent = nullptr);
    void set_image(QImage image);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    int scale_;
};

class PanelWindow : public QWidget {
    Q_OBJECT
public:
    PanelWindow(VirtualPanel& panel, KeyDriver& keys, int scale);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QPushButton* key_button(const QString& label, const char* key_name);
    QWidget* build_screen_area();
    QWidget* build_annunciators();
    QWidget* build_keyboard();
    QWidget* build_controls();
    void refresh();
    std::optional<KeyId> key_for_event(const QKeyEvent* event) const;

    VirtualPanel& panel_;
    KeyDriver& keys_;
    int scale_;
    DisplayWidget* display_ = nullptr;
    std::array<QLabel*, 5> leds_{};
    QLabel* status_ = nullptr;
    QPushButton* plug_button_ = nullptr;
    std::map<KeyId, QPushButton*> buttons_;
    QHash<int, KeyId> keyboard_down_;  // Qt key -> panel key, while held
    std::uint64_t shown_version_ = ~0ull;
    int shown_key_backlight_ = -1;
    QTimer* timer_ = nullptr;
};

}  // namespace torvane::vpanel
