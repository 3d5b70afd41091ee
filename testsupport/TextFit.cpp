/*
 * Finds text in a window that does not fit the room it is given. clippedTexts() checks the window
 * title, then walks the child controls and hands those of a known class to the matching check,
 * which appends a line to the shared list for what it finds cut. Sizes come from font metrics, the
 * style and the current geometry, so the window must already be laid out at the size under test.
 * titleBarOf() works out a title bar from style metrics instead of asking the real window frame.
 */
#include "testsupport/TextFit.h"

#include "platform/vcl/ProgramName.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QTextDocument>

namespace testsupport {
namespace {

QString describe(const QWidget& control, const QString& text, const QString& why) {
    const QString name = control.objectName().isEmpty()
                             ? QString::fromLatin1(control.metaObject()->className())
                             : control.objectName();
    // The three-argument arg() fills the places in one pass, so a "%2" or "%3" within the
    // control's own text is left as it is.
    return QStringLiteral("%1 \"%2\": %3").arg(name, text, why);
}

// Gives the text as it is drawn. The doubled ampersand is parked as \x01 while single ones are
// removed: "Save && &Close" becomes "Save & Close".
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
    // Rich text is laid out as a document, since font metrics would measure the tags as text. The
    // document margin is set to 0 because it would otherwise add to the size.
    if (Qt::mightBeRichText(text) && label.textFormat() != Qt::PlainText) {
        QTextDocument document;
        document.setDefaultFont(label.font());
        document.setDocumentMargin(0);
        document.setHtml(text);
        if (label.wordWrap())
            document.setTextWidth(width);
        return document.size().toSize();
    }
    // The height of 100000 is in effect no limit, so a wrapped text grows downwards and its true
    // height comes back. Without word wrap the result may be wider than the given width.
    const int flags = Qt::TextExpandTabs | (label.wordWrap() ? Qt::TextWordWrap : 0);
    return label.fontMetrics().boundingRect(QRect(0, 0, width, 100000), flags, text).size();
}

void checkLabel(const QLabel& label, QStringList& clipped) {
    if (label.text().isEmpty())
        return;
    const QRect room =
        label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    // The room's width goes in as the wrapping width, so a wrapped label usually fails by height;
    // it fails by width when a single word is too long for a line.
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
    // The contents rectangle of a check box or radio button leaves out its indicator. Other button
    // classes, such as QToolButton, are not checked.
    if (qobject_cast<const QCheckBox*>(&button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(&button))
        contents = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<const QPushButton*>(&button))
        return;
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    // Measured without the mnemonic marks, which take no space. An icon adds its width and 4
    // pixels: a text 60 wide with a 16-pixel icon needs 80.
    int needed = button.fontMetrics().horizontalAdvance(text);
    if (!button.icon().isNull())
        needed += button.iconSize().width() + 4;
    if (needed > room.width() || button.fontMetrics().height() > room.height())
        clipped << describe(button, text,
                            QStringLiteral("needs %1 wide, has %2").arg(needed).arg(room.width()));
}

// A text edit without a scroll bar cuts what its view cannot show; its bar's range says how much.
void checkPlainText(const QPlainTextEdit& edit, QStringList& clipped) {
    if (edit.verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff || edit.document()->isEmpty())
        return;
    // QPlainTextEdit scrolls by lines, not pixels, so this maximum is a count of lines, and 0 when
    // everything is in view.
    const int hiddenLines = edit.verticalScrollBar()->maximum();
    if (hiddenLines > 0)
        clipped << describe(edit, edit.toPlainText(), QStringLiteral("%1 line(s) cut").arg(hiddenLines));
}

void checkGroupBox(const QGroupBox& box, QStringList& clipped) {
    const QString title = withoutMnemonic(box.title());
    if (title.isEmpty())
        return;
    // Two average characters are added for the frame beside the title: a title 100 wide in a font
    // averaging 7 needs 114.
    const int needed = box.fontMetrics().horizontalAdvance(title) + box.fontMetrics().averageCharWidth() * 2;
    if (needed > box.width())
        clipped << describe(box, title, QStringLiteral("needs %1 wide, has %2").arg(needed).arg(box.width()));
}

// A combo box shows its chosen entry in its edit field; every entry must fit there.
void checkComboBox(const QComboBox& box, QStringList& clipped) {
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = box.isEditable();
    option.frame = box.hasFrame();
    // The style's edit field leaves out the arrow and the frame, so editable and frame must be set
    // in the option before asking.
    const int room =
        box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box).width();
    for (int i = 0; i < box.count(); ++i) {
        const QString text = box.itemText(i);
        int needed = box.fontMetrics().horizontalAdvance(text);
        if (!box.itemIcon(i).isNull())
            needed += box.iconSize().width() + 4;
        if (needed > room)
            clipped << describe(box, text, QStringLiteral("needs %1 wide, has %2").arg(needed).arg(room));
    }
}

