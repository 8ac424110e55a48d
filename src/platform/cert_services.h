// The certificate services are built once, into libVormelioCert, and
// libVormelio calls them there, so that host and library share one store,
// one set of contexts and one per-thread last error. The functions declared
// between these two marks are those services: libVormelioCert shows them
// beside the host's functions of VormelioCert.h (they are not for hosts),
// and everything else of it stays hidden.
#ifndef VORMELIO_PLATFORM_CERT_SERVICES_H
#define VORMELIO_PLATFORM_CERT_SERVICES_H

#define VORMELIO_CERT_SERVICOS_INICIO _Pragma("GCC visibility push(default)")
#define VORMELIO_CERT_SERVICOS_FIM _Pragma("GCC visibility pop")

#endif
