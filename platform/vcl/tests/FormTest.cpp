/*
 * Checks how a window opens, closes and answers, both with its modal loop running and with its
 * answer given by a Prompts object. ProbeForm counts the hooks the window calls, and showModalAnd
 * queues an action that plays the user once the loop runs. The Prompts tests install an object for
 * the length of a scope; modal windows and file dialogs then ask it and show nothing.
 */
#include "platform/vcl/Form.h"

#include "platform/vcl/Button.h"
#include "platform/vcl/Prompts.h"
#include "testsupport/Windows.h"

#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A window that counts its hooks and can refuse to close.
class ProbeForm : public vcl::Form {
public:
    // The two buttons answer mrYes and mrNo so that their results differ from the mrCancel of a
    // closed window, and each test can tell which way the window was closed.
    ProbeForm() {
        setClientSize(200, 100);
        ok = new vcl::Button(this);
        ok->ModalResult = vcl::mrYes;
        ok->setDefault(true);
        cancel = new vcl::Button(this);
        cancel->ModalResult = vcl::mrNo;
        setCancelButton(cancel);
    }
    int shows = 0;
    int closes = 0;
    bool allowClose = true;
    vcl::Button* ok;
    vcl::Button* cancel;

protected:
    void FormShow() override { ++shows; }
    bool FormCloseQuery() override { return allowClose; }
    void FormClose() override { ++closes; }
};

// Runs action inside the modal loop that showModal starts.
int showModalAnd(vcl::Form& form, std::function<void()> action) {
    // A zero timer fires only when an event loop runs, hence inside showModal, which blocks until
    // the window closes. The form is the timer's context, so the action is dropped if the form is
    // destroyed first.
    QTimer::singleShot(0, &form, std::move(action));
    return form.showModal();
}

TEST(Form, ModalResults) {
    struct Case {
        const char* name;
        std::function<void(ProbeForm&)> action;
        int result;
    } cases[] = {
        {"button with a result", [](ProbeForm& f) { f.ok->click(); }, vcl::mrYes},
        {"Enter presses the default button", [](ProbeForm& f) { QTest::keyClick(&f, Qt::Key_Return); },
         vcl::mrYes},
        {"Escape presses the cancel button", [](ProbeForm& f) { QTest::keyClick(&f, Qt::Key_Escape); },
         vcl::mrNo},
        {"close box", [](ProbeForm& f) { testsupport::pressCloseBox(f); }, vcl::mrCancel},
        {"close by code", [](ProbeForm& f) { f.close(); }, vcl::mrCancel},
        {"result set by code", [](ProbeForm& f) { f.setModalResult(vcl::mrOk); }, vcl::mrOk},
    };
    for (const auto& c : cases) {
        // A new window for each case, so that the counts of one below are that case's own.
        ProbeForm form;
        // The lambda may capture by reference because showModal returns before this expression
        // ends.
        EXPECT_EQ(showModalAnd(form, [&] { c.action(form); }), c.result) << c.name;
        EXPECT_FALSE(form.isVisible()) << c.name;
        EXPECT_EQ(form.shows, 1) << c.name;
        EXPECT_EQ(form.closes, 1) << c.name;
    }
}

