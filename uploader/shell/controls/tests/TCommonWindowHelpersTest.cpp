/*
 * Checks the shared helpers that empty a grid or combo box, untick grid boxes, fill a time zone
 * list, enable or disable a tree of widgets and ask for a folder. The tests build real widgets,
 * call a TCommon function and read the widget state back. Freed objects are measured through one
 * static counter, so a test that uses it has to leave it at zero for the next. The folder test
 * answers the dialog itself and inspects the request it received.
 */
#include "platform/core/TimeZoneCatalog.h"
#include "platform/vcl/Prompts.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/TInteger.h"
#include "shell/common/TCommon.h"
#include "shell/texts/TLocalizationHandler.h"
#include "testsupport/Languages.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Counts living instances to show that a container freed what it owned. Hand it over by
// unique_ptr: an implicit copy would not raise the count, yet its destructor would still lower it.
struct Counted {
    Counted() { ++alive; }
    ~Counted() { --alive; }
    static inline int alive = 0;
};

TEST(TCommonWindowHelpers, ClearGridLeavesTheHeaderAndOneEmptyRow) {
    vcl::StringGrid grid;
    grid.setColCount(3);
    grid.setCell(1, 0, QStringLiteral("Name"));
    grid.setRowCount(4);
    for (int row = 1; row < 4; ++row) {
        grid.setObject(0, row, std::make_unique<TInteger>(row));
        grid.setObject(2, row, std::make_unique<Counted>());
        grid.setRowObject(row, std::make_unique<Counted>());
        grid.addCheckBox(0, row, true);
        grid.addButton(2, row, 50, 18, QStringLiteral("Select"));
        grid.setCell(1, row, row == 2 ? QStringLiteral("B") : QStringLiteral("A"));
    }
    grid.setRowSelect(true);
    grid.table()->selectRow(1);
    grid.group(1);
    // Rows 1 to 3 hold one counted cell object and one counted row object, so 3 * 2 = 6. The
    // TInteger objects in column 0 are not counted.
    EXPECT_EQ(Counted::alive, 6);

    TCommon::clearGrid(&grid);
    EXPECT_FALSE(grid.isGrouped());
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.cell(1, 0), QStringLiteral("Name"));
    for (int col = 0; col < 3; ++col) {
        EXPECT_EQ(grid.cell(col, 1), QString());
        EXPECT_FALSE(grid.hasCheckBox(col, 1));
        EXPECT_FALSE(grid.hasButton(col, 1));
        EXPECT_FALSE(grid.hasObject(col, 1));
    }
    EXPECT_EQ(grid.rowObject<Counted>(1), nullptr);
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_TRUE(grid.selectedRows().empty());
    // A null grid has to be accepted without a crash.
    TCommon::clearGrid(nullptr);
}

TEST(TCommonWindowHelpers, UncheckGridCheckBoxesKeepsTheBoxes) {
    vcl::StringGrid grid;
    grid.setRowCount(3);
    grid.addCheckBox(0, 1, true);
    grid.addCheckBox(2, 2, true);
    TCommon::uncheckGridCheckBoxes(&grid);
    EXPECT_TRUE(grid.hasCheckBox(0, 1));
    EXPECT_FALSE(grid.isChecked(0, 1));
    EXPECT_FALSE(grid.isChecked(2, 2));
    // Cell (1, 1) had no box, and unticking must not create one.
    EXPECT_FALSE(grid.hasCheckBox(1, 1));
}

TEST(TCommonWindowHelpers, ClearComboBoxFreesItemObjectsQuietly) {
    QComboBox box;
    box.addItem(QStringLiteral("a"), QVariant::fromValue(vcl::CellObject::make(std::make_unique<Counted>())));
    box.addItem(QStringLiteral("b"), QVariant::fromValue(vcl::CellObject::make(std::make_unique<Counted>())));
    int changes = 0;
    // Connected after the items are in, so the index change from the first addItem is not counted.
    // Clearing moves the index from 0 to -1, which would show up here if the signal got through.
    QObject::connect(&box, &QComboBox::currentIndexChanged, [&] { ++changes; });
    TCommon::clearComboBox(&box);
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(changes, 0);
    box.addItem(QStringLiteral("c")); // events are attached again
    EXPECT_EQ(changes, 1);
}

