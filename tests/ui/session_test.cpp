// Many thousands of random user actions on the real windows, checking after every one that
// nothing broke: one instance of each window, count fields holding only what they may, and
// what the main window shows (totals, the four results, the messages, the title, what Undo
// after Clear brings back) and whether the graph's Close will ask, against a model of the
// session with its own arithmetic: the area as a Mann-Whitney count, p from the complementary
// error function. Any Qt warning fails the run.
// Seeded; a failure prints its seed. DALVIRA_SESSION_ACTIONS and DALVIRA_SESSION_SEED change
// the length and the seed.
#include "support/test_app.h"

#include "core/text/number_text.h"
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

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <utility>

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

// ---- The model's own arithmetic -------------------------------------------------------------

using Table = std::array<QString, 11>; // [1..10], the count fields' texts

// A value's text with `decimals` places, trailing zeros and a bare point dropped; a whole part
// of 0 is written only with `leadingZero`.
QString placesText(double value, int decimals, bool keepZeros = false, bool leadingZero = false) {
    if (std::isinf(value)) return "Inf";
    const double scale = std::pow(10.0, decimals);
    const long long k = std::llround(value * scale);
    const long long whole = k / static_cast<long long>(scale);
    QString fraction =
        QString::number(k % static_cast<long long>(scale)).rightJustified(decimals, '0');
    if (!keepZeros)
        while (fraction.endsWith('0'))
            fraction.chop(1);
    QString text = whole > 0 || leadingZero ? QString::number(whole) : QString();
    if (!fraction.isEmpty()) text += "." + fraction;
    return text.isEmpty() ? "0" : text;
}

QString pText(double p) {
    return p < 0.0001 ? "<.0001" : placesText(std::min(p, 0.9999), 4, true);
}

// Texts a value may fairly show when it lies within a relative `eps` of a rounding boundary:
// the program's floating point may land on either side of it.
QStringList either(const std::function<QString(double)>& text, double value, double eps) {
    QStringList texts{text(value * (1 - eps)), text(value * (1 + eps))};
    texts.removeDuplicates();
    return texts;
}

struct Expected {
    QStringList messages;
    bool finished = false;
    QString row1, row2, total;
    std::array<QString, 11> col;
    int columns = 0;
    std::array<QStringList, 4> results; // AUC, SE, z, p: the texts each may show
};

Expected expectCalculate(const Table& normal, const Table& abnormal) {
    Expected e;
    std::array<long long, 11> n{}, a{};
    for (int k = 1; k <= 10; ++k) {
        if (normal[k].isEmpty() != abnormal[k].isEmpty()) {
            e.messages << QString("There must be data for both Normal and Nonnormal cases at "
                                  "Cut Score %1")
                              .arg(k);
            return e;
        }
        n[k] = normal[k].toLongLong();
        a[k] = abnormal[k].toLongLong();
    }
    long long nN = 0, nA = 0;
    int c = 0, occupied = 0;
    for (int k = 1; k <= 10; ++k) {
        nN += n[k];
        nA += a[k];
        if (n[k] + a[k] > 0) {
            c = k;
            ++occupied;
        }
    }
    if (c == 0)
        e.messages << "No data. Enter data for cutscores.";
    else if (occupied == 1)
        e.messages << "Insufficient data. Enter data for 3 or more cutscores.";
    else if (nN == 0)
        e.messages << "There are no Normal cases. Enter at least one Normal case to draw a curve.";
    else if (nA == 0)
        e.messages << "There are no Nonnormal cases. Enter at least one Nonnormal case to draw a "
                      "curve.";
    if (!e.messages.isEmpty()) return e;
    if (c <= 4)
        e.messages << QString("%1 cutpoints may not reliably define a curve. Use 5 or more if "
                              "possible.")
                          .arg(c);
    e.finished = true;
    e.row1 = QString::number(nN);
    e.row2 = QString::number(nA);
    e.total = QString::number(nN + nA);
    for (int k = 1; k <= 10; ++k)
        e.col[k] = QString::number(n[k] + a[k]);
    e.columns = c;

    // Twice the Mann-Whitney count: a pair whose abnormal case is rated higher counts 2, a tie 1.
    long long twiceU = 0;
    for (int i = 1; i <= 10; ++i)
        for (int j = 1; j <= 10; ++j)
            twiceU += a[i] * n[j] * (i > j ? 2 : i == j ? 1 : 0);
    const long long twicePairs = 2 * nN * nA;
    const double area = double(twiceU) / double(twicePairs);
    // The area is a fraction; on an exact tie of its fifth decimal either rounding is fair.
    const long long scaled = 20000 * twiceU + twicePairs;
    e.results[0] << placesText(double(scaled / (2 * twicePairs)) / 10000, 4);
    if (scaled % (2 * twicePairs) == 0)
        e.results[0] << placesText(double(scaled / (2 * twicePairs) - 1) / 10000, 4);

    const double q1 = area / (2 - area), q2 = 2 * area * area / (1 + area);
    const double variance = (area * (1 - area) + double(nA - 1) * (q1 - area * area) +
                             double(nN - 1) * (q2 - area * area)) /
                            (double(nN) * double(nA));
    const double se = std::sqrt(std::max(variance, 0.0));
    const double z = std::fabs(area - 0.5) / se;
    const double p = std::erfc(z / std::sqrt(2.0));
    e.results[1] = either([](double v) { return placesText(v, 4); }, se, 1e-9);
    e.results[2] = either([](double v) { return placesText(v, 3, false, true); }, z, 1e-9);
    e.results[3] = either(pText, p, 1e-6);
    return e;
}

