/*
 * Points the context's certificate verification at OpenSSL's default file and folder locations.
 */
#include "platform/os/SystemTrust.h"

#include <openssl/ssl.h>

namespace systemtrust {

bool addSystemAuthorities(void* sslContext) {
    return SSL_CTX_set_default_verify_paths(static_cast<SSL_CTX*>(sslContext)) == 1;
}

} // namespace systemtrust