TEST(TCommonWindowHelpers, FillTimeZoneComboBoxSelectsThisComputersZone) {
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "Europe/Helsinki");
    QComboBox box;
    box.addItem(QStringLiteral("old"));
    EXPECT_TRUE(TCommon::fillTimeZoneComboBox(&box));
    EXPECT_EQ(box.count(), static_cast<int>(timezonecatalog::zones().size()));
    EXPECT_EQ(box.findText(QStringLiteral("old")), -1);
    EXPECT_EQ(box.currentText(), timezonecatalog::findByWindowsId("FLE Standard Time")->displayText);
    // A null value means the variable was not set at all, which differs from an empty one. The
    // earlier state is put back because the environment is shared by the whole process.
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
}

TEST(TCommonWindowHelpers, SetControlsEnabledReachesEveryNestedControl) {
    QWidget window;
    auto* group = new QGroupBox(&window);
    auto* edit = new QLineEdit(group);
    auto* button = new QPushButton(&window);
    // Disabled beforehand to show that enabling does not bring back earlier states: this button
    // ends up enabled as well.
    button->setEnabled(false);
    TCommon::setControlsEnabled(&window, false);
    // The attribute marks a widget disabled by its own setEnabled(false). isEnabled() is also
    // false for a child that merely sits in a disabled parent, so it could not prove that the
    // helper reached the nested edit.
    for (QWidget* control : std::initializer_list<QWidget*>{&window, group, edit, button})
        EXPECT_TRUE(control->testAttribute(Qt::WA_ForceDisabled));
    TCommon::setControlsEnabled(&window, true);
    for (QWidget* control : std::initializer_list<QWidget*>{&window, group, edit, button})
        EXPECT_TRUE(control->isEnabled());
}

// Answers the folder dialog and remembers where it started.
class FolderAnswer : public vcl::Prompts {
public:
    explicit FolderAnswer(QString answer) : answer_(std::move(answer)) {}
    std::optional<QString> chooseFolder(const vcl::FolderRequest& request) override {
        asked = request;
        // The optional holds a value even when the answer is a null string, so the caller receives
        // an empty path and not nullopt.
        return answer_;
    }
    vcl::FolderRequest asked;

private:
    QString answer_;
};

TEST(TCommonWindowHelpers, BrowseForFolder) {
    QTemporaryDir start;
    const QString before = QDir::currentPath();
    FolderAnswer chosen(QStringLiteral("/srv/data"));
    {
        vcl::ScopedPrompts scope(chosen);
        // The title in the interface language.
        const std::pair<int, QString> titles[] = {
            {TLocalizationHandler::finnishSlot, QStringLiteral("Selaa kansioita")},
            {TLocalizationHandler::swedishSlot, QStringLiteral("Bläddra efter mapp")},
            {TLocalizationHandler::englishSlot, QStringLiteral("Browse for folder")},
        };
        // English comes last, which leaves the process in that language when the loop ends.
        for (const auto& [language, title] : titles) {
            testsupport::useLanguage(language);
            QString folder = start.path();
            TCommon::browseForFolder(folder, nullptr);
            EXPECT_EQ(folder, QStringLiteral("/srv/data"));
            EXPECT_EQ(chosen.asked.title, title);
            EXPECT_EQ(chosen.asked.folder, start.path());
        }
        QString empty;
        TCommon::browseForFolder(empty, nullptr);
        // With no folder given, the dialog starts in the current directory.
        EXPECT_EQ(chosen.asked.folder, before);
    }
    FolderAnswer cancelled{QString()};
    vcl::ScopedPrompts scope(cancelled);
    QString folder = start.path();
    TCommon::browseForFolder(folder, nullptr);
    // An empty answer replaces the path passed in; the starting folder is not kept.
    EXPECT_TRUE(folder.isEmpty());
    EXPECT_EQ(QDir::currentPath(), before); // no change of the current directory
}

} // namespace
