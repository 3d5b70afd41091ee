/*
 * Runs the offline save as a chain of callbacks: start() launches the read, its completion picks a
 * branch, save() checks the chosen path and starts the export worker, and a polling timer collects
 * the outcome. The exporter holds a bare pointer to the reader's result vector, so the reader is
 * reset only after the exporter has been released. Each ending goes through end(), which resets
 * the reader before finish() posts OnFinished.
 */
#include "workflows/single/TOfflineHandler.h"

#include "files/NewFolders.h"
#include "platform/vcl/Timer.h"
#include "recorders/reading/TIbiDeviceReader.h"
#include "recorders/reading/UiDispatcher.h"
#include "workflows/single/FlowReporting.h"
#include "workflows/single/SaveTarget.h"

TOfflineHandler::TOfflineHandler(const Environment& environment)
    : environment_(environment), timer_(std::make_unique<vcl::Timer>(nullptr, environment.pollIntervalMs)),
      self_(std::make_shared<TOfflineHandler*>(this)) {
    timer_->setEnabled(false);
    timer_->OnTimer = [this](QObject*) { onTimer(); };
}

TOfflineHandler::~TOfflineHandler() = default;

void TOfflineHandler::start() {
    TIbiDeviceReader& reader = *environment_.reader;
    std::weak_ptr<TOfflineHandler*> self = self_;
    // The reader keeps this closure, so it holds a weak reference to self_ instead of this. Once
    // the handler is destroyed the lock fails and a late completion does nothing.
    reader.OnTransferComplete = [self] {
        if (const auto handler = self.lock())
            (*handler)->onTransferComplete();
    };
    reader.transferData(0, QString(), true);
}

void TOfflineHandler::onTransferComplete() {
    TIbiDeviceReader& reader = *environment_.reader;
    switch (reader.transferResult) {
    case TIbiDeviceReader::TransferFailed:
        // The name has to be read before end() resets the reader and its device type.
        environment_.messages->connectionProblem(reader.getDeviceTypeName());
        end();
        break;
    case TIbiDeviceReader::ClosedWithOk: {
        const std::vector<IbiDataElement>* results = reader.getResultsVector();
        if (results && !results->empty()) {
            save(*results);
            break;
        }
        // Nothing is stored, so nothing is erased.
        if (reader.eraseRequested)
            environment_.messages->nothingLoadedNothingErased();
        end();
        break;
    }
    case TIbiDeviceReader::ClosedOtherwise:
        end();
        break;
    default:
        break;
    }
}

void TOfflineHandler::save(const std::vector<IbiDataElement>& results) {
    const QString path =
        environment_.chooseFile(environment_.savedFolder(), QStringLiteral("firstname_lastname"),
                                QStringLiteral("form_offline_text4"));
    if (path.isEmpty()) {
        end();
        return;
    }
    const singleflows::SaveTarget target = singleflows::saveTarget(path);
    if (!singleflows::namesFilesAsTyped(target)) {
        environment_.messages->unusablePrefix();
        end();
        return;
    }
    folder_ = target.folder;
    // Stored before the folder is made, so the next dialog opens here even when this save fails.
    environment_.storeFolder(folder_);
    if (!makeFoldersOnDisk(folder_)) {
        environment_.messages->saveFailed(folder_);
        end();
        return;
    }
    environment_.progress->show(QStringLiteral("form_offline_text1"), QStringLiteral("form_offline_text2"));
    exporter.reset(new ThreadedSdfExporter);
    // Only the address is handed over: the reader must keep its results unchanged until the worker
    // has finished.
    exporter->items = &results;
    exporter->folder = folder_;
    exporter->prefix = target.prefix;
    exporter->start();
    timer_->setEnabled(true);
}

void TOfflineHandler::onTimer() {
    if (!exporter || !exporter->finished())
        return;
    timer_->setEnabled(false);
    environment_.progress->close();
    // A worker that ran to Done can still have failed files, so both conditions are needed before
    // the recorder may be erased.
    const bool everyFileWritten = exporter->state() == vcl::Thread::Done && exporter->failedFiles().isEmpty();
    // A save that failed leaves none of its files: the user is told none were written.
    if (!everyFileWritten)
        exporter->removeWrittenFiles();
    exporter.reset();
    if (everyFileWritten) {
        environment_.messages->savedToFiles();
        // Has to precede end(), whose reset makes the reader forget its device.
        environment_.reader->deleteLogs();
    } else {
        environment_.messages->saveFailed(folder_);
    }
    end();
}

void TOfflineHandler::end() {
    environment_.reader->reset();
    finish();
}

void TOfflineHandler::finish() {
    if (OnFinished)
        environment_.dispatcher->post(OnFinished);
}
