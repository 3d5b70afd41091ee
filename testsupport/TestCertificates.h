#pragma once

#include <QTemporaryDir>
#include <string>

namespace testsupport {

// A throw-away certificate authority and server certificates it signed, made with the openssl
// program in a private temporary folder. Each PEM file holds a key and its certificate.
class TestCertificates {
public:
    TestCertificates();
    bool valid() const { return valid_; }
    std::string caFile() const;
    std::string serverPem() const;     // key and certificate, signed by the CA
    std::string otherHostPem() const;  // signed by the CA for "wrong.example" only
    std::string selfSignedPem() const; // localhost, signed by no known authority
    // localhost and 127.0.0.1, signed by a second authority that is not trusted
    std::string foreignAuthorityPem() const;
    std::string expiredPem() const; // signed by the CA, no longer valid
    // Signed by the CA with "localhost" or "127.0.0.1" as common name and no subject-alternative name.
    std::string commonNameOnlyPem() const;
    std::string commonAddressOnlyPem() const;

private:
    QTemporaryDir dir_;
    bool valid_ = false;
};

// The process's certificates, made on first use.
const TestCertificates& certificates();

} // namespace testsupport
