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

#include <array>

namespace {

class Splash : public QLabel {
public:
    Splash() : QLabel("Click to start") {
        setWindowTitle(" ");
        setFixedSize(500, 300);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* main = new QMainWindow;
        main->setAttribute(Qt::WA_DeleteOnClose);
        main->setWindowTitle("Dalvira");
        auto* content = new QWidget(main);
        auto* grid = new QGridLayout(content);
        std::array<QLineEdit*, 20> fields{};
        for (int i = 0; i < 20; ++i) {
            fields[i] = new QLineEdit(content);
            grid->addWidget(fields[i], i / 10, i % 10);
        }
        auto* answer = new QLabel(content);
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
            });
        new QShortcut(QKeySequence("Ctrl+Q"), main, &QApplication::quit);
        main->show();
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
