// Many thousands of random user actions on the real windows, checking after every one that
// nothing broke: one instance of each window, count fields holding only what they may, and a
// sound analysis after every successful Calculate. Seeded; a failure prints its seed.
// DALVIRA_SESSION_ACTIONS and DALVIRA_SESSION_SEED change the length and the seed.
#include "support/test_app.h"

#include "core/number_text.h"
#include "ui/common/app_context.h"
#include "ui/common/menu.h"
#include "ui/graph/caution_wnd.h"
#include "ui/graph/graph_wnd.h"
#include "ui/info/about_wnd.h"
#include "ui/info/description_wnd.h"
#include "ui/main/control_wnd.h"
#include "ui/main/controls.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>

#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <random>

using namespace dalvira;
using namespace dalvira::test;

namespace {

using Rng = std::mt19937_64;

int pick(Rng& rng, int size) {
    return std::uniform_int_distribution<int>(0, size - 1)(rng);
}

// Mostly digits, as a user types counts, with everything else a keyboard or a paste can give.
QString randomText(Rng& rng) {
    static const QStringList pool = {
        "0",      "1",      "2",          "3",  "4",  "5", "6",  "7", "8",  "9",  "0",    "1",
        "5",      "9",      " ",          "-",  "+",  ".", ",",  "a", "Z",  "e",  "E",    "\u00e9",
        "\u0663", "\u00bd", "\U0001F600", "\t", "\n", "'", "\"", "%", "\\", "00", "9999", "12345"};
    QString text;
    const int length = 1 + pick(rng, 6);
    for (int i = 0; i < length; ++i)
        text += pool[pick(rng, int(pool.size()))];
    return text;
}

template <class T> T* existing(WindowKind kind) {
    return static_cast<T*>(App()->existing(kind));
}

bool usable(QWidget* w) {
    return w && w->isVisible() && w->isEnabled();
}

void typeInto(QWidget* field, const QString& text) {
    for (QChar c : text) {
        if (c.unicode() >= 32 && c.unicode() < 127)
            QTest::keyClicks(field, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

struct Action {
    const char* name;
    int weight;
    std::function<bool()> available;
    std::function<void(Rng&)> run;
};

} // namespace

class SessionTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    ControlWnd* main = nullptr;
    std::deque<QString> log;

    QWidget* randomField(Rng& rng) {
        const int k = 1 + pick(rng, 10);
        switch (pick(rng, 5)) {
        case 0:
            return main->titlefld;
        case 1:
            return main->Nnormal[k];
        default:
            return main->Normal[k];
        }
    }

    std::vector<Action> actions() {
        const auto modal = [] { return QApplication::activeModalWidget() != nullptr; };
        const auto free = [modal] { return !modal(); };
        const auto graphOpen = [free] { return free() && existing<GraphWnd>(WindowKind::Graph); };
        const auto asking = [] {
            auto* c = existing<CautionWnd>(WindowKind::Caution);
            return c && c->isVisible();
        };
        return {
            {"type", 30, free, [this](Rng& r) { typeInto(randomField(r), randomText(r)); }},
            {"edit key", 8, free,
             [this](Rng& r) {
                 static const Qt::Key keys[] = {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Left,
                                                Qt::Key_Right,     Qt::Key_Home,   Qt::Key_End,
                                                Qt::Key_Return,    Qt::Key_Escape, Qt::Key_Tab};
                 QTest::keyClick(randomField(r), keys[pick(r, 9)]);
             }},
            {"paste", 6, free,
             [this](Rng& r) {
                 QApplication::clipboard()->setText(randomText(r));
                 QWidget* field = randomField(r);
                 field->setFocus();
                 QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
             }},
            {"Calculate", 14, free, [this](Rng&) { main->CalcBtn->click(); }},
            {"Clear", 2, free, [this](Rng&) { main->ClearBtn->click(); }},
            {"Graph", 6, free, [this](Rng&) { main->GraphBtn->click(); }},
            {"?", 2, free, [this](Rng&) { QTest::mousePress(main->Qbtn, Qt::LeftButton); }},
            {"menu", 4, free,
             [](Rng& r) {
                 static const char* items[] = {
                     "FilePrint",     "EditUndo",  "EditCut",         "EditCopy",
                     "EditPaste",     "EditClear", "ControlMenuItem", "DescriptionMenuItem",
                     "AboutMenuItem", "AboutROC"};
                 App()->menu().dispatch(items[pick(r, 10)]);
             }},
            {"graph Close", 4, graphOpen,
             [](Rng&) { existing<GraphWnd>(WindowKind::Graph)->CloseBtn->click(); }},
            {"graph Copy", 2, graphOpen,
             [](Rng&) { existing<GraphWnd>(WindowKind::Graph)->CopyBtn->click(); }},
            {"graph Save", 2, graphOpen,
             [this](Rng& r) {
                 const int answer = pick(r, 3);
                 saveDialog().next.reset();
                 if (answer == 1)
                     saveDialog().next = platform::SaveChoice{folder.filePath("g.png"), "png"};
                 if (answer == 2)
                     saveDialog().next = platform::SaveChoice{"/proc/nowhere/g.png", "png"};
                 existing<GraphWnd>(WindowKind::Graph)->SaveBtn->click();
             }},
            {"graph Print", 2, graphOpen,
             [](Rng& r) {
                 printer().cancel = pick(r, 2) == 0;
                 existing<GraphWnd>(WindowKind::Graph)->PrintBtn->click();
             }},
            {"Yes", 3, asking,
             [](Rng&) { existing<CautionWnd>(WindowKind::Caution)->YesBtn->click(); }},
            {"No", 3, asking,
             [](Rng&) { existing<CautionWnd>(WindowKind::Caution)->NoBtn->click(); }},
            {"caution close box", 1, asking,
             [](Rng&) { existing<CautionWnd>(WindowKind::Caution)->close(); }},
            {"close box", 2, free,
             [](Rng& r) {
                 const WindowKind kinds[] = {WindowKind::Graph, WindowKind::Description,
                                             WindowKind::About};
                 if (QWidget* w = App()->existing(kinds[pick(r, 3)])) w->close();
             }},
            {"About key or mouse", 2,
             [free] { return free() && usable(App()->existing(WindowKind::About)); },
             [](Rng& r) {
                 auto* about = existing<AboutWnd>(WindowKind::About);
                 if (pick(r, 2))
                     QTest::keyClick(about, Qt::Key_A);
                 else
                     QTest::mouseClick(about->centralWidget(), Qt::LeftButton);
             }},
            {"switch window", 3, free,
             [](Rng& r) {
                 const WindowKind kinds[] = {WindowKind::Control, WindowKind::Graph,
                                             WindowKind::Description};
                 showInFront(App()->existing(kinds[pick(r, 3)]));
             }},
            {"print description", 1,
             [free] { return free() && App()->existing(WindowKind::Description); },
             [](Rng& r) {
                 printer().cancel = pick(r, 3) != 0;
                 existing<DescriptionWnd>(WindowKind::Description)->_FilePrint_Action();
             }},
        };
    }

    QString check(bool calculated) {
        QMap<QString, int> instances;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName().endsWith("Wnd")) ++instances[w->objectName()];
        for (auto it = instances.begin(); it != instances.end(); ++it)
            if (it.value() > 1) return QString("%1 instances of %2").arg(it.value()).arg(it.key());

        static const QRegularExpression count("^[0-9]{0,4}$");
        for (int k = 1; k <= 10; ++k)
            for (QLineEdit* field : {static_cast<QLineEdit*>(main->Normal[k]),
                                     static_cast<QLineEdit*>(main->Nnormal[k])})
                if (!count.match(field->text()).hasMatch())
                    return QString("%1 holds \"%2\"").arg(field->objectName(), field->text());
        if (main->titlefld->text().size() > 52) return "title longer than 52";

        if (!calculated || App()->nc == 0) return {};
        const auto& s = *App();
        if (!(s.area >= 0 && s.area <= 1)) return QString("area %1").arg(s.area);
        if (!(s.se >= 0) || !std::isfinite(s.se)) return QString("se %1").arg(s.se);
        if (s.fpr[1] != 1 || s.tpr[1] != 1) return "point 1 is not (1, 1)";
        for (int j = 1; j <= 11; ++j) {
            if (!std::isfinite(s.fpr[j]) || !std::isfinite(s.tpr[j]) || !std::isfinite(s.auc[j]))
                return QString("not finite at %1").arg(j);
            if (j < 11 && (s.fpr[j] < s.fpr[j + 1] || s.tpr[j] < s.tpr[j + 1]))
                return QString("rates rise at %1").arg(j);
        }
        if (s.nc < 2 || s.nc > 10) return QString("nc %1").arg(s.nc);
        const QString shown = QString::fromStdString(core::formatPicture(s.area, ".####"));
        if (main->AUCfld->toPlainText() != shown)
            return QString("AUCfld shows %1 for %2").arg(main->AUCfld->toPlainText(), shown);
        return {};
    }

private slots:
    void randomSession() {
        const qint64 total = qEnvironmentVariableIsSet("DALVIRA_SESSION_ACTIONS")
                                 ? qEnvironmentVariable("DALVIRA_SESSION_ACTIONS").toLongLong()
                                 : 20000;
        const quint64 seed = qEnvironmentVariableIsSet("DALVIRA_SESSION_SEED")
                                 ? qEnvironmentVariable("DALVIRA_SESSION_SEED").toULongLong()
                                 : 20261213;
        Rng rng(seed);
        main = launchToMainWindow();

        const std::vector<Action> all = actions();
        std::vector<int> weights;
        for (const Action& a : all)
            weights.push_back(a.weight);
        std::discrete_distribution<int> choose(weights.begin(), weights.end());

        for (qint64 i = 0; i < total; ++i) {
            const Action* action = nullptr;
            while (!action) {
                const Action& candidate = all[std::size_t(choose(rng))];
                if (candidate.available()) action = &candidate;
            }
            log.push_back(action->name);
            if (log.size() > 12) log.pop_front();
            messages().texts.clear();
            action->run(rng);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            printer().pages.clear();

            const QString problem = check(QString(action->name) == "Calculate");
            if (!problem.isEmpty()) {
                QStringList recent(log.begin(), log.end());
                QFAIL(qPrintable(QString("seed %1, action %2: %3 (last actions: %4)")
                                     .arg(seed)
                                     .arg(i)
                                     .arg(problem, recent.join(", "))));
            }
        }
        std::printf("session: %lld actions, seed %llu\n", total, seed);
    }

    void cleanupTestCase() { resetApplication(); }
};

DALVIRA_TEST_MAIN(SessionTest)
#include "session_test.moc"
