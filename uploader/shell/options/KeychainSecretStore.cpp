/*
 * Turns QtKeychain's asynchronous jobs into blocking calls. read and write first ask isAvailable,
 * whose probe result is remembered, and then run one job through runJob, which spins a local event
 * loop until the job finishes or the time-out passes. A job that misses the time-out counts as
 * failed.
 */
#include "KeychainSecretStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

struct JobOutcome {
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
};

// Runs a job to its end or the time-out. The job deletes itself when it finishes, even late.
template <typename Job> JobOutcome runJob(Job* job, int timeoutMs) {
    auto outcome = std::make_shared<JobOutcome>();
    QEventLoop loop;
    job->setAutoDelete(true);
    // The loop is the connection's context object, so a job that finishes after the time-out finds
    // the connection gone and cannot touch the destroyed loop.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [outcome, &loop](QKeychain::Job* done) {
        outcome->finished = true;
        outcome->error = done->error();
        if (auto* reader = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            outcome->text = reader->textData();
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // A job that finished inside start() has already called quit(), which does nothing before
    // exec(); entering the loop then would wait out the whole time-out.
    if (!outcome->finished)
        loop.exec();
    return *outcome;
}

bool sessionBusNamed() {
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, int timeoutMs)
    : service_(std::move(service)), timeoutMs_(timeoutMs) {}

bool KeychainSecretStore::isAvailable() {
    if (!available_) {
        // Set before the probe, so that a call arriving from inside the probe's event loop gets
        // false and does not start a second probe.
        available_ = false;
        if (sessionBusNamed() && QCoreApplication::instance() != nullptr) {
            auto* probe = new QKeychain::ReadPasswordJob(service_);
            probe->setKey(QStringLiteral("availability-probe"));
            const JobOutcome outcome = runJob(probe, timeoutMs_);
            // EntryNotFound counts as available, because a keyring had to answer to say so.
            available_ = outcome.finished &&
                         (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound);
        }
    }
    return *available_;
}

std::optional<QString> KeychainSecretStore::read(const QString& key) {
    if (!isAvailable())
        return std::nullopt;
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(key);
    const JobOutcome outcome = runJob(job, timeoutMs_);
    if (outcome.finished && outcome.error == QKeychain::EntryNotFound)
        return QString();
    if (!outcome.finished || outcome.error != QKeychain::NoError)
        return std::nullopt;
    return outcome.text;
}

bool KeychainSecretStore::write(const QString& key, const QString& value) {
    if (!isAvailable())
        return false;
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(key);
    job->setTextData(value);
    const JobOutcome outcome = runJob(job, timeoutMs_);
    return outcome.finished && outcome.error == QKeychain::NoError;
}

std::shared_ptr<SecretStore> newPlatformSecretStore() {
    return std::make_shared<KeychainSecretStore>();
}