TEST(Form, EscapeWithoutCancelButtonDoesNothing) {
    ProbeForm form;
    form.setCancelButton(nullptr);
    bool stillOpen = false;
    const int result = showModalAnd(form, [&] {
        QTest::keyClick(&form, Qt::Key_Escape);
        // Read before the click on the next line, which closes the window and would hide the
        // answer.
        stillOpen = form.isVisible();
        form.ok->click();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, vcl::mrYes);
}

TEST(Form, CloseQueryCanRefuse) {
    ProbeForm form;
    form.allowClose = false;
    bool stillOpen = false;
    const int result = showModalAnd(form, [&] {
        testsupport::pressCloseBox(form);
        // This close is refused as well, and its mrYes must not remain as the window's result.
        form.ok->click();
        // Queued again so that the loop makes another pass first: if the refused click had ended
        // it, the window would be gone by then and the action would not close it with mrNo.
        QTimer::singleShot(0, &form, [&] {
            stillOpen = form.isVisible();
            form.allowClose = true;
            form.cancel->click();
        });
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, vcl::mrNo);
    // Two refused attempts came before, and neither may reach FormClose.
    EXPECT_EQ(form.closes, 1);
}

TEST(Form, WindowWithoutCloseBoxClosesOnlyByCode) {
    ProbeForm form;
    form.setCloseBox(false);
    form.show();
    // The press must have no effect here, while close() below still works.
    testsupport::pressCloseBox(form);
    EXPECT_TRUE(form.isVisible());
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.closes, 1);
}

TEST(Form, ClosingAHiddenWindowDoesNothing) {
    ProbeForm form;
    form.close();
    EXPECT_EQ(form.closes, 0);
    form.show();
    // Showing a window that is already visible must not run FormShow again, nor closing a hidden
    // one FormClose.
    form.show();
    form.close();
    form.close();
    EXPECT_EQ(form.shows, 1);
    EXPECT_EQ(form.closes, 1);
}

TEST(Form, FixedClientSizeAndAnchors) {
    vcl::Form form;
    form.setClientSize(300, 100);
    auto* right = new QWidget(&form);
    right->setGeometry(200, 10, 80, 20);
    auto* stretched = new QWidget(&form);
    stretched->setGeometry(10, 40, 270, 20);
    form.anchor(right, vcl::AnchorTop | vcl::AnchorRight);
    form.anchor(stretched, vcl::AnchorLeft | vcl::AnchorTop | vcl::AnchorRight);
    // The window becomes 50 wider. The control anchored only to the right moves from x 200 to 250
    // at the same width; the one anchored on both sides stays at x 10 and widens from 270 to 320.
    form.setClientWidth(350);
    EXPECT_EQ(form.width(), 350);
    // Equal minimum and maximum keep the user from resizing the window, so both have to follow a
    // new client width.
    EXPECT_EQ(form.minimumWidth(), 350);
    EXPECT_EQ(form.maximumWidth(), 350);
    EXPECT_EQ(right->geometry(), QRect(250, 10, 80, 20));
    EXPECT_EQ(stretched->geometry(), QRect(10, 40, 320, 20));
}

// Answers every form with a fixed result without showing it.
class AnswerAll : public vcl::Prompts {
public:
    // Returning true tells showModal that the window has been answered; the result set here is
    // what it returns.
    bool answerModal(vcl::Form& form) override {
        ++asked;
        form.setModalResult(vcl::mrOk);
        return true;
    }
    std::optional<QStringList> openFiles(const vcl::OpenFilesRequest& request) override {
        lastTitle = request.title;
        return QStringList{QStringLiteral("/tmp/a.sdf"), QStringLiteral("/tmp/b.sdf")};
    }
    // An optional that holds an empty string, not an empty optional: the answer is given, and it
    // names no folder.
    std::optional<QString> chooseFolder(const vcl::FolderRequest&) override { return QString(); }
    std::optional<QString> saveFile(const vcl::SaveFileRequest& request) override {
        return request.folder + u'/' + request.fileName;
    }
    int asked = 0;
    QString lastTitle;
};

TEST(Prompts, AnswerModalFormsAndFileDialogsInPlaceOfTheUser) {
    AnswerAll answers;
    // The scope refers to the object, so the object is declared first and outlives it.
    vcl::ScopedPrompts scope(answers);
    ProbeForm form;
    EXPECT_EQ(form.showModal(), vcl::mrOk);
    EXPECT_EQ(form.shows, 0);
    EXPECT_EQ(answers.asked, 1);
    EXPECT_EQ(vcl::openFilesDialog({nullptr, QStringLiteral("Open"), {}, {}, true}).size(), 2);
    EXPECT_EQ(answers.lastTitle, QStringLiteral("Open"));
    EXPECT_TRUE(
        vcl::chooseFolderDialog({nullptr, QStringLiteral("Browse for folder"), QStringLiteral("/tmp")})
            .isEmpty());
    EXPECT_EQ(
        vcl::saveFileDialog({nullptr, QStringLiteral("Save"), QStringLiteral("/tmp"), QStringLiteral("a")}),
        QStringLiteral("/tmp/a"));
}

TEST(Prompts, ScopeRestoresThePreviousPrompts) {
    AnswerAll outer;
    AnswerAll inner;
    vcl::ScopedPrompts outerScope(outer);
    {
        // Scopes nest like the blocks they stand in: the end of the inner one brings back the
        // outer object, not none.
        vcl::ScopedPrompts innerScope(inner);
        EXPECT_EQ(vcl::prompts(), &inner);
    }
    EXPECT_EQ(vcl::prompts(), &outer);
}

} // namespace
