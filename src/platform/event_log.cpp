// Information events go to the system log. The process's own syslog
// identity is left as the host set it; the source leads the text instead.
#include "platform/event_log.h"

#include <syslog.h>

void RelatarEventoInformativo(const char *fonte, const char *texto) {
    syslog(LOG_USER | LOG_INFO, "%s: %s", fonte ? fonte : "", texto ? texto : "");
}
