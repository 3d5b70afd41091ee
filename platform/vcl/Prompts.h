#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace vcl {

class Form;

struct OpenFilesRequest {
    QWidget* owner = nullptr;
    QString title;
    QString folder;
    QString filter; // "Measurement files (*.hvx *.sdf)"
    bool multiple = true;
};

struct FolderRequest {
    QWidget* owner = nullptr;
    QString title;
    QString folder;
};

struct SaveFileRequest {
    QWidget* owner = nullptr;
    QString title;
    QString folder;
    QString fileName; // proposed name
};

// Whatever a flow asks the user through a modal window or a file dialog passes through the
// installed Prompts first; tests install one that answers in place of the user. Without one (the
// running program) every window and dialog is shown for real.
class Prompts {
public:
    virtual ~Prompts() = default;
    // True when it answered the form (setting what the form's caller reads); the form is then
    // not shown.
    virtual bool answerModal(Form& form);
    // A list of files (empty for Cancel), or nothing to show the real dialog.
    virtual std::optional<QStringList> openFiles(const OpenFilesRequest& request);
    // A folder (empty for Cancel), or nothing to show the real dialog.
    virtual std::optional<QString> chooseFolder(const FolderRequest& request);
    // The path to save to (empty for Cancel), or nothing to show the real dialog.
    virtual std::optional<QString> saveFile(const SaveFileRequest& request);
};

Prompts* prompts();
void setPrompts(Prompts* prompts);

// Installs a Prompts for one scope and puts the previous one back.
class ScopedPrompts {
public:
    explicit ScopedPrompts(Prompts& prompts);
    ~ScopedPrompts();
    ScopedPrompts(const ScopedPrompts&) = delete;
    ScopedPrompts& operator=(const ScopedPrompts&) = delete;

private:
    Prompts* previous_;
};

// The file-open dialog: the chosen files, or an empty list when cancelled.
QStringList openFilesDialog(const OpenFilesRequest& request);
// The folder dialog: the chosen folder, or an empty text when cancelled.
QString chooseFolderDialog(const FolderRequest& request);
// The file-save dialog: the chosen path, or an empty text when cancelled.
QString saveFileDialog(const SaveFileRequest& request);

} // namespace vcl
