#include "testsupport/TextFit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Case {
    const char* name;
    std::function<void(QWidget&)> build;
    bool clipped;
};

QLabel* label(QWidget& window, const QString& text, QRect area, bool wrap) {
    auto* control = new QLabel(text, &window);
    control->setGeometry(area);
    control->setWordWrap(wrap);
    return control;
}

const QString longText = QStringLiteral("Remember my answer and do not show this again");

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
             label(w, QStringLiteral("OK"), {350, 10, 100, 30}, false);
         },
         true},
        {"hidden control skipped",
         [](QWidget& w) {
             label(w, longText, {10, 10, 20, 10}, false)->hide();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(400, 300);
        c.build(window);
        window.show();
        const QStringList clipped = testsupport::clippedTexts(window);
        EXPECT_EQ(!clipped.isEmpty(), c.clipped) << clipped.join(u'\n').toStdString();
    }
}

} // namespace
