#pragma once

#include <QString>

// A throw-away certificate authority and a server certificate it signed for 127.0.0.1 and
// localhost, made once per test process with the openssl tool in a private temporary folder.
struct TestCertificates {
    QString authorityFile; // the authority's certificate (PEM)
    QString certificateFile;
    QString keyFile;

    // Fails the calling test (and returns empty paths) when the openssl tool is missing or fails.
    static const TestCertificates& get();
};
