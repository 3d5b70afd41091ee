#pragma once

#include <string>

struct soap;

// Makes the context's TLS handshakes accept a server certificate only when the host stands among
// its subject-alternative names (a DNS name, or an IP address for an address), never by its common
// name alone, as current browsers do. The SOAP layer's own later check would still take the common
// name. Applies to the connections the context opens from now on; false when it cannot be set.
bool requireHostInSubjectAltNames(struct soap* soap, const std::string& host);

// The first certificate verification error of the calling thread's handshakes since the last
// reset (an OpenSSL X509_V_ERR_* value), 0 when none. The check above records it.
int lastCertificateVerifyError();
void resetCertificateVerifyError();
