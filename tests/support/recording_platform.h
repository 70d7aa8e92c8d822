#pragma once

#include "platform/services.h"

#include <QStringList>

#include <functional>

namespace dalvira::test {

// Remembers every message instead of showing it; `onShow` sees the window as the box would.
class RecordingMessageBox final : public platform::MessageBox {
public:
    QStringList texts;
    std::function<void(const QString&)> onShow;
    void show(QWidget*, const QString& text) override {
        texts << text;
        if (onShow) onShow(text);
    }
};

class RecordingBeep final : public platform::Beep {
public:
    int count = 0;
    void beep() override { ++count; }
};

} // namespace dalvira::test
