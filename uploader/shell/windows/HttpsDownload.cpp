/*
 * Drives one blocking libcurl transfer and turns its end into an Outcome. The setters come first;
 * run() then copies the settings into an easy handle and loops on a multi handle, which, unlike a
 * plain blocking call, another thread can wake. The callbacks run inside that loop on the thread
 * of run(): they append the body, note activity and report progress. abort() works from outside
 * through an atomic flag and the mutex-guarded handle pointer, and it is final, so an aborted
 * object cannot be used for another download.
 */
#include "shell/windows/HttpsDownload.h"

#include <QFile>
#include <curl/curl.h>
#include <memory>

namespace {

// The test authority belongs to the whole process, while run() may read it on a different thread
// from the one that sets it.
std::mutex testAuthorityMutex;
QString testAuthority;

void initializeCurl() {
    // A local static is initialized once even when several threads arrive together, and libcurl's
    // global setup has to come before its handles are created.
    static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialized;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

} // namespace

// The state of one run, reached by the callbacks through libcurl's user pointer. It lives on the
// stack of run().
struct HttpsDownload::Transfer {
    HttpsDownload& owner;
    QByteArray& target;
    // Tells a body over the cap from other write errors, as libcurl reports the same code for
    // both.
    bool tooLarge = false;
    // Starts below 0 so that 0 percent is reported too.
    int lastPercent = -1;
};

// Gives a caller that measures idle time a sensible start even before run() is called.
HttpsDownload::HttpsDownload() : lastActivity_(nowMs()) {}

HttpsDownload::~HttpsDownload() = default;

void HttpsDownload::setCredentials(const QString& username, const QString& password) {
    username_ = username;
    password_ = password;
}

qint64 HttpsDownload::nowMs() {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, so differences between two
    // readings stay meaningful.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void HttpsDownload::setTestCertificateAuthority(const QString& pemFile) {
    const std::lock_guard lock(testAuthorityMutex);
    testAuthority = pemFile;
}

void HttpsDownload::abort() {
    // The flag goes up before the lock is taken. If run() has not published its handle yet, it
    // finds the flag at its next loop test; if it has, the wakeup ends its wait.
    if (aborted_.exchange(true))
        return;
    const std::lock_guard lock(multiMutex_);
    // curl_multi_wakeup may be called from another thread. Holding the mutex keeps run() from
    // destroying the handle during the call.
    if (multi_)
        curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

std::size_t HttpsDownload::onBody(char* data, std::size_t size, std::size_t count, void* transferPtr) {
    auto& transfer = *static_cast<Transfer*>(transferPtr);
    const std::size_t bytes = size * count;
    // Returning fewer bytes than were offered makes libcurl end the transfer with a write error.
    if (transfer.owner.aborted_)
        return 0;
    transfer.owner.touch();
    // Tested before appending, so a refused piece adds nothing. The size includes whatever target
    // held before, since run() does not clear it.
    if (transfer.target.size() + static_cast<qint64>(bytes) > transfer.owner.maxBytes_) {
        transfer.tooLarge = true;
        return 0;
    }
    transfer.target.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

std::size_t HttpsDownload::onHeader(char*, std::size_t size, std::size_t count, void* transferPtr) {
    auto& transfer = *static_cast<Transfer*>(transferPtr);
    // Headers count as activity, so a server that has answered but sent no body yet does not look
    // idle.
    transfer.owner.touch();
    return size * count;
}

int HttpsDownload::onProgress(void* transferPtr, long long total, long long now, long long, long long) {
    auto& transfer = *static_cast<Transfer*>(transferPtr);
    // A nonzero result makes libcurl stop, which ends a transfer even while no body data arrives.
    if (transfer.owner.aborted_)
        return 1;
    if (total <= 0 || !transfer.owner.progress_)
        return 0;
    // Rounded down: 50 of 200 bytes give 25, and 299 of 300 give 99.
    const int percent = static_cast<int>(static_cast<double>(now) * 100.0 / static_cast<double>(total));
    // libcurl calls this far more often than the number changes; the comparison passes on growth
    // only.
    if (percent > transfer.lastPercent) {
        transfer.lastPercent = percent;
        transfer.owner.progress_(percent);
    }
    return 0;
}

HttpsDownload::Outcome HttpsDownload::run(QByteArray& target) {
    initializeCurl();
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi)
        return {true, QStringLiteral("The download could not be prepared.")};

    Transfer transfer{*this, target};
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray url = url_.toUtf8();
    const QByteArray proxyHost = proxy_.host.toUtf8();
    const QByteArray proxyUser = proxy_.username.toUtf8();
    const QByteArray proxyPassword = proxy_.password.toUtf8();
    const QByteArray user = username_.toUtf8();
    const QByteArray password = password_.toUtf8();
    QString authorityFile;
    {
        const std::lock_guard lock(testAuthorityMutex);
        authorityFile = testAuthority;
    }
    // Handed over as bytes: curl's Windows build would take a path in the ANSI code page.
    QByteArray authority;
    if (QFile file(authorityFile); !authorityFile.isEmpty() && file.open(QIODevice::ReadOnly))
        authority = file.readAll();

    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!authorityFile.isEmpty()) {
        curl_blob blob{authority.data(), std::size_t(authority.size()), CURL_BLOB_COPY};
        curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
    }
    // Turns a status of 400 or more into an error, so that a server's error page is not kept as
    // the download.
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
    // Refuses at once when the server announces too large a size; onBody covers bodies whose size
    // is not known in advance.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes_));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpsDownload::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpsDownload::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &HttpsDownload::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
    // libcurl leaves the progress callback unused unless this is switched off.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    // An empty proxy text also keeps libcurl from taking one from the environment.
    curl_easy_setopt(e, CURLOPT_PROXY, proxyHost.constData());
    if (!proxy_.host.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_PROXYPORT, static_cast<long>(proxy_.port));
        if (!proxy_.username.isEmpty() || !proxy_.password.isEmpty()) {
            curl_easy_setopt(e, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
    }
    if (!username_.isEmpty() || !password_.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(e, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(e, CURLOPT_PASSWORD, password.constData());
    }

    curl_multi_add_handle(multi.get(), e);
    {
        // From here on abort() can wake the loop.
        const std::lock_guard lock(multiMutex_);
        multi_ = multi.get();
    }
    touch();
    CURLcode result = CURLE_OK;
    int running = 1;
    while (!aborted_) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            // Stands in for a failure of the multi handle itself, which has no transfer result of
            // its own.
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int queued = 0;
            // The result of the transfer arrives as a message; running == 0 says only that it has
            // ended, not how.
            if (CURLMsg* message = curl_multi_info_read(multi.get(), &queued);
                message && message->msg == CURLMSG_DONE)
                result = message->data.result;
            break;
        }
        // Sleeps until there is traffic, a wakeup or one second has passed.
        curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
    }
    {
        // Withdrawn before the handle is destroyed at the end of run(), so a later abort() finds
        // null and leaves it alone.
        const std::lock_guard lock(multiMutex_);
        multi_ = nullptr;
    }
    curl_multi_remove_handle(multi.get(), e);

    // Abort and size limit are tested first because both also show up as libcurl errors with less
    // helpful texts. After an error, target may hold part of a body.
    if (aborted_)
        return {true, QStringLiteral("Download interrupted by user.")};
    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        return {true, QStringLiteral("The download is larger than %1 bytes.").arg(maxBytes_)};
    if (result != CURLE_OK)
        return {true, QString::fromUtf8(*errorText ? errorText : curl_easy_strerror(result))};
    if (target.isEmpty())
        return {true, QStringLiteral("Nothing downloaded.")};
    return {false, QStringLiteral("Download complete.")};
}
