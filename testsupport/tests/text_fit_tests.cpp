/*
 * Checks clippedTexts against a table of small windows. Each case's lambda fills a fresh window,
 * which is then shown and examined, and the test compares whether anything was reported with what
 * the case expects. Many cases come in pairs, one with room and one without, so that both a missed
 * text and a false report fail. The helpers give their controls to the window as children, which
 * deletes them at the end of the round.
 */
#include "testsupport/TextFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <QtMath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One window to check. Only whether clippedTexts reports something is compared, not which text, so
// a case should hold no second misfit that could hide a miss.
struct Case {
    const char* name;
    std::function<void(QWidget&)> build;
    bool clipped;
};

QLabel* label(QWidget& window, const QString& text, QRect area, bool wrap) {
    auto* control = new QLabel(text, &window);
    // The windows have no layout, so this area stays as given and alone decides whether the text
    // fits.
    control->setGeometry(area);
    control->setWordWrap(wrap);
    return control;
}

// One text serves both outcomes: it is too long for a line in the narrow controls and fits on one
// in those 380 wide.
const QString longText = QStringLiteral("Remember my answer and do not show this again");

// A message without scroll bars, four lines high, in a view `lines` lines of the font high.
QPlainTextEdit* message(QWidget& window, qreal lines) {
    auto* edit = new QPlainTextEdit(QStringLiteral("One\nTwo\nThree\nFour"), &window);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without frame, scroll bars and margin the height goes to the text lines alone, which makes
    // the sum below exact.
    edit->document()->setDocumentMargin(0);
    // At a line spacing of 16, 4 lines give a height of 65, enough for the 64 needed, while 3.6
    // lines give 59 and cut the last line.
    edit->setGeometry(10, 10, 200, qCeil(lines * QFontMetricsF(edit->font()).lineSpacing()) + 1);
    return edit;
}

QComboBox* combo(QWidget& window, const QStringList& items, int width) {
    auto* control = new QComboBox(&window);
    control->addItems(items);
    control->setGeometry(10, 10, width, 24);
    return control;
}

// A grid of one column with a header title and one cell.
QTableWidget* grid(QWidget& window, const QString& title, const QString& cell, int columnWidth) {
    auto* table = new QTableWidget(1, 1, &window);
    table->setHorizontalHeaderLabels({title});
    table->setItem(0, 0, new QTableWidgetItem(cell));
    table->setGeometry(10, 10, 380, 120);
    // The width is set outright, so a long title or cell does not widen the column.
    table->setColumnWidth(0, columnWidth);
    return table;
}

