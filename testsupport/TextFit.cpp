#include "testsupport/TextFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

QString describe(const QWidget& control, const QString& text, const QString& why) {
    const QString name = control.objectName().isEmpty()
                             ? QString::fromLatin1(control.metaObject()->className())
                             : control.objectName();
    return QStringLiteral("%1 \"%2\": %3").arg(name, text, why);
}

QString withoutMnemonic(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

QString sizeText(QSize size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// The space the label's text needs inside its contents rectangle.
QSize labelTextSize(const QLabel& label, int width) {
    const QString text = label.text();
    if (Qt::mightBeRichText(text) && label.textFormat() != Qt::PlainText) {
        QTextDocument document;
        document.setDefaultFont(label.font());
        document.setDocumentMargin(0);
        document.setHtml(text);
        if (label.wordWrap())
            document.setTextWidth(width);
        return document.size().toSize();
    }
    const int flags = Qt::TextExpandTabs | (label.wordWrap() ? Qt::TextWordWrap : 0);
    return label.fontMetrics().boundingRect(QRect(0, 0, width, 100000), flags, text).size();
}

void checkLabel(const QLabel& label, QStringList& clipped) {
    if (label.text().isEmpty())
        return;
    const QRect room =
        label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    const QSize needed = labelTextSize(label, room.width());
    if (needed.width() > room.width() || needed.height() > room.height())
        clipped << describe(label, label.text(),
                            QStringLiteral("needs %1, has %2").arg(sizeText(needed), sizeText(room.size())));
}

void checkButton(const QAbstractButton& button, QStringList& clipped) {
    const QString text = withoutMnemonic(button.text());
    if (text.isEmpty())
        return;
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    if (qobject_cast<const QCheckBox*>(&button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(&button))
        contents = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<const QPushButton*>(&button))
        return;
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    int needed = button.fontMetrics().horizontalAdvance(text);
    if (!button.icon().isNull())
        needed += button.iconSize().width() + 4;
    if (needed > room.width() || button.fontMetrics().height() > room.height())
        clipped << describe(button, text,
                            QStringLiteral("needs %1 wide, has %2").arg(needed).arg(room.width()));
}

void checkGroupBox(const QGroupBox& box, QStringList& clipped) {
    const QString title = withoutMnemonic(box.title());
    if (title.isEmpty())
        return;
    const int needed = box.fontMetrics().horizontalAdvance(title) + box.fontMetrics().averageCharWidth() * 2;
    if (needed > box.width())
        clipped << describe(box, title, QStringLiteral("needs %1 wide, has %2").arg(needed).arg(box.width()));
}

void checkInsideParent(const QWidget& control, QStringList& clipped) {
    const QWidget* parent = control.parentWidget();
    if (!parent || control.isWindow() || parent->rect().contains(control.geometry()))
        return;
    const QRect area = control.geometry();
    clipped << describe(control, QString(),
                        QStringLiteral("reaches past its parent: %1,%2 %3 in %4")
                            .arg(area.x())
                            .arg(area.y())
                            .arg(sizeText(area.size()), sizeText(parent->size())));
}

} // namespace

QStringList clippedTexts(const QWidget& window) {
    QStringList clipped;
    const auto controls = window.findChildren<QWidget*>();
    for (const QWidget* control : controls) {
        if (!control->isVisibleTo(&window) || control->isWindow())
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(control))
            checkLabel(*label, clipped);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            checkButton(*button, clipped);
        else if (const auto* box = qobject_cast<const QGroupBox*>(control))
            checkGroupBox(*box, clipped);
        if (control->parentWidget() == &window || qobject_cast<const QLabel*>(control) ||
            qobject_cast<const QAbstractButton*>(control))
            checkInsideParent(*control, clipped);
    }
    return clipped;
}

void expectNoClippedText(const QWidget& window, const QString& context) {
    const QStringList clipped = clippedTexts(window);
    EXPECT_TRUE(clipped.isEmpty()) << context.toStdString() << ":\n  "
                                   << clipped.join(QStringLiteral("\n  ")).toStdString();
}

} // namespace testsupport
