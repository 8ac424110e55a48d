// The system's event log.
#ifndef VORMELIO_PLATFORM_EVENT_LOG_H
#define VORMELIO_PLATFORM_EVENT_LOG_H

// Reports one information event with one text under the given source name.
// Failures are not reported.
void RelatarEventoInformativo(const char *fonte, const char *texto);

#endif