TEST(TextFit, FindsTextsThatDoNotFitTheirControls) {
    const Case cases[] = {
        {"label that fits",
         [](QWidget& w) {
             label(w, QStringLiteral("OK"), {10, 10, 100, 30}, false);
         },
         false},
        {"label too narrow",
         [](QWidget& w) {
             label(w, longText, {10, 10, 60, 30}, false);
         },
         true},
        {"wrapped label with room",
         [](QWidget& w) {
             label(w, longText, {10, 10, 120, 200}, true);
         },
         false},
        {"wrapped label too low",
         [](QWidget& w) {
             label(w, longText, {10, 10, 120, 16}, true);
         },
         true},
        {"rich text too low",
         [](QWidget& w) {
             label(w, QStringLiteral("<b>") + longText + QStringLiteral("</b>"), {10, 10, 120, 16}, true);
         },
         true},
        {"check box caption too long",
         [](QWidget& w) { (new QCheckBox(longText, &w))->setGeometry(10, 10, 150, 24); }, true},
        {"check box with room",
         [](QWidget& w) { (new QCheckBox(longText, &w))->setGeometry(10, 10, 380, 24); }, false},
        {"button caption too long",
         [](QWidget& w) { (new QPushButton(longText, &w))->setGeometry(10, 10, 80, 30); }, true},
        {"button mnemonic not counted",
         [](QWidget& w) { (new QPushButton(QStringLiteral("&Close"), &w))->setGeometry(10, 10, 90, 30); },
         false},
        {"group title too long",
         [](QWidget& w) { (new QGroupBox(longText, &w))->setGeometry(10, 10, 80, 60); }, true},
        {"control past the window edge",
         [](QWidget& w) {
             // The text fits its label, but the label ends at 450 in a window 400 wide, so only
             // the edge check can report it.
             label(w, QStringLiteral("OK"), {350, 10, 100, 30}, false);
         },
         true},
        {"combo box entry too long",
         [](QWidget& w) {
             // The short entry comes first and is the one shown, so the long one is found only
             // when the entries not shown are measured too.
             combo(w, {QStringLiteral("OK"), longText}, 120);
         },
         true},
        {"combo box with room for every entry",
         [](QWidget& w) {
             combo(w, {QStringLiteral("OK"), longText}, 380);
         },
         false},
        {"grid header title too long", [](QWidget& w) { grid(w, longText, QStringLiteral("OK"), 80); }, true},
        {"grid cell too long", [](QWidget& w) { grid(w, QStringLiteral("OK"), longText, 80); }, true},
        {"grid with room",
         [](QWidget& w) { grid(w, QStringLiteral("Device"), QStringLiteral("HW2-1"), 120); }, false},
        {"grid header with sort mark too narrow",
         [](QWidget& w) {
             QTableWidget* table = grid(w, QStringLiteral("Measurements"), QStringLiteral("1"), 10);
             table->horizontalHeader()->setSortIndicatorShown(true);
             // The sort mark must be on before this call, as the size hint then includes its room.
             // One pixel less is just too narrow, and it replaces the width of 10 given above.
             table->setColumnWidth(0, table->horizontalHeader()->sectionSizeHint(0) - 1);
         },
         true},
        {"grid reaching past its group box",
         [](QWidget& w) {
             auto* box = new QGroupBox(QStringLiteral("Devices"), &w);
             box->setGeometry(10, 10, 200, 150);
             auto* table = new QTableWidget(1, 1, box);
             // The table ends at 258 in a box 200 wide but still lies inside the window, so the
             // edge that counts is that of its direct parent.
             table->setGeometry(8, 20, 250, 120);
         },
         true},
        {"window title too long for the window",
         [](QWidget& w) {
             w.setWindowTitle(longText);
             w.resize(150, 300);
         },
         true},
        {"window title that fits", [](QWidget& w) { w.setWindowTitle(QStringLiteral("Options")); }, false},
        {"window title that fits only without the program's name the title bar adds",
         [](QWidget& w) {
             w.setWindowTitle(QStringLiteral("Send password"));
             w.resize(260, 300);
         },
         true},
        {"window title that is the program's name gets it once",
         [](QWidget& w) {
             w.setWindowTitle(QStringLiteral("Havelmoor Zeredira"));
             w.resize(320, 300);
         },
         false},
        {"message with room for every line", [](QWidget& w) { message(w, 4); }, false},
        {"message whose last line is cut", [](QWidget& w) { message(w, 3.6); }, true},
        {"hidden control skipped",
         [](QWidget& w) {
             // An explicit hide stays in force when the window is shown; otherwise show would make
             // the label visible too, and its 20 by 10 area is far too small.
             label(w, longText, {10, 10, 20, 10}, false)->hide();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        // Comes before build, so a case can set a size of its own, as the title cases do.
        window.resize(400, 300);
        c.build(window);
        // Children become visible only with their window. Without this call they would be skipped
        // as hidden, and cases expecting a clipped control would fail.
        window.show();
        const QStringList clipped = testsupport::clippedTexts(window);
        EXPECT_EQ(!clipped.isEmpty(), c.clipped) << clipped.join(u'\n').toStdString();
    }
}

} // namespace
