// The floor for the whole-process benchmark: the least Qt Widgets program that takes the same
// steps as a user's first answer from Dalvira. A splash that a click dismisses, a window of
// twenty count fields in Tab order, Return to calculate the area, the answer shown, Ctrl+Q to
// quit. bench/answer.sh drives it and Dalvira the same way, side by side.
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QShortcut>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdio>
#include <utility>

namespace {

// The same moments as Dalvira's "dalvira.timing" log, in the same form, for bench/answer.sh.
void note(const char* moment) {
    static const bool wanted = qEnvironmentVariable("QT_LOGGING_RULES").contains("dalvira.timing");
    if (!wanted) return;
    using namespace std::chrono;
    const auto now = duration_cast<microseconds>(system_clock::now().time_since_epoch());
    std::fprintf(stderr, "dalvira.timing: %s %lld\n", moment, static_cast<long long>(now.count()));
}

// Notes a moment once its next painting has reached the screen.
template <class Widget> class Noting : public Widget {
public:
    using Widget::Widget;
    void noteNextPaint(const char* moment) { moment_ = moment; }

protected:
    void paintEvent(QPaintEvent* event) override {
        Widget::paintEvent(event);
        if (moment_)
            QTimer::singleShot(0, this,
                               [moment = std::exchange(moment_, nullptr)] { note(moment); });
    }

private:
    const char* moment_ = nullptr;
};

class Splash : public QLabel {
public:
    Splash() : QLabel("Click to start") {
        setWindowTitle(" ");
        setFixedSize(500, 300);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        note("splash dismissed");
        auto* main = new Noting<QMainWindow>;
        main->noteNextPaint("main window painted");
        main->setAttribute(Qt::WA_DeleteOnClose);
        main->setWindowTitle("Dalvira");
        auto* content = new QWidget(main);
        auto* grid = new QGridLayout(content);
        std::array<QLineEdit*, 20> fields{};
        for (int i = 0; i < 20; ++i) {
            fields[i] = new QLineEdit(content);
            grid->addWidget(fields[i], i / 10, i % 10);
        }
        auto* answer = new Noting<QLabel>(content);
        grid->addWidget(answer, 2, 0, 1, 10);
        main->setCentralWidget(content);
        for (QLineEdit* field : fields)
            QObject::connect(field, &QLineEdit::returnPressed, answer, [fields, answer] {
                // The trapezoid area of the empirical curve, from the highest category down.
                double normal = 0, abnormal = 0, aBelow = 0, area = 0;
                for (int i = 0; i < 10; ++i) {
                    normal += fields[i]->text().toDouble();
                    abnormal += fields[10 + i]->text().toDouble();
                }
                for (int i = 9; i >= 0; --i) {
                    const double n = fields[i]->text().toDouble() / normal;
                    const double a = fields[10 + i]->text().toDouble() / abnormal;
                    area += n * (aBelow + a / 2);
                    aBelow += a;
                }
                answer->setText(QString::number(area, 'f', 4));
                answer->noteNextPaint("answer painted");
            });
        new QShortcut(QKeySequence("Ctrl+Q"), main, &QApplication::quit);
        main->show();
        note("main window shown");
        fields[0]->setFocus();
        hide();
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    Splash splash;
    splash.show();
    return application.exec();
}
