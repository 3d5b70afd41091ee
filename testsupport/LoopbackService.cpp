#include "testsupport/LoopbackService.h"

namespace testsupport {

LoopbackService::LoopbackService(bool https, const std::string& pem,
                                 analysis::ServiceOptions::TlsVersions tlsVersions) {
    analysis::ServiceOptions options;
    // Kept-alive connections stay open for the whole test, however slowly it runs; stopping the
    // service closes them.
    options.idleTimeoutMs = 10 * 60 * 1000;
    options.tlsVersions = tlsVersions;
    if (https)
        options.certificateFile = pem.empty() ? certificates().serverPem() : pem;
    service.start(options);
    api.initialize();
    api.setServerAddress(QString::fromStdString(service.baseAddress(https ? "localhost" : "127.0.0.1")));
    api.setCredentials(QStringLiteral("demo"), QStringLiteral("secret"));
    api.setCaFileForTests(QString::fromStdString(certificates().caFile()));
    // With the seam in place no connection leaves the machine, even when a rule under test breaks.
    api.setConnectHookForTests([](const std::string&, int) { return true; });
}

void LoopbackService::giveUpOnAnswersSoon() {
    constexpr std::chrono::milliseconds soon(300);
    api.setTimeoutsForTests(soon, soon, WSApi::defaultTimeout);
}

QStringList LoopbackService::operations() const {
    QStringList names;
    for (const analysis::RecordedRequest& request : service.requests())
        names << QString::fromStdString(request.operation);
    return names;
}

} // namespace testsupport