// A grid's header titles and cells, each against the width of its column, measured as the view
// itself measures them when it fits a column to its contents.
void checkTable(const QTableView& table, QStringList& clipped) {
    const QAbstractItemModel* model = table.model();
    if (!model)
        return;
    const QHeaderView* header = table.horizontalHeader();
    // QTableView makes sizeHintForColumn protected while its base class has it public. Called
    // through the base reference, the virtual call still runs the table's own version.
    const auto& view = static_cast<const QAbstractItemView&>(table);
    for (int col = 0; col < model->columnCount(); ++col) {
        // A hidden or zero-width column shows no text that could be cut.
        if (table.isColumnHidden(col) || table.columnWidth(col) == 0)
            continue;
        const int width = table.columnWidth(col);
        const QString title = model->headerData(col, Qt::Horizontal).toString();
        const int titleNeeds = header->sectionSizeHint(col);
        if (header->isVisible() && !title.isEmpty() && titleNeeds > width)
            clipped << describe(table, title,
                                QStringLiteral("header needs %1 wide, has %2").arg(titleNeeds).arg(width));
        // The hint counts the grid line, which the cells do not draw on.
        const int cellsNeed = view.sizeHintForColumn(col);
        if (cellsNeed > width) {
            // The hint gives a width but not the cell it came from, so the report names the text
            // with the most characters. That need not be the widest on screen: "iiii" is chosen
            // over "WWW".
            QString widest;
            for (int row = 0; row < model->rowCount(); ++row) {
                const QString text = model->index(row, col).data().toString();
                if (text.size() > widest.size())
                    widest = text;
            }
            clipped << describe(table, widest,
                                QStringLiteral("cells of column %1 need %2 wide, have %3")
                                    .arg(col)
                                    .arg(cellsNeed)
                                    .arg(width));
        }
    }
}

void checkWindowTitle(const QWidget& window, QStringList& clipped) {
    if (!window.isWindow() || window.windowTitle().isEmpty())
        return;
    // The width reported as needed is the full title plus what icon and buttons take. With a bar
    // 30 high, a window 300 wide has 300 - 4 * 30 = 180 for text; a title 200 wide then needs 120
    // + 200 = 320.
    const TitleBar bar = titleBarOf(window);
    if (bar.shownText != bar.fullText)
        clipped << describe(
            window, bar.fullText,
            QStringLiteral("title needs %1 wide, window has %2")
                .arg(window.width() - bar.textRoom + QFontMetrics(bar.font).horizontalAdvance(bar.fullText))
                .arg(window.width()));
}

void checkInsideParent(const QWidget& control, QStringList& clipped) {
    const QWidget* parent = control.parentWidget();
    // A child's geometry is in its parent's coordinates, as is the parent's rect(), so the two
    // compare directly. A window's geometry is on the screen instead, hence the exception.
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

TitleBar titleBarOf(const QWidget& window) {
    TitleBar bar;
    bar.fullText = vcl::titleBarText(window.windowTitle());
    bar.font = QApplication::font();
    bar.font.setBold(true);
    bar.height = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    constexpr int iconAndButtons = 4;
    // Icon and buttons are reckoned as four squares as high as the bar.
    bar.textRoom = window.width() - iconAndButtons * bar.height;
    const QFontMetrics metrics(bar.font);
    // A title exactly as wide as the room still counts as fitting. checkWindowTitle() recognises a
    // cut title by shownText differing from fullText.
    bar.shownText = metrics.horizontalAdvance(bar.fullText) <= bar.textRoom
                        ? bar.fullText
                        : metrics.elidedText(bar.fullText, Qt::ElideMiddle, bar.textRoom);
    return bar;
}

QStringList clippedTexts(const QWidget& window) {
    QStringList clipped;
    checkWindowTitle(window, clipped);
    const auto controls = window.findChildren<QWidget*>();
    for (const QWidget* control : controls) {
        // isVisibleTo() asks whether the control would show if the window did, so a window not on
        // screen can be checked too. Nested windows are left out, as their contents are not drawn
        // inside this one; their children are hidden to it only if the nested window is.
        if (!control->isVisibleTo(&window) || control->isWindow())
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(control))
            checkLabel(*label, clipped);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            checkButton(*button, clipped);
        else if (const auto* box = qobject_cast<const QGroupBox*>(control))
            checkGroupBox(*box, clipped);
        else if (const auto* combo = qobject_cast<const QComboBox*>(control))
            checkComboBox(*combo, clipped);
        else if (const auto* table = qobject_cast<const QTableView*>(control))
            checkTable(*table, clipped);
        else if (const auto* edit = qobject_cast<const QPlainTextEdit*>(control))
            checkPlainText(*edit, clipped);
        // Only direct children of the window and labels, buttons and tables at any depth must lie
        // within their parent. Other nested widgets, such as the contents of a scroll area, may
        // reach past it. A control can thus add both a text line and a position line.
        if (control->parentWidget() == &window || qobject_cast<const QLabel*>(control) ||
            qobject_cast<const QAbstractButton*>(control) || qobject_cast<const QTableView*>(control))
            checkInsideParent(*control, clipped);
    }
    return clipped;
}

} // namespace testsupport
