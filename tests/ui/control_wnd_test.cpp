/*
 * Drives the program's main window, a ControlWnd, through QtTest by sending key clicks, mouse
 * clicks, pastes, drops and activation changes to its widgets, then checking what the widgets show
 * and what App() holds. Before each test function, init takes a window from launchToMainWindow.
 * Beeps and message boxes are read back through the support helpers beeps() and messages().
 * Expected geometry comes from designedLayout, which is written apart from the layout table the
 * window is built from. Expected numbers come from the worked examples. cleanupTestCase resets the
 * application once every test has run.
 */
#include "support/test_app.h"
#include "support/worked_examples.h"

#include "platform/canvas.h"
#include "ui/common/app_context.h"
#include "ui/info/about_wnd.h"
#include "ui/main/control_wnd.h"
#include "ui/main/control_wnd_layout.h"
#include "ui/main/controls.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

using namespace dalvira;
using namespace dalvira::test;

namespace {

// One control as designed: its object name, its geometry within the window, whether it is shown at
// launch, and whether Tab can stop on it.
struct Expected {
    QString name;
    QRect rect;
    bool visible;
    bool tabStop;
};

// Left edge of the column for cut score k, 45 pixels apart. For example, k = 1 gives 125 and k =
// 10 gives 125 + 405 = 530, so a 40-wide field in the last column ends at 570, where total begins.
int column(int k) {
    return 125 + 45 * (k - 1);
}

// The main window as designed, written out independently of the layout table.
QList<Expected> designedLayout() {
    // Fixed controls first. The loop below adds four controls for each cut score, and all four
    // share one x position.
    QList<Expected> rows = {
        {"ROCtitle2", {73, 0, 482, 64}, true, false},
        {"copyright", {73, 48, 535, 16}, true, false},
        {"Qbtn", {20, 109, 30, 20}, true, false},
        {"StaticText12", {190, 113, 72, 20}, true, false},
        {"StaticText13", {402, 113, 88, 20}, true, false},
        {"PopupArrow2", {272, 120, 6, 10}, true, false},
        {"PopupArrow1", {393, 120, 6, 10}, true, false},
        {"Rectangle1", {20, 133, 560, 30}, true, false},
        {"Rectangle2", {20, 161, 560, 32}, true, false},
        {"Rectangle3", {20, 191, 560, 32}, true, false},
        {"StaticText11", {26, 138, 110, 20}, true, false},
        {"StaticText14", {24, 167, 100, 20}, true, false},
        {"StaticText15", {24, 197, 100, 20}, true, false},
        {"Row1", {580, 171, 30, 15}, false, false},
        {"Row2", {580, 200, 30, 15}, false, false},
        {"total", {570, 229, 40, 15}, false, false},
        {"StaticText16", {20, 266, 41, 20}, true, false},
        {"titlefld", {67, 265, 508, 20}, true, true},
        {"StaticText17", {25, 305, 42, 15}, true, false},
        {"AUCfld", {67, 302, 60, 20}, true, true},
        {"StaticText18", {139, 303, 100, 20}, true, false},
        {"SEfld", {240, 302, 60, 20}, true, true},
        {"Label01", {380, 303, 30, 20}, true, false},
        {"zFld", {408, 302, 60, 20}, true, true},
        {"StaticText19", {488, 303, 30, 20}, true, false},
        {"pFld", {513, 302, 60, 20}, true, true},
        {"ttText", {513, 320, 60, 20}, true, false},
        {"CalcBtn", {19, 360, 100, 30}, true, false},
        {"ClearBtn", {260, 360, 100, 30}, true, false},
        {"GraphBtn", {492, 360, 100, 30}, true, false},
    };
    // Ten cut scores give 40 more rows: a caption, the two count fields and a column total. Only
    // the two count fields are tab stops, and the Col totals start hidden.
    for (int k = 1; k <= 10; ++k) {
        rows.append({QString("StaticText%1").arg(k), {column(k), 138, 40, 20}, true, false});
        rows.append({QString("Normal%1").arg(k), {column(k), 167, 40, 20}, true, true});
        rows.append({QString("Nnormal%1").arg(k), {column(k), 197, 40, 20}, true, true});
        rows.append({QString("Col%1").arg(k), {column(k), 229, 40, 15}, false, false});
    }
    return rows;
}

// The lists index from zero, while the fields index from 1, so entry i goes to field i + 1.
// keyClicks types the text key by key, so the field's key filter and length limit apply as they
// would to a user. Fields past the end of a list stay empty.
void fill(ControlWnd* w, const QStringList& normal, const QStringList& abnormal) {
    for (int i = 0; i < normal.size(); ++i)
        QTest::keyClicks(w->Normal[i + 1], normal[i]);
    for (int i = 0; i < abnormal.size(); ++i)
        QTest::keyClicks(w->Nnormal[i + 1], abnormal[i]);
}

// Types a worked example's normal and abnormal counts, after converting them to QStrings.
void fill(ControlWnd* w, const WorkedExample& example) {
    fill(w, qStrings(example.normal), qStrings(example.abnormal));
}

} // namespace

