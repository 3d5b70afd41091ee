#include "testsupport/LoopbackService.h"

#include <chrono>

namespace testsupport {

LoopbackService::LoopbackService(bool https, const std::string& pem) {
    analysis::ServiceOptions options;
    if (https)
        options.certificateFile = pem.empty() ? certificates().serverPem() : pem;
    service.start(options);
    api.initialize();
    api.setServerAddress(QString::fromStdString(service.baseAddress(https ? "localhost" : "127.0.0.1")));
    api.setCredentials(QStringLiteral("demo"), QStringLiteral("secret"));
    api.setCaFileForTests(QString::fromStdString(certificates().caFile()));
    api.setTimeoutsForTests(std::chrono::seconds(5), std::chrono::seconds(5));
}

} // namespace testsupport
