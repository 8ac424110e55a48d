// An option parser and a line-field reader kept for the host program's
// tools; no export calls them today. They live in their own namespace and stay hidden in the library, so
// they never take the place of the system's getopt in a host.
#ifndef VORMELIO_OPTIONS_H
#define VORMELIO_OPTIONS_H

namespace vormelio {

// State of getopt: the next argument to look at, the position of the next
// option letter inside it, the message switch, the last letter looked at and
// the argument of the last option.
extern int optind;
extern int posicaoOpcao;
extern int opterr;
extern int optopt;
extern char *optarg;

int getopt(int argc, char *const argv[], const char *opcoes);

// Takes the next field at *cursor into saida (tamanho bytes) and moves the
// cursor on.
void obter_campo(char **cursor, char *saida, int tamanho);

}  // namespace vormelio

#endif
