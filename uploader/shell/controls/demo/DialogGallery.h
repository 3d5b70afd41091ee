#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

// One of each dialog and control of the shell, set up as the program uses them, for the demo
// program and the screenshot test.
struct GalleryItem {
    QString name;
    std::unique_ptr<QWidget> widget;
    bool modal; // shown with showModal() in the demo
};

// Binds the localized controls to the program's text table first.
std::vector<GalleryItem> buildDialogGallery();
