#include "webservice/TlsHostCheck.h"

#include "platform/os/Network.h"
#include "stdsoap2.h"

#include <atomic>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace {

// A handshake runs on the thread of its call, so the thread's own record is the call's.
thread_local int firstVerifyError = X509_V_OK;
// The SOAP layer's own callback, the same for every context it makes.
std::atomic<SSL_verify_cb> chainedVerify{nullptr};

int recordingVerify(int ok, X509_STORE_CTX* store) {
    if (!ok && firstVerifyError == X509_V_OK)
        firstVerifyError = X509_STORE_CTX_get_error(store);
    const SSL_verify_cb chained = chainedVerify.load();
    return chained ? chained(ok, store) : ok;
}

} // namespace

int lastCertificateVerifyError() {
    return firstVerifyError;
}

void resetCertificateVerifyError() {
    firstVerifyError = X509_V_OK;
}

bool requireHostInSubjectAltNames(struct soap* soap, const std::string& host) {
    if (!soap->ctx)
        return false;
    // Keep whatever verification the SOAP layer set, and note why a certificate was refused.
    if (SSL_CTX_get_verify_callback(soap->ctx) != &recordingVerify) {
        chainedVerify.store(SSL_CTX_get_verify_callback(soap->ctx));
        SSL_CTX_set_verify(soap->ctx, SSL_CTX_get_verify_mode(soap->ctx), &recordingVerify);
    }
    // New connections take the context's parameters; OpenSSL checks them during the handshake.
    X509_VERIFY_PARAM* param = SSL_CTX_get0_param(soap->ctx);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NEVER_CHECK_SUBJECT |
                                               X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (network::isAddressLiteral(host))
        return X509_VERIFY_PARAM_set1_host(param, nullptr, 0) == 1 &&
               X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;
    return X509_VERIFY_PARAM_set1_ip(param, nullptr, 0) == 1 &&
           X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1;
}
