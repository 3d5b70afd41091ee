/*
 * Copies the certificates of the Windows root store into the context's own OpenSSL store, one by
 * one, skipping those that cannot be parsed or added.
 */
#include "platform/os/SystemTrust.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

namespace systemtrust {

bool addSystemAuthorities(void* sslContext) {
    X509_STORE* trusted = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    const HCERTSTORE roots = CertOpenSystemStoreW(0, L"ROOT");
    if (!trusted || !roots)
        return false;
    int added = 0;
    // Each call frees the certificate passed to it, so the loop releases none itself.
    for (PCCERT_CONTEXT certificate = CertEnumCertificatesInStore(roots, nullptr); certificate;
         certificate = CertEnumCertificatesInStore(roots, certificate)) {
        // d2i_X509 advances the pointer it is given, hence the copy.
        const unsigned char* bytes = certificate->pbCertEncoded;
        X509* authority = d2i_X509(nullptr, &bytes, long(certificate->cbCertEncoded));
        if (authority && X509_STORE_add_cert(trusted, authority) == 1)
            ++added;
        // The store keeps its own reference; a null authority is ignored.
        X509_free(authority);
    }
    CertCloseStore(roots, 0);
    return added > 0;
}

} // namespace systemtrust
