// The process environment.
#ifndef VORMELIO_PLATFORM_ENVIRONMENT_H
#define VORMELIO_PLATFORM_ENVIRONMENT_H

// The value of an environment variable, or NULL when it is not set. An
// empty value counts as not set, as the Windows environment holds none.
const char *LerVariavelAmbiente(const char *nome);

#endif