// Each private slot is one test. QtTest calls init before every one, so w is a freshly launched
// main window each time.
class ControlWndTest : public QObject {
    Q_OBJECT

    ControlWnd* w = nullptr;

    // Enters the first worked example and presses Calculate, the starting point for tests that
    // need results on show.
    void calculateFirstExample() {
        fill(w, firstExample());
        QTest::mouseClick(w->CalcBtn, Qt::LeftButton);
    }

private slots:
    // The isActiveWindow check matters because several tests depend on keyboard focus landing in
    // this window.
    void init() {
        w = launchToMainWindow();
        QVERIFY(w->isActiveWindow());
    }

    // Equal minimum and maximum sizes fix the window's size. Together with the missing maximize
    // hint, this leaves no way to enlarge it.
    void layoutAsDesigned() {
        QCOMPARE(w->objectName(), QString("ControlWnd"));
        QCOMPARE(w->windowTitle(), QString("Dalvira"));
        QCOMPARE(w->centralWidget()->size(), QSize(620, 410));
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w->windowFlags() & Qt::WindowMinimizeButtonHint);
        // isHidden reports the widget's own hidden state, so this compares launch visibility even
        // for controls whose parent is not yet shown. The tab-stop check tests only the TabFocus
        // bit, which StrongFocus also contains.
        for (const Expected& e : designedLayout()) {
            QWidget* control = child(w, e.name);
            QCOMPARE(control->geometry(), e.rect);
            QVERIFY2(control->isHidden() != e.visible, qPrintable(e.name));
            QVERIFY2(bool(control->focusPolicy() & Qt::TabFocus) == e.tabStop, qPrintable(e.name));
        }
        QCOMPARE(child<QLabel>(w, "StaticText13")->text(), QString("Most Abnormal"));
        QCOMPARE(child<QLabel>(w, "ttText")->text(), QString("two-tailed"));
        // The title control must have a backdrop loaded, not just text.
        QVERIFY(!w->ROCtitle2->backdrop().isNull());
        // The two ends of the scale are set at one size, whatever fitting either needed.
        QCOMPARE(w->findChild<QLabel*>("StaticText12")->font().pixelSize(),
                 w->findChild<QLabel*>("StaticText13")->font().pixelSize());
    }

    void everyMemberHoldsTheControlOfItsName() {
        // The layout table says which member keeps each control; a wrong role or cut score
        // there leaves a member empty or holding a neighbour.
        QList<std::pair<QWidget*, QString>> members = {
            {w->ROCtitle2, "ROCtitle2"}, {w->copyright, "copyright"}, {w->Qbtn, "Qbtn"},
            {w->Row1, "Row1"},           {w->Row2, "Row2"},           {w->total, "total"},
            {w->titlefld, "titlefld"},   {w->AUCfld, "AUCfld"},       {w->SEfld, "SEfld"},
            {w->zFld, "zFld"},           {w->pFld, "pFld"},           {w->CalcBtn, "CalcBtn"},
            {w->ClearBtn, "ClearBtn"},   {w->GraphBtn, "GraphBtn"},
        };
        // Indexes 1 to 10 are the cut scores. Slot 0 of each array is checked separately below and
        // must stay empty.
        for (int k = 1; k <= 10; ++k)
            members << std::pair<QWidget*, QString>{w->Normal[k], QString("Normal%1").arg(k)}
                    << std::pair<QWidget*, QString>{w->Nnormal[k], QString("Nnormal%1").arg(k)}
                    << std::pair<QWidget*, QString>{w->Col[k], QString("Col%1").arg(k)};
        for (const auto& [member, name] : members) {
            QVERIFY2(member, qPrintable(name));
            QCOMPARE(member->objectName(), name);
        }
        // The arrays are 1-based: index 0 is never filled with a control.
        QVERIFY(!w->Normal[0] && !w->Nnormal[0] && !w->Col[0]);
    }

    // There are 22 stops in all: ten normal fields, ten abnormal fields, the title and z. The 23rd
    // Tab press must come back to Normal[1], which shows the order wraps rather than leaving the
    // window.
    void tabRunsThroughCountsTitleAndShownResults() {
        w->Normal[1]->setFocus();
        QList<QWidget*> order;
        for (int i = 0; i < 23; ++i) {
            order << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        for (int k = 1; k <= 10; ++k)
            QCOMPARE(order[k - 1], w->Normal[k]);
        for (int k = 1; k <= 10; ++k)
            QCOMPARE(order[k + 9], w->Nnormal[k]);
        QCOMPARE(order[20], w->titlefld);
        // At launch only z is enabled among the results, so Tab goes to it and then round.
        QCOMPARE(order[21], w->zFld);
        QCOMPARE(order[22], w->Normal[1]);

        // With z hidden and the other results disabled, the title's next Tab skips every result
        // and wraps straight to the first count.
        QTest::keyClicks(w->Normal[1], "1"); // withdraws the results: z is hidden now
        w->titlefld->setFocus();
        QTest::keyClick(w->titlefld, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->Normal[1]);
    }

    // Typing "12a" keeps "12" and beeps once, for the letter.
    void keyFilterLetsDigitsAndControlKeysThrough() {
        CountField* field = w->Normal[3];
        QTest::keyClicks(field, "12a");
        QCOMPARE(field->text(), QString("12"));
        QCOMPARE(beeps().count, 1);

        for (const char* refused : {" ", "-", ".", "+", "e"})
            QTest::keyClicks(field, refused);
        // An accented letter is sent with its own text, so it reaches the filter as a non-digit
        // character rather than as a named key.
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_Eacute, QStringLiteral("\u00e9"),
                            Qt::NoModifier);
        QCOMPARE(field->text(), QString("12"));
        QCOMPARE(beeps().count, 7);

        // None of these keys beeps. Starting with the cursor after "12": Left and Right return it
        // to the end, Delete at the end removes nothing, and Backspace removes the 2. Return and
        // Escape are checked here only for their effect on beeping.
        for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Delete, Qt::Key_Backspace,
                            Qt::Key_Return, Qt::Key_Escape, Qt::Key_Home})
            QTest::keyClick(field, key);
        QCOMPARE(beeps().count, 7);
        QCOMPARE(field->text(), QString("1")); // only Backspace changed the text
    }

    // Of "12345", the first four digits go in and the fifth is dropped. Likewise the title keeps
    // 52 of its 53 characters.
    void fieldsHoldAtMostFourDigitsAndTitle52() {
        QTest::keyClicks(w->Nnormal[10], "12345");
        QCOMPARE(w->Nnormal[10]->text(), QString("1234"));
        QTest::keyClicks(w->titlefld, QString(53, 'x'));
        QCOMPARE(w->titlefld->text().size(), 52);
        QCOMPARE(beeps().count, 0); // refused by the field's limit, not by the key filter
    }

    // Each row describes one paste into Normal[5]: the text typed first, the selection or cursor,
    // the clipboard text, and the expected result.
    void pastedCountGoesInWholeOrNotAtAll_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("selectFrom"); // the cursor when nothing is selected
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after"); // empty: the field must stay as it was, with a beep
        // Builds one named data row, so the cases below read as one line each.
        const auto row = [](const char* name, const char* before, int from, int length,
                            const QString& pasted, const char* after) {
            QTest::newRow(name) << QString(before) << from << length << pasted << QString(after);
        };
        // Taken, trimmed of what a spreadsheet cell or a careless selection brings along.
        row("cell with LF", "", 0, 0, "8\n", "8");
        row("cell with CR LF", "", 0, 0, "8\r\n", "8");
        row("leading blank", "", 0, 0, " 8", "8");
        row("tabs and blanks", "", 0, 0, "\t42 \n", "42");
        row("leading zeros", "", 0, 0, "0042", "0042");
        row("added at the end", "12", 2, 0, "34", "1234");
        row("added in front", "12", 0, 0, "9", "912");
        row("replaces the selection", "1234", 1, 2, "56", "1564");
        row("replaces all", "1234", 0, 4, "9876", "9876");
        // Refused whole: never a count cut short or read from part of the text.
        row("too long", "", 0, 0, "123456", "");
        // "12" plus "345" would make five digits: refused, and the field keeps "12".
        row("too long with what stays", "12", 2, 0, "345", "");
        // Replacing only the "2" in "1234" with "56" would give "15634", five digits, so the whole
        // paste is refused.
        row("selection too short", "1234", 1, 1, "56", "");
        row("letters", "", 0, 0, "12ab", "");
        row("sign", "", 0, 0, "-5", "");
        row("inner blank", "", 0, 0, "1 2", "");
        // A digit from another script still counts as a non-ASCII character and is refused.
        row("other script's digit", "", 0, 0, QStringLiteral("\u0663"), "");
        // Trimming leaves nothing to paste, and that counts as a refusal: "5" stays and the field
        // beeps.
        row("only blanks", "5", 1, 0, " \n", "");
    }
    void pastedCountGoesInWholeOrNotAtAll() {
        QFETCH(QString, before);
        QFETCH(int, selectFrom);
        QFETCH(int, selected);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        CountField* field = w->Normal[5];
        QTest::keyClicks(field, before);
        field->setSelection(selectFrom, selected);
        // With nothing selected, the cursor alone decides where the pasted text goes. It is set
        // again explicitly after the empty selection.
        if (selected == 0) field->setCursorPosition(selectFrom);
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        // An empty expected result means a refusal: the text typed before must remain, with
        // exactly one beep.
        QCOMPARE(field->text(), after.isEmpty() ? before : after);
        QCOMPARE(beeps().count, after.isEmpty() ? 1 : 0);
    }

    // Several counts at once, as a spreadsheet copies a row or a column: this field and the
    // ones after it in its row, or nothing at all and a beep.
    void pastedRowsFillTheFollowingFields_data() {
        // into is the 1-based index of the normal field that receives the paste. The counts spread
        // rightwards from there.
        QTest::addColumn<int>("into");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QStringList>("row"); // Normal1..10 afterwards; empty: refused
        QTest::newRow("a row, tab-separated")
            << 3 << "40\t22\t12\t8\t3"
            << QStringList{"1", "2", "40", "22", "12", "8", "3", "", "", ""};
        QTest::newRow("a row with a line break after it")
            << 1 << "40\t22\t12\r\n"
            << QStringList{"40", "22", "12", "", "", "", "", "", "", ""};
        QTest::newRow("a column, one a line")
            << 8 << "7\n0008\n9" << QStringList{"1", "2", "3", "", "", "", "", "7", "0008", "9"};
        QTest::newRow("comma-separated, blanks around")
            << 2 << " 5, 6 ,7 " << QStringList{"1", "5", "6", "7", "", "", "", "", "", ""};
        QTest::newRow("CR LF between")
            << 1 << "1\r\n2" << QStringList{"1", "2", "3", "", "", "", "", "", "", ""};
        QTest::newRow("ten from the first")
            << 1 << "1\t2\t3\t4\t5\t6\t7\t8\t9\t10"
            << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
        // Four values pasted from field 8 would need fields 8 to 11, but only three fields remain,
        // so nothing is placed.
        QTest::newRow("too many values") << 8 << "1\t2\t3\t4" << QStringList();
        QTest::newRow("a word among them") << 1 << "40\tn/a\t12" << QStringList();
        QTest::newRow("a fraction among them") << 1 << "40\t2.5\t12" << QStringList();
        QTest::newRow("a count too long") << 1 << "40\t12345" << QStringList();
        // An empty cell refuses the whole paste instead of being skipped or left blank.
        QTest::newRow("an empty cell between") << 1 << "40\t\t12" << QStringList();
        QTest::newRow("a negative count") << 1 << "40,-3" << QStringList();
    }
    void pastedRowsFillTheFollowingFields() {
        QFETCH(int, into);
        QFETCH(QString, pasted);
        QFETCH(QStringList, row);
        // The row before each paste is "1", "2", "3" and seven empty fields. A refused paste must
        // leave exactly this row.
        const QStringList before = {"1", "2", "3", "", "", "", "", "", "", ""};
        for (int k = 1; k <= 10; ++k)
            QTest::keyClicks(w->Normal[k], before[k - 1]);
        // A count in the abnormal row shows that a long paste never spills over from Normal[10]
        // into the next row.
        QTest::keyClicks(w->Nnormal[1], "9");
        QApplication::clipboard()->setText(pasted);
        w->Normal[into]->setFocus();
        // Selecting everything lets the paste replace the first field's own text. In the first
        // row, into = 3 replaces "3" with "40".
        w->Normal[into]->selectAll();
        QTest::keyClick(w->Normal[into], Qt::Key_V, Qt::ControlModifier);
        QStringList after;
        for (int k = 1; k <= 10; ++k)
            after << w->Normal[k]->text();
        QCOMPARE(after, row.isEmpty() ? before : row);
        QCOMPARE(beeps().count, row.isEmpty() ? 1 : 0);
        QCOMPARE(w->Nnormal[1]->text(), QString("9")); // the other row is never reached
        if (row.isEmpty()) return;
        // The pasted counts withdraw the results as typed ones do, and the first field's own
        // Undo takes back its part.
        QVERIFY(w->AUCfld->text().isEmpty());
        // One Undo in the receiving field restores its previous text, for example "3" when into =
        // 3.
        QTest::keyClick(w->Normal[into], Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w->Normal[into]->text(), before[into - 1]);
    }

    void droppedAndMenuPastedCountsFollowTheSameRule() {
        CountField* field = w->Normal[2];
        // Sends a drag-enter and then a drop carrying text, and reports whether the field accepted
        // the drop.
        const auto drop = [field](const QString& text) {
            QMimeData data;
            data.setText(text);
            QDragEnterEvent enter(QPoint(20, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(field, &enter); // makes the field the drop's target
            QDropEvent event(QPointF(20, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(field, &event);
            return event.isAccepted();
        };
        QVERIFY(drop("7\r\n"));
        QCOMPARE(field->text(), QString("7"));
        // Five digits exceed the limit, so the drop is refused, the text stays "7" and one beep is
        // recorded.
        QVERIFY(!drop("98765"));
        QCOMPARE(field->text(), QString("7"));
        QCOMPARE(beeps().count, 1);

        // The field's own context menu pastes by the same rule.
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                    field->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(field, &menuEvent);
        // The keyboard context-menu event opens the field's menu as the active popup. The menu's
        // own paste action is then used.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction* paste = CountField::pasteAction(menu);
        QVERIFY(paste);
        // Pasting "1234" after the "7" would give "71234", five digits, so it is refused and the
        // second beep is recorded.
        field->setCursorPosition(1);
        QApplication::clipboard()->setText("1234");
        paste->trigger();
        QCOMPARE(field->text(), QString("7"));
        QCOMPARE(beeps().count, 2);
        // Trimming " 12\n" leaves "12", which goes in after the "7" to give "712".
        QApplication::clipboard()->setText(" 12\n");
        paste->trigger();
        QCOMPARE(field->text(), QString("712"));
        // The menu is closed so an open popup cannot catch the input of later tests.
        menu->close();
    }

    void pastedTitleStaysOnOneLine() {
        // Both line endings, CR LF and LF, each become one space, giving a single line.
        QApplication::clipboard()->setText("Reader 1\r\nsession 2\nfinal");
        w->titlefld->setFocus();
        QTest::keyClick(w->titlefld, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w->titlefld->text(), QString("Reader 1 session 2 final"));
        // Unlike a count field, the title keeps what fits, cut at 52 characters, rather than
        // refusing the whole paste.
        QApplication::clipboard()->setText(QString(60, 'x'));
        QTest::keyClick(w->titlefld, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w->titlefld->text().size(), 52);
    }

    void resultsCanBeCopiedButNotEdited() {
        calculateFirstExample();
        QApplication::clipboard()->setText("9");
        // Typing, Home, Backspace and Ctrl+V are all tried on each result. Any change to the shown
        // text fails the test.
        for (ResultArea* result : {w->AUCfld, w->SEfld, w->zFld, w->pFld}) {
            const QString shown = result->text();
            result->setFocus();
            QTest::keyClicks(result, "9");
            QTest::keyClick(result, Qt::Key_Home);
            QTest::keyClicks(result, "9");
            QTest::keyClick(result, Qt::Key_Backspace);
            QTest::keyClick(result, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(result->text(), shown);
        }
        // Select-all followed by copy must put the shown area on the clipboard. This replaces the
        // "9" set above.
        QTest::keyClick(w->AUCfld, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w->AUCfld, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), qText(firstExample().area));
    }

    // One data row for each worked example, named after it. The test body looks the example up
    // again by that name.
    void calculateShowsTotalsAndResults_data() {
        QTest::addColumn<QString>("example");
        for (const WorkedExample& example : workedExamples())
            QTest::newRow(example.name.c_str()) << qText(example.name);
    }
    void calculateShowsTotalsAndResults() {
        QFETCH(QString, example);
        // Finds the example whose name matches this data row.
        const WorkedExample& e = workedExample(example.toStdString());
        fill(w, e);
        QTest::mouseClick(w->CalcBtn, Qt::LeftButton);
        QVERIFY(messages().texts.isEmpty());
        QCOMPARE(w->AUCfld->text(), qText(e.area));
        QCOMPARE(w->SEfld->text(), qText(e.se));
        QCOMPARE(w->zFld->text(), qText(e.z));
        QCOMPARE(w->pFld->text(), qText(e.p));
        QVERIFY(w->AUCfld->isEnabled() && w->SEfld->isEnabled() && w->pFld->isEnabled());
        QVERIFY(!w->zFld->isHidden());
        QCOMPARE(w->Row1->text(), qText(e.normalTotal));
        QCOMPARE(w->Row2->text(), qText(e.abnormalTotal));
        QCOMPARE(w->total->text(), qText(e.total));
        QVERIFY(!w->Row1->isHidden() && !w->Row2->isHidden() && !w->total->isHidden());
        // The number of column totals in the example sets how many Col fields must show.
        const int nc = int(e.columnTotals.size());
        for (int k = 1; k <= nc; ++k) {
            QCOMPARE(w->Col[k]->text(), qText(e.columnTotals[std::size_t(k - 1)]));
            QVERIFY(!w->Col[k]->isHidden());
        }
        // Columns past the last used cut score stay hidden but hold "0".
        for (int k = nc + 1; k <= 10; ++k) {
            QVERIFY(w->Col[k]->isHidden());
            QCOMPARE(w->Col[k]->text(), QString("0"));
        }
        QCOMPARE(App()->nc, nc);
    }

    void aStopThroughTheFields() {
        fill(w, secondExample());
        QTest::mouseClick(w->CalcBtn, Qt::LeftButton);
        QCOMPARE(w->AUCfld->text(), qText(secondExample().area));

        QTest::keyClick(w->Nnormal[3], Qt::Key_Backspace); // cut score 3 now half filled
        QTest::mouseClick(w->CalcBtn, Qt::LeftButton);
        QCOMPARE(
            messages().texts,
            QStringList{"There must be data for both Normal and Nonnormal cases at Cut Score 3"});
        // A single Warning here means Calculate stopped rather than only adding a note.
        QVERIFY(messages().kinds == std::vector{platform::MessageKind::Warning}); // a stop
        // The stop takes back the totals shown by the first Calculate, and App()->area below is
        // reset to zero.
        QVERIFY(w->Row1->isHidden() && w->total->isHidden() && w->Col[1]->isHidden());
        QCOMPARE(App()->area, 0.0);
        QCOMPARE(App()->roc[1][2], 6);
        QCOMPARE(App()->roc[1][3], 0);
    }

    void warningComesBeforeTheResults() {
        fill(w, {"7", "3"}, {"2", "8"});
        // Starting at true makes the test fail if onShow never runs, that is, if no message is
        // shown at all.
        bool resultsShownDuringWarning = true;
        // The callback runs while the message is on show and records whether any result or total
        // was already visible at that moment.
        messages().onShow = [&](const QString&) {
            resultsShownDuringWarning = !w->AUCfld->text().isEmpty() || !w->Row1->isHidden();
        };
        QTest::mouseClick(w->CalcBtn, Qt::LeftButton);
        QCOMPARE(
            messages().texts,
            QStringList{"2 cutpoints may not reliably define a curve. Use 5 or more if possible."});
        QVERIFY(messages().kinds == std::vector{platform::MessageKind::Information}); // a note
        QVERIFY(!resultsShownDuringWarning);
        // Results are shown without a leading zero, as ".75" and ".0252".
        QCOMPARE(w->AUCfld->text(), QString(".75"));
        QCOMPARE(w->pFld->text(), QString(".0252"));
    }

    void editingACountWithdrawsTheResults() {
        calculateFirstExample();
        // Editing the title alone is not what withdraws the results here; the count typed next
        // does.
        QTest::keyClicks(w->titlefld, "Sample A");
        QTest::keyClicks(w->Normal[10], "1");
        QVERIFY(w->AUCfld->text().isEmpty() && w->SEfld->text().isEmpty() &&
                w->pFld->text().isEmpty());
        QVERIFY(!w->AUCfld->isEnabled() && !w->SEfld->isEnabled() && !w->pFld->isEnabled());
        QVERIFY(w->zFld->isHidden());
        QCOMPARE(w->titlefld->text(), QString("Sample A")); // the user's own text stays
        QVERIFY(!w->Row1->isHidden());                      // totals of the last Calculate stay
        QCOMPARE(w->Row1->text(), qText(firstExample().normalTotal));
        QVERIFY(App()->area > 0); // Graph would still show the last calculated table

        // Already withdrawn, a further edit keeps a title typed since, and one typed first.
        QTest::keyClicks(w->titlefld, " B");
        QTest::keyClicks(w->Normal[10], "2");
        QTest::keyClick(w->Nnormal[2], Qt::Key_Backspace);
        QCOMPARE(w->titlefld->text(), QString("Sample A B"));
        QVERIFY(w->zFld->isHidden() && !w->AUCfld->isEnabled());
    }

    void clearEmptiesEverything() {
        calculateFirstExample();
        QTest::keyClicks(w->titlefld, "Sample A");
        // Set by hand so the check below can show that Clear sets it to "no".
        App()->dirty = "yes";
        QTest::mouseClick(w->ClearBtn, Qt::LeftButton);
        for (int k = 1; k <= 10; ++k)
            QVERIFY(w->Normal[k]->text().isEmpty() && w->Nnormal[k]->text().isEmpty());
        QVERIFY(w->titlefld->text().isEmpty() && w->AUCfld->text().isEmpty());
        QVERIFY(w->Row1->isHidden() && w->Row2->isHidden() && w->total->isHidden());
        for (int k = 1; k <= 10; ++k)
            QVERIFY(w->Col[k]->isHidden());
        QVERIFY(w->zFld->isHidden() && !w->pFld->isEnabled());
        QCOMPARE(App()->area, 0.0);
        QCOMPARE(App()->nc, 0);
        QCOMPARE(App()->roc[3][5], 0);
        QCOMPARE(App()->dirty, std::string("no"));
        // QTRY_COMPARE polls until focus arrives, so focus moving after the click has returned
        // still passes.
        QTRY_COMPARE(QApplication::focusWidget(), w->Normal[1]);
        QTest::mouseClick(w->GraphBtn, Qt::LeftButton);
        QCOMPARE(messages().texts,
                 QStringList{"Enter data and Calculate before asking for a Graph"});
    }

    void graphRefusedWithoutAnAnalysis() {
        QTest::mouseClick(w->GraphBtn, Qt::LeftButton);
        QCOMPARE(messages().texts,
                 QStringList{"Enter data and Calculate before asking for a Graph"});
        QVERIFY(messages().kinds == std::vector{platform::MessageKind::Warning});
        // A refused Graph leaves dirty as it was, an empty string at launch.
        QCOMPARE(App()->dirty, std::string()); // unchanged

        // A single cut score stops Calculate, so there is no analysis to graph.
        fill(w, {"5"}, {"5"}); // one category: Calculate stops
        QTest::mouseClick(w->CalcBtn, Qt::LeftButton);
        // Clearing the messages from Calculate's stop leaves only Graph's refusal to compare.
        messages().texts.clear();
        QTest::mouseClick(w->GraphBtn, Qt::LeftButton);
        QCOMPARE(messages().texts,
                 QStringList{"Enter data and Calculate before asking for a Graph"});
        // The refusal creates no graph window either.
        QVERIFY(!App()->existing(WindowKind::Graph));
    }

    void reversedTableOpensTheGraph() {
        fill(w, {"0", "0", "5"}, {"5", "5", "0"}); // a test scored the wrong way: area 0
        QTest::mouseClick(w->CalcBtn, Qt::LeftButton);
        // An area of exactly zero shows as "0". It is still an analysis, so the refusal seen
        // elsewhere cannot rest on the area being zero.
        QCOMPARE(w->AUCfld->text(), QString("0"));
        messages().texts.clear();
        QTest::mouseClick(w->GraphBtn, Qt::LeftButton);
        QVERIFY(messages().texts.isEmpty());
        QWidget* graph = App()->existing(WindowKind::Graph);
        QVERIFY(graph && graph->isVisible());
        // Opening the graph marks the state as "yes".
        QCOMPARE(App()->dirty, std::string("yes"));
    }

    void activationHidesAboutAndDisablesResults() {
        calculateFirstExample();
        QVERIFY(w->AUCfld->isEnabled());
        // The About window comes from App()->shared and is shown in front of the main window.
        QWidget* about = App()->shared(WindowKind::About);
        showInFront(about);
        QVERIFY(QTest::qWaitForWindowActive(about));
        showInFront(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        QVERIFY(about->isHidden());
        // Coming back to the main window hides About and disables these three results.
        QVERIFY(!w->AUCfld->isEnabled() && !w->SEfld->isEnabled() && !w->pFld->isEnabled());
        QCOMPARE(w->AUCfld->text(), qText(firstExample().area)); // disabled, still on show
        // z stays shown and enabled even though its neighbours are disabled.
        QVERIFY(!w->zFld->isHidden() && w->zFld->isEnabled());
    }

    void totalsLookAsTheirStyleSheetDrewThem() {
        // The totals were once drawn by a style sheet; drawn by hand they must not move a pixel.
        QWidget host;
        // Builds a reference field styled with a style sheet: grey border, white background, and
        // the text colour given to this control's name in the layout table. It copies the real
        // field's geometry, font and text, and returns its image for a pixel-by-pixel comparison.
        const auto styledLike = [&host](QLineEdit* field) {
            QColor colour;
            for (const auto& design : control_layout::controls())
                if (design.name == field->objectName()) colour = design.color;
            auto* styled = new QLineEdit(&host);
            styled->setStyleSheet(
                QString("QLineEdit { border: 1px solid #808080; background: white;"
                        " color: %1; padding: 0px 1px; }")
                    .arg(colour.name()));
            styled->setGeometry(field->geometry());
            styled->setFont(field->font());
            styled->setText(field->text());
            return styled->grab().toImage();
        };
        calculateFirstExample();
        QList<QLineEdit*> totals = {w->Row1, w->Row2, w->total};
        // Only Col[1] to Col[9] are compared; Col[10] is left out.
        for (int k = 1; k <= 9; ++k)
            totals << w->Col[k];
        for (QLineEdit* field : totals)
            QVERIFY2(field->grab().toImage() == styledLike(field), qPrintable(field->objectName()));
        // Wider than its column: the text runs under the border the same way.
        w->Col[1]->setText("99999999");
        QVERIFY(w->Col[1]->grab().toImage() == styledLike(w->Col[1]));
    }

    void screenReadersHearWhatEachFieldHolds() {
        // Each control paired with the accessible name a screen reader should read for it.
        const struct {
            QWidget* control;
            const char* spoken;
        } cases[] = {{w->Normal[3], "Normal cases, cut score 3"},
                     {w->Nnormal[10], "Abnormal cases, cut score 10"},
                     {w->titlefld, "Title of the analysis"},
                     {w->AUCfld, "Area under the curve"},
                     {w->SEfld, "Standard error of the area"},
                     {w->zFld, "z statistic"},
                     {w->pFld, "Two-tailed p value"},
                     {w->Col[4], "Total of cut score 4"},
                     {w->Qbtn, "Description of ROC analysis"}};
        for (const auto& c : cases) {
            // The interface must exist before its Name text can be compared.
            QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(c.control);
            QVERIFY(spoken);
            QCOMPARE(spoken->text(QAccessible::Name), QString(c.spoken));
        }
    }

    // The same Return check is run once from a count field and once from the title.
    void returnInACountFieldOrTheTitleCalculates_data() {
        QTest::addColumn<bool>("inTitle");
        QTest::newRow("count field") << false;
        QTest::newRow("title") << true;
    }
    void returnInACountFieldOrTheTitleCalculates() {
        QFETCH(bool, inTitle);
        fill(w, firstExample());
        QTest::keyClicks(w->titlefld, "Study A");
        // The cast gives both arms of the conditional one pointer type.
        QTest::keyClick(inTitle ? static_cast<QWidget*>(w->titlefld) : w->Nnormal[4],
                        Qt::Key_Return);
        QCOMPARE(w->AUCfld->text(), qText(firstExample().area));
        QCOMPARE(w->titlefld->text(), QString("Study A"));
        // No beep shows that Return is not refused by the count field's key filter.
        QCOMPARE(beeps().count, 0);
    }

    // The real box, as the program shows it: the platform's icon for each kind, text as given.
    void realMessageBoxShowsTheIconOfItsKind() {
        // Builds the platform's own message box from qtServices with default arguments, not the
        // recorded one used by the other tests.
        const std::unique_ptr<platform::MessageBox> box = platform::qtServices({}).messageBox;
        const struct {
            platform::MessageKind kind;
            QMessageBox::Icon icon;
        } kinds[] = {{platform::MessageKind::Warning, QMessageBox::Warning},
                     {platform::MessageKind::Information, QMessageBox::Information}};
        for (const auto& k : kinds) {
            QMessageBox::Icon seen = QMessageBox::NoIcon;
            QString text;
            // The timer fires inside the box's modal loop. It reads the active modal QMessageBox,
            // records its icon and text, and accepts it so that show returns.
            QTimer::singleShot(0, [&] {
                auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                // If no modal box is active, nothing is recorded and seen stays NoIcon, so the
                // comparison below fails.
                if (!shown) return;
                seen = shown->icon();
                text = shown->text();
                QVERIFY(!shown->iconPixmap().isNull());
                shown->accept();
            });
            // The comparisons that follow depend on show returning only after the timer above has
            // closed the box.
            box->show(w, "No data. Enter data for cutscores.", k.kind);
            QCOMPARE(seen, k.icon);
            QCOMPARE(text, QString("No data. Enter data for cutscores."));
        }
    }

    // Runs once after every test, leaving the application reset.
    void cleanupTestCase() { resetApplication(); }
};

// Expands to the test program's entry point, which runs this class's tests.
DALVIRA_TEST_MAIN(ControlWndTest)
#include "control_wnd_test.moc"
