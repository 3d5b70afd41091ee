#include "shell/controls/demo/DialogGallery.h"
#include "testsupport/Windows.h"

#include <gtest/gtest.h>

// Saves a picture of each dialog and control into the build tree for reviewers.
TEST(Screenshots, OneOfEachDialogAndControl) {
    std::vector<GalleryItem> gallery = buildDialogGallery();
    ASSERT_FALSE(gallery.empty());
    for (GalleryItem& item : gallery) {
        testsupport::saveScreenshot(*item.widget, item.name);
        item.widget->hide();
    }
}
