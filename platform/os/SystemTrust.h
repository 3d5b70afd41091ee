#pragma once

// The system's trusted certificate authorities for an OpenSSL context (an SSL_CTX*): the
// certificate folder OpenSSL was built with on Linux, the "ROOT" certificate store on Windows,
// where OpenSSL's own folder does not exist. False when none could be added.
namespace systemtrust {

bool addSystemAuthorities(void* sslContext);

} // namespace systemtrust
