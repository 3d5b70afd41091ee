#include "webservice/TlsHostCheck.h"

#include "stdsoap2.h"

#include <arpa/inet.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace {

bool isAddress(const std::string& host) {
    unsigned char bytes[16];
    return inet_pton(AF_INET, host.c_str(), bytes) == 1 || inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

} // namespace

bool requireHostInSubjectAltNames(struct soap* soap, const std::string& host) {
    if (!soap->ctx)
        return false;
    // New connections take the context's parameters; OpenSSL checks them during the handshake.
    X509_VERIFY_PARAM* param = SSL_CTX_get0_param(soap->ctx);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NEVER_CHECK_SUBJECT |
                                               X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (isAddress(host))
        return X509_VERIFY_PARAM_set1_host(param, nullptr, 0) == 1 &&
               X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;
    return X509_VERIFY_PARAM_set1_ip(param, nullptr, 0) == 1 &&
           X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1;
}
