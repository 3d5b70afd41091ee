#pragma once

#include <QTemporaryDir>
#include <string>

namespace analysis {

// A throw-away certificate authority and a server certificate for localhost and 127.0.0.1, made
// with the openssl program in a private temporary folder.
class ThrowAwayCertificates {
public:
    ThrowAwayCertificates();
    bool valid() const { return valid_; }
    std::string caFile() const;
    std::string serverPem() const;     // key and certificate, signed by the CA
    std::string otherHostPem() const;  // signed by the CA for "wrong.example" only
    std::string selfSignedPem() const; // localhost, signed by no known authority
    std::string expiredPem() const;    // signed by the CA, no longer valid
    // Signed by the CA with "localhost" or "127.0.0.1" as common name and no subject-alternative name.
    std::string commonNameOnlyPem() const;
    std::string commonAddressOnlyPem() const;

private:
    QTemporaryDir dir_;
    bool valid_ = false;
};

} // namespace analysis
