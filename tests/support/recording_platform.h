#pragma once

#include "platform/drawing_surface.h"
#include "platform/services.h"

#include <QImage>
#include <QPainter>
#include <QStringList>

#include <functional>
#include <vector>

namespace dalvira::test {

// Remembers every message instead of showing it; `onShow` sees the window as the box would.
class RecordingMessageBox final : public platform::MessageBox {
public:
    QStringList texts;
    std::vector<platform::MessageKind> kinds;
    std::function<void(const QString&)> onShow;
    void show(QWidget*, const QString& text, platform::MessageKind kind) override {
        texts << text;
        kinds.push_back(kind);
        if (onShow) onShow(text);
    }
};

class RecordingBeep final : public platform::Beep {
public:
    int count = 0;
    void beep() override { ++count; }
};

class RecordingClipboard final : public platform::Clipboard {
public:
    QImage picture;
    int puts = 0;
    void setPicture(const QImage& p) override {
        picture = p;
        ++puts;
    }
    QString text;
    void setText(const QString& t) override {
        text = t;
        ++puts;
    }
};

// Answers the save dialog as a user would: with `next`, or as a cancel when it is empty.
class ScriptedSaveDialog final : public platform::SaveDialog {
public:
    std::optional<platform::SaveChoice> next;
    int shown = 0;
    QString suggested; // the name the dialog was asked to propose
    std::optional<platform::SaveChoice> choose(QWidget*, const QString& suggestedName) override {
        ++shown;
        suggested = suggestedName;
        return next;
    }
    std::optional<QString> nextTextFile;
    QString suggestedTextFile;
    std::optional<QString> chooseTextFile(QWidget*, const QString& suggested) override {
        ++shown;
        suggestedTextFile = suggested;
        return nextTextFile;
    }
};

// Answers the print dialog: cancelled, or printed into page images at 72 dots per inch; a job
// ends in `failure` when one is set, its pages then lost.
class ScriptedPrinter final : public platform::Printer {
public:
    bool cancel = false;
    int shown = 0;
    std::optional<platform::PrintFailure> failure;
    std::vector<QImage> pages; // every page of every job that went out, in order
    std::unique_ptr<platform::PrintJob> begin(QWidget*, const QString&) override;
};

// Keeps what was drawn as data, for layout checks that do not depend on fonts.
class RecordingSurface final : public platform::DrawingSurface {
public:
    struct Text {
        QString text;
        int x, y;
        QString font;
        int size;
    };
    struct Line {
        int x1, y1, x2, y2, width, height;
        bool operator==(const Line&) const = default;
    };
    std::vector<Text> texts;
    std::vector<Line> lines;
    std::vector<QPoint> pictures;
    void setColour(int, int, int) override {}
    void setPenWidth(int w) override { width_ = w; }
    void setPenHeight(int h) override { height_ = h; }
    void setFontName(const QString& name) override { font_ = name; }
    void setFontSize(int size) override { size_ = size; }
    void drawLine(int x1, int y1, int x2, int y2) override {
        lines.push_back({x1, y1, x2, y2, width_, height_});
    }
    void drawText(const QString& text, int x, int y) override {
        texts.push_back({text, x, y, font_, size_});
    }
    void drawPicture(const QImage&, int x, int y) override { pictures.emplace_back(x, y); }
    void fillRect(int, int, int, int) override {}
    void setPixel(int, int) override {}
    // The texts on one baseline, left to right as drawn.
    std::vector<Text> onBaseline(int y) const {
        std::vector<Text> row;
        for (const Text& t : texts)
            if (t.y == y) row.push_back(t);
        return row;
    }

private:
    int width_ = 1, height_ = 1, size_ = 0;
    QString font_;
};

} // namespace dalvira::test
