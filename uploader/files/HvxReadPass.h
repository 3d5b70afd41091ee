#pragma once

#include "files/WorkerHooks.h"
#include "files/XercesHvxHandler.h"
#include "files/Zipper.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>

// One reading of an HVX file, as the HVX reader thread runs it: unzips the archive's data.xml (its
// other entries are checked, never written) into the working folder when an archive is given,
// parses data.xml and hands the handler's
// notifications to the window on the user-interface thread. Inside a notification the window may
// hold() the reading and release() it later (from a server call's completion); a terminate request
// ends a hold as well, and the unzip (leaving no data.xml).
class HvxReadPass {
public:
    enum Status : int { Created = 0, Running = 1, Done = 2, Failed = 3, Terminated = 4 };
    enum ErrorKind : int {
        NoError = 0,
        UnzipFailed = 1,
        ParserDidNotStart = 2,
        DocumentError = 3,
        OtherFailure = 4
    };

    HvxReadPass();
    virtual ~HvxReadPass() = default;
    HvxReadPass(const HvxReadPass&) = delete;
    HvxReadPass& operator=(const HvxReadPass&) = delete;

    XercesHvxHandler handler;
    QString archivePath; // unzipped first when not empty
    QString extractDir;  // must exist
    QString xmlPath;     // set from extractDir after unzipping
    bool forceLatin1 = false;
    UnzipLimits unzipLimits = hvxUnzipLimits();

    // Run on the user-interface thread. OnPersonBgRead answers whether the person is to be read.
    std::function<void(bool& accept)> OnPersonBgRead;
    std::function<void()> OnPersonRead;
    // Only for measurements of a person whose background information was answered yes.
    std::function<void()> OnMeasurementRead;

    // What an HVX archive may expand to: 1 GiB, about two weeks of one person's beats and
    // accelerometer text at 50 Hz.
    static UnzipLimits hvxUnzipLimits();

    int status() const { return status_; }
    // Set before the final status.
    int errorKind() const { return errorKind_; }
    const QString& errorText() const { return errorText_; }
    // With a document error of content the reader refused at a line: the identifier of the text
    // that tells the user, whose "%s" is errorLine(); empty otherwise.
    const QString& errorTextId() const { return errorTextId_; }
    std::uint64_t errorLine() const { return errorLine_; }
    // Why the archive was refused, with error kind UnzipFailed.
    ArchiveRefusal archiveRefusal() const { return archiveRefusal_; }
    // The window's last answer; false until the first.
    bool personAccepted = false;

    void hold();
    void release();

    // The whole reading; returns the final status (2, 3 or 4).
    int run(const WorkerHooks& hooks);

private:
    void parseFile();
    void fail(int kind, const QString& text);
    void refuseArchive(ArchiveRefusal refusal, const std::string& entryName = {});
    bool locateDataXml();

    void personInfoReached(bool& accept);
    void personEndReached();
    void measurementEndReached();
    void syncPersonInfo();
    void syncPersonEnd();
    void syncMeasurementEnd();
    void waitWhileHeld();

    const WorkerHooks* hooks_ = nullptr;
    std::atomic<int> status_{Created};
    int errorKind_ = NoError;
    QString errorText_;
    QString errorTextId_;
    std::uint64_t errorLine_ = 0;
    ArchiveRefusal archiveRefusal_ = ArchiveRefusal::None;
    std::mutex holdMutex_;
    std::condition_variable holdChanged_;
    bool held_ = false;
};
