#pragma once

#include "platform/drawing_surface.h"
#include "platform/services.h"

#include <QImage>
#include <QPainter>
#include <QStringList>

#include <functional>
#include <optional>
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
    QByteArray svg; // the vector form put beside the picture
    int puts = 0;
    void setPicture(const QImage& p, const QByteArray& s) override {
        picture = p;
        svg = s;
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
    QString caption;   // and its title
    std::optional<platform::SaveChoice> choose(QWidget*, const QString& suggestedName,
                                               const QString& title) override {
        ++shown;
        suggested = suggestedName;
        caption = title;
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

// Answers the open and the save dialog with their paths (a cancel when empty), remembering
// what was offered.
class ScriptedFileDialog final : public platform::FileDialog {
public:
    std::optional<QString> openPath, savePath;
    int opened = 0, saved = 0;
    QString folder;   // where the last open dialog started
    QString proposed; // the path the last save dialog proposed
    std::optional<QString> open(QWidget*, const QString&, const QString& f,
                                const QString&) override {
        ++opened;
        folder = f;
        return openPath;
    }
    std::optional<QString> save(QWidget*, const QString&, const QString& p,
                                const QString&) override {
        ++saved;
        proposed = p;
        return savePath;
    }
};

// Answers the unsaved-changes question with `answer`, counting how often it was put.
class ScriptedQuestion final : public platform::UnsavedQuestion {
public:
    platform::UnsavedChoice answer = platform::UnsavedChoice::Discard;
    int asked = 0;
    platform::UnsavedChoice ask(QWidget*, const QString&) override {
        ++asked;
        return answer;
    }
};

// Runs a dialog by handing it to `user`, who works its controls and accepts (true) or not.
class ScriptedDialogRunner final : public platform::DialogRunner {
public:
    std::function<bool(QDialog&)> user;
    int runs = 0;
    bool run(QDialog& dialog) override {
        ++runs;
        return user ? user(dialog) : false;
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