// What the user's actions should have left, as the model sees it.
struct Model {
    bool analysis = false; // a finished Calculate that no Clear or stopped Calculate undid
    // The counts and title before the last Clear, while nothing has changed since: what Edit >
    // Undo brings back.
    std::optional<QStringList> beforeClear;
    bool totalsShown = false;
    bool resultsShown = false; // from that Calculate, with no count edited since
    Expected last;             // the last finished Calculate
    std::string dirty;         // as at launch
    bool kept = false;         // the open graph was saved or printed since it was drawn
    bool graphWasOpen = false; // when Graph was pressed
};

struct Action {
    const char* name;
    int weight;
    std::function<bool()> available;
    std::function<void(Rng&)> run;
};

// Messages the offscreen platform gives for window operations it does not have; nothing else
// Qt says may pass.
const QStringList kPlatformNotes = {"This plugin does not support propagateSizeHints()",
                                    "This plugin does not support raise()",
                                    "This plugin does not support grabbing the keyboard"};
QStringList warnings;
QtMessageHandler earlierHandler = nullptr;

void collectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (kPlatformNotes.contains(text)) return;
    if (type != QtDebugMsg && type != QtInfoMsg) warnings << text;
    earlierHandler(type, context, text);
}

// A count as a spreadsheet cell or a careless selection hands it over.
QString pastedCount(Rng& rng) {
    static const QStringList around = {"", "", " ", "\n", "\r\n", "\t", "  "};
    QString digits;
    const int length = 1 + pick(rng, 5);
    for (int i = 0; i < length; ++i)
        digits += QChar('0' + pick(rng, 10));
    return around[pick(rng, int(around.size()))] + digits + around[pick(rng, int(around.size()))];
}

} // namespace

class SessionTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    ControlWnd* main = nullptr;
    std::deque<QString> log;
    Model model;
    QString problem; // found by an action itself
    // The title is the user's: only an edit of the title field itself changes it, but for
    // Clear (which empties it) and Undo after Clear (which brings it back).
    QString titleBefore;
    bool titleEdited = false;             // the action worked on the title field
    std::optional<QString> titleExpected; // the action sets the title to this
    bool replacing = false;               // the window is replacing the whole table
    QStringList clearing;                 // the table as Clear was pressed
    long long calculates = 0, finished = 0, graphCommands = 0, tableUndos = 0;

    Table texts(const std::array<CountField*, 11>& row) const {
        Table t;
        for (int k = 1; k <= 10; ++k)
            t[k] = row[k]->text();
        return t;
    }

    // Mostly the count fields, and mostly where a table needs one: the empty partner of a
    // half-filled cut score, or one of the first six cut scores, so that most tables Calculate.
    QWidget* randomField(Rng& rng) {
        if (pick(rng, 10) == 0) return main->titlefld;
        if (pick(rng, 4) != 0) {
            std::vector<QWidget*> partners;
            for (int k = 1; k <= 10; ++k)
                if (main->Normal[k]->text().isEmpty() != main->Nnormal[k]->text().isEmpty())
                    partners.push_back(main->Normal[k]->text().isEmpty() ? main->Normal[k]
                                                                         : main->Nnormal[k]);
            if (!partners.empty()) return partners[std::size_t(pick(rng, int(partners.size())))];
        }
        const int k = pick(rng, 4) == 0 ? 1 + pick(rng, 10) : 1 + pick(rng, 6);
        return pick(rng, 2) ? static_cast<QWidget*>(main->Normal[k]) : main->Nnormal[k];
    }

    // The table as the window shows it: Normal1..10, Nnormal1..10, the title.
    QStringList tableTexts() const {
        QStringList all;
        for (const auto* row : {&main->Normal, &main->Nnormal})
            for (int k = 1; k <= 10; ++k)
                all << (*row)[k]->text();
        return all << main->titlefld->text();
    }

    // The field the action works on; a change of the title is expected only from its own.
    QWidget* target(QWidget* field) {
        titleEdited = titleEdited || field == main->titlefld;
        return field;
    }

    // Several counts pasted at once: the field and the ones after it in its row take one each,
    // or, when any does not fit whole or the row has no room, nothing changes and one beep.
    void pasteCells(CountField* field, const QStringList& cells) {
        const auto& row =
            std::find(main->Normal.begin(), main->Normal.end(), field) != main->Normal.end()
                ? main->Normal
                : main->Nnormal;
        const int from = int(std::find(row.begin(), row.end(), field) - row.begin());
        static const QRegularExpression whole("^[0-9]{1,4}$");
        bool taken = from + int(cells.size()) - 1 <= 10;
        for (const QString& cell : cells)
            taken = taken && whole.match(cell.trimmed()).hasMatch();
        Table expected = texts(row);
        if (taken)
            for (int i = 0; i < int(cells.size()); ++i)
                expected[std::size_t(from + i)] = cells[i].trimmed();
        const int beeps = dalvira::test::beeps().count;
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        if (texts(row) != expected || dalvira::test::beeps().count != beeps + (taken ? 0 : 1))
            problem = QString("pasting the cells \"%1\" into %2 gave a row of \"%3\"")
                          .arg(cells.join('|').toHtmlEscaped(), field->objectName(),
                               QStringList(texts(row).begin() + 1, texts(row).end()).join('|'));
    }

    // Undo right after Clear, by `how`: the counts and the title as they were, results withdrawn.
    void undoClear(const QString& how, const std::function<void()>& undo) {
        const QStringList before = *std::exchange(model.beforeClear, std::nullopt);
        undo();
        ++tableUndos;
        titleExpected = before.last();
        model.resultsShown = false;
        if (tableTexts() != before)
            problem = how + " after Clear left \"" + tableTexts().join('|') + "\", expected \"" +
                      before.join('|') + "\"";
    }

    // Paste as the user does, and hold the count fields to their rule: the trimmed text goes
    // in whole in place of the selection, or nothing changes and there is one beep.
    void pasteInto(QWidget* field, const QString& clip) {
        QApplication::clipboard()->setText(clip);
        field->setFocus();
        auto* count = qobject_cast<CountField*>(field);
        if (!count) {
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            return;
        }
        static const QRegularExpression separator("\\r\\n|[\\t,\\r\\n]");
        if (const QStringList cells = clip.trimmed().split(separator); cells.size() > 1) {
            pasteCells(count, cells);
            return;
        }
        const QString before = count->text();
        QString after = before;
        const int at = count->hasSelectedText() ? count->selectionStart() : count->cursorPosition();
        after.remove(at, count->selectedText().size());
        const QString trimmed = clip.trimmed();
        after.insert(at, trimmed);
        static const QRegularExpression whole("^[0-9]{1,4}$");
        const bool taken = !trimmed.isEmpty() && whole.match(after).hasMatch();
        const int beeps = dalvira::test::beeps().count;
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        const QString expected = taken ? after : before;
        if (count->text() != expected || dalvira::test::beeps().count != beeps + (taken ? 0 : 1))
            problem = QString("pasting \"%1\" into \"%2\" left \"%3\"")
                          .arg(clip.toHtmlEscaped(), before, count->text());
    }

    void watchTheMainWindow() {
        connect(main->CalcBtn, &QPushButton::clicked, this, [this] {
            ++calculates;
            const Expected e = expectCalculate(texts(main->Normal), texts(main->Nnormal));
            if (messages().texts != e.messages)
                problem = "Calculate said \"" + messages().texts.join("\", \"") +
                          "\", expected \"" + e.messages.join("\", \"") + "\"";
            model.dirty = "no";
            model.analysis = model.totalsShown = model.resultsShown = e.finished;
            if (e.finished) {
                ++finished;
                model.last = e;
                // An open graph is drawn again: a new picture, not yet saved or printed.
                if (App()->existing(WindowKind::Graph)) {
                    model.dirty = "yes";
                    model.kept = false;
                }
            }
        });
        // Clear replaces the whole table: what it held is what Undo will bring back.
        connect(main->ClearBtn, &QPushButton::pressed, this, [this] {
            clearing = tableTexts();
            replacing = true;
        });
        connect(main->ClearBtn, &QPushButton::clicked, this, [this] {
            replacing = false;
            model.beforeClear = clearing;
            titleExpected = QString();
            model.dirty = "no";
            model.analysis = model.totalsShown = model.resultsShown = false;
        });
        // Any other change to the table is the latest: Undo is the field's own again.
        for (int k = 1; k <= 10; ++k)
            for (CountField* field : {main->Normal[k], main->Nnormal[k]})
                connect(field, &QLineEdit::textChanged, this, [this] {
                    if (!replacing) model.beforeClear.reset();
                });
        connect(main->titlefld, &QLineEdit::textChanged, this, [this] {
            if (!replacing) model.beforeClear.reset();
        });
        connect(main->GraphBtn, &QPushButton::pressed, this,
                [this] { model.graphWasOpen = App()->existing(WindowKind::Graph) != nullptr; });
        connect(main->GraphBtn, &QPushButton::clicked, this, [this] {
            ++graphCommands;
            if (model.analysis) {
                model.dirty = "yes";
                // A new graph window is a new graph: nothing of it is kept yet.
                if (!model.graphWasOpen) model.kept = false;
                if (!usable(App()->existing(WindowKind::Graph)) || !messages().texts.isEmpty())
                    problem = "Graph did not open the graph of a finished analysis";
            } else if (messages().texts !=
                       QStringList{"Enter data and Calculate before asking for a Graph"}) {
                problem = "Graph without an analysis did not refuse";
            }
        });
        for (int k = 1; k <= 10; ++k)
            for (CountField* field : {main->Normal[k], main->Nnormal[k]})
                connect(field, &QLineEdit::textChanged, this,
                        [this] { model.resultsShown = false; });
    }

    // Close on the graph, by its button or its close box: it asks exactly when the graph has
    // not been kept since Graph last showed it.
    void closeGraph(const std::function<void(GraphWnd*)>& close) {
        const bool asks = !model.kept;
        close(existing<GraphWnd>(WindowKind::Graph));
        auto* caution = existing<CautionWnd>(WindowKind::Caution);
        if ((caution && caution->isVisible()) != asks)
            problem = QString(asks ? "Close did not ask about an unsaved graph"
                                   : "Close asked needlessly") +
                      QString(" (dirty %1, caution %2, graph %3)")
                          .arg(QString::fromStdString(App()->dirty))
                          .arg(caution ? (caution->isVisible() ? "shown" : "hidden") : "none")
                          .arg(App()->existing(WindowKind::Graph) ? "open" : "closed");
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
            {"type", 30, free, [this](Rng& r) { typeInto(target(randomField(r)), randomText(r)); }},
            {"edit key", 8, free,
             [this](Rng& r) {
                 static const Qt::Key keys[] = {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Left,
                                                Qt::Key_Right,     Qt::Key_Home,   Qt::Key_End,
                                                Qt::Key_Return,    Qt::Key_Escape, Qt::Key_Tab};
                 QTest::keyClick(target(randomField(r)), keys[pick(r, 9)]);
             }},
            {"paste", 6, free,
             [this](Rng& r) {
                 pasteInto(target(randomField(r)), pick(r, 2) ? randomText(r) : pastedCount(r));
             }},
            {"Ctrl+Z", 2, free,
             [this](Rng& r) {
                 QWidget* field = target(randomField(r));
                 if (!model.beforeClear) {
                     QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
                     return;
                 }
                 // In any field, right after Clear: the table comes back, not the field's text.
                 undoClear("Ctrl+Z",
                           [field] { QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier); });
             }},
            {"Calculate", 14, free, [this](Rng&) { main->CalcBtn->click(); }},
            {"Clear", 1, free, [this](Rng&) { main->ClearBtn->click(); }},
            {"Graph", 6, free, [this](Rng&) { main->GraphBtn->click(); }},
            {"?", 2, free, [this](Rng&) { QTest::mousePress(main->Qbtn, Qt::LeftButton); }},
            {"menu", 4, free,
             [this](Rng& r) {
                 static const char* items[] = {
                     "FilePrint",     "EditUndo",  "EditCut",         "EditCopy",
                     "EditPaste",     "EditClear", "ControlMenuItem", "DescriptionMenuItem",
                     "AboutMenuItem", "AboutROC"};
                 const QString item = items[pick(r, 10)];
                 const bool inMain = QApplication::activeWindow() == main;
                 // Undo right after Clear, in the main window, brings the table back whole.
                 if (item == "EditUndo" && inMain && model.beforeClear)
                     return undoClear("Edit > Undo", [item] { App()->menu().dispatch(item); });
                 if (item.startsWith("Edit") && inMain) target(main->focusWidget());
                 App()->menu().dispatch(item);
             }},
            {"graph Close", 4, graphOpen,
             [this](Rng&) { closeGraph([](GraphWnd* g) { g->CloseBtn->click(); }); }},
            {"graph Copy", 2, graphOpen,
             [this](Rng&) {
                 ++graphCommands;
                 existing<GraphWnd>(WindowKind::Graph)->CopyBtn->click();
             }},
            {"graph Save", 2, graphOpen,
             [this](Rng& r) {
                 ++graphCommands;
                 const int answer = pick(r, 3);
                 saveDialog().next.reset();
                 if (answer == 1)
                     saveDialog().next = platform::SaveChoice{folder.filePath("g.png"), "png"};
                 if (answer == 2)
                     saveDialog().next = platform::SaveChoice{"/proc/nowhere/g.png", "png"};
                 existing<GraphWnd>(WindowKind::Graph)->SaveBtn->click();
                 // Only a picture really written keeps the graph; a cancel or a failed write
                 // (with its message) leaves it as it was.
                 if (answer == 1) {
                     model.dirty = "no";
                     model.kept = true;
                 }
                 messages().texts.clear();
             }},
            {"graph Print", 2, graphOpen,
             [this](Rng& r) {
                 ++graphCommands;
                 printer().cancel = pick(r, 2) == 0;
                 existing<GraphWnd>(WindowKind::Graph)->PrintBtn->click();
                 if (!printer().cancel) {
                     model.dirty = "no";
                     model.kept = true;
                 }
             }},
            {"Yes", 3, asking,
             [this](Rng&) {
                 existing<CautionWnd>(WindowKind::Caution)->YesBtn->click();
                 model.dirty = "no";
             }},
            {"No", 3, asking,
             [](Rng&) { existing<CautionWnd>(WindowKind::Caution)->NoBtn->click(); }},
            {"caution close box", 1, asking,
             [](Rng&) { existing<CautionWnd>(WindowKind::Caution)->close(); }},
            {"close box", 2, free,
             [this](Rng& r) {
                 const WindowKind kinds[] = {WindowKind::Graph, WindowKind::Description,
                                             WindowKind::About};
                 const WindowKind kind = kinds[pick(r, 3)];
                 if (kind == WindowKind::Graph && existing<GraphWnd>(kind))
                     closeGraph([](GraphWnd* g) { g->close(); });
                 else if (QWidget* w = App()->existing(kind))
                     w->close();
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
                 existing<DescriptionWnd>(WindowKind::Description)->FilePrint_Action();
             }},
        };
    }

    QString checkResults() const {
        const ResultArea* shown[] = {main->AUCfld, main->SEfld, main->zFld, main->pFld};
        static const char* names[] = {"AUCfld", "SEfld", "zFld", "pFld"};
        if (model.resultsShown) {
            for (int i = 0; i < 4; ++i)
                if (!model.last.results[i].contains(shown[i]->text()))
                    return QString("%1 shows \"%2\", expected \"%3\"")
                        .arg(names[i], shown[i]->text(), model.last.results[i].join("\" or \""));
            if (main->zFld->isHidden()) return "z hidden with the results on show";
        } else {
            for (const ResultArea* area : {main->AUCfld, main->SEfld, main->pFld})
                if (!area->text().isEmpty()) return "results left on show after an edit";
            if (!main->zFld->isHidden() && !main->zFld->text().isEmpty())
                return "z left on show after an edit";
        }
        return {};
    }

    QString checkTotals() const {
        const QLineEdit* fields[] = {main->Row1, main->Row2, main->total};
        for (const QLineEdit* field : fields)
            if (field->isHidden() == model.totalsShown)
                return field->objectName() + (model.totalsShown ? " hidden" : " shown");
        for (int k = 1; k <= 10; ++k)
            if (main->Col[k]->isHidden() == (model.totalsShown && k <= model.last.columns))
                return QString("Col%1 %2")
                    .arg(k)
                    .arg(main->Col[k]->isHidden() ? "hidden" : "shown");
        if (!model.totalsShown) return {};
        const QString expected[] = {model.last.row1, model.last.row2, model.last.total};
        for (int i = 0; i < 3; ++i)
            if (fields[i]->text() != expected[i])
                return QString("%1 shows %2, expected %3")
                    .arg(fields[i]->objectName(), fields[i]->text(), expected[i]);
        for (int k = 1; k <= 10; ++k)
            if (main->Col[k]->text() != model.last.col[k])
                return QString("Col%1 shows %2, expected %3")
                    .arg(k)
                    .arg(main->Col[k]->text(), model.last.col[k]);
        return {};
    }

    QString check() {
        if (!problem.isEmpty()) return problem;
        if (!warnings.isEmpty()) return "Qt warned: " + warnings.join("; ");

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
        const QString title = main->titlefld->text();
        if (title.size() > 52 || title.contains('\n') || title.contains('\r'))
            return "title \"" + title + "\" is not one line of at most 52";

        const QString expectedUndo = model.beforeClear ? "Clear" : "";
        if (main->windowUndoName() != expectedUndo)
            return QString("the window would undo \"%1\", expected \"%2\"")
                .arg(main->windowUndoName(), expectedUndo);
        if (titleExpected && title != *titleExpected)
            return "the title is \"" + title + "\", expected \"" + *titleExpected + "\"";
        if (!titleExpected && !titleEdited && title != titleBefore)
            return "the title changed from \"" + titleBefore + "\" to \"" + title + "\"";

        if (App()->dirty != model.dirty)
            return QString("dirty is \"%1\", expected \"%2\"")
                .arg(QString::fromStdString(App()->dirty), QString::fromStdString(model.dirty));
        if (QString found = checkTotals(); !found.isEmpty()) return found;
        if (QString found = checkResults(); !found.isEmpty()) return found;

        if (!model.analysis) return {};
        const auto& s = *App();
        if (s.fpr[1] != 1 || s.tpr[1] != 1) return "point 1 is not (1, 1)";
        for (int j = 1; j <= 11; ++j) {
            if (!std::isfinite(s.fpr[j]) || !std::isfinite(s.tpr[j]) || !std::isfinite(s.auc[j]))
                return QString("not finite at %1").arg(j);
            if (j < 11 && (s.fpr[j] < s.fpr[j + 1] || s.tpr[j] < s.tpr[j + 1]))
                return QString("rates rise at %1").arg(j);
        }
        if (s.nc != model.last.columns) return QString("nc %1").arg(s.nc);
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
        watchTheMainWindow();
        warnings.clear();
        earlierHandler = qInstallMessageHandler(collectWarnings);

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
            titleBefore = main->titlefld->text();
            titleEdited = false;
            titleExpected.reset();
            action->run(rng);
            // Deliver what the action posted, as the event loop would between a user's actions:
            // left queued, the events pile up and each new post scans them all.
            QCoreApplication::sendPostedEvents();
            printer().pages.clear();

            const QString found = check();
            if (!found.isEmpty()) {
                qInstallMessageHandler(earlierHandler);
                QStringList recent(log.begin(), log.end());
                QFAIL(qPrintable(QString("seed %1, action %2: %3 (last actions: %4)")
                                     .arg(seed)
                                     .arg(i)
                                     .arg(found, recent.join(", "))));
            }
        }
        qInstallMessageHandler(earlierHandler);
        std::printf("session: %lld actions, %lld Calculates of which %lld finished, %lld graph "
                    "commands, %lld tables brought back by Undo, seed %llu\n",
                    static_cast<long long>(total), calculates, finished, graphCommands, tableUndos,
                    seed);
        // A session that never finishes an analysis would leave the graph untried.
        QVERIFY(total < 1000 || finished * 4 > calculates);
    }

    void cleanupTestCase() { resetApplication(); }
};

DALVIRA_TEST_MAIN(SessionTest)
#include "session_test.moc"
