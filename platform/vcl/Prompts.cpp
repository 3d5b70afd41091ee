/*
 * Puts file and folder questions to the installed Prompts object first and to Qt's dialogs when it
 * gives no answer. A nullopt means not answered, while an empty value is an answer and keeps the
 * dialog from opening. ScopedPrompts swaps an object in for one scope.
 */
#include "platform/vcl/Prompts.h"

#include <QFileDialog>

namespace vcl {
namespace {

// Not owned: whoever installs an object must keep it alive until it is replaced.
Prompts* installed = nullptr;

} // namespace

bool Prompts::answerModal(Form&) {
    return false;
}

std::optional<QStringList> Prompts::openFiles(const OpenFilesRequest&) {
    return std::nullopt;
}

std::optional<QString> Prompts::chooseFolder(const FolderRequest&) {
    return std::nullopt;
}

std::optional<QString> Prompts::saveFile(const SaveFileRequest&) {
    return std::nullopt;
}

Prompts* prompts() {
    return installed;
}

void setPrompts(Prompts* prompts) {
    installed = prompts;
}

ScopedPrompts::ScopedPrompts(Prompts& prompts) : previous_(installed) {
    installed = &prompts;
}

// Nested scopes must end in reverse order, or an object whose scope is over is installed again.
ScopedPrompts::~ScopedPrompts() {
    installed = previous_;
}

QStringList openFilesDialog(const OpenFilesRequest& request) {
    if (installed)
        if (auto answer = installed->openFiles(request))
            return *answer;
    if (request.multiple)
        return QFileDialog::getOpenFileNames(request.owner, request.title, request.folder, request.filter);
    const QString file =
        QFileDialog::getOpenFileName(request.owner, request.title, request.folder, request.filter);
    // A cancelled dialog returns an empty name, which must become an empty list and not a list
    // holding one empty name.
    return file.isEmpty() ? QStringList() : QStringList{file};
}

QString chooseFolderDialog(const FolderRequest& request) {
    if (installed)
        if (auto answer = installed->chooseFolder(request))
            return *answer;
    return QFileDialog::getExistingDirectory(request.owner, request.title, request.folder,
                                             QFileDialog::ShowDirsOnly);
}

QString saveFileDialog(const SaveFileRequest& request) {
    if (installed)
        if (auto answer = installed->saveFile(request))
            return *answer;
    return QFileDialog::getSaveFileName(request.owner, request.title,
                                        request.folder + u'/' + request.fileName);
}

} // namespace vcl
