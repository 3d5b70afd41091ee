#include "shell/controls/demo/DialogGallery.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

// Saves a picture of each dialog and control into the build tree for reviewers.
TEST(Screenshots, OneOfEachDialogAndControl) {
    const QDir folder(QStringLiteral(SCREENSHOT_DIR));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    std::vector<GalleryItem> gallery = buildDialogGallery();
    ASSERT_FALSE(gallery.empty());
    for (GalleryItem& item : gallery) {
        item.widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(item.widget.get())) << item.name.toStdString();
        const QPixmap picture = item.widget->grab();
        const QString path = folder.filePath(item.name + QStringLiteral(".png"));
        ASSERT_TRUE(picture.save(path)) << path.toStdString();
        const QImage saved(path);
        EXPECT_EQ(saved.size(), item.widget->size()) << item.name.toStdString();
        item.widget->hide();
    }
}
