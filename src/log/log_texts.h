// The log's own texts: its line formats, banners, markers and the messages
// of its failures on the standard error stream.
#ifndef VORMELIO_LOG_TEXTS_H
#define VORMELIO_LOG_TEXTS_H

// Holds the printf-style formats that the log's other code fills in. The order and types of the
// conversions must match the arguments at each use, so a format and its callers change together.
// They are arrays, not pointers, so sizeof gives their length plus the terminator.
inline constexpr char PREFIXO_LINHA_LOG[] = "%02d/%02d %02d:%02d:%02d.%03d[%d.%d]:";
// The last line's label fills 12 columns, the indent FormatarHexa gives its later rows.
inline constexpr char PREFIXO_LINHA_HEXA[] =
    "%02d/%02d %2.2d:%2.2d:%2.2d.%03d[%d.%d]: tam: %d\n    msg:    ";
// Takes the count of skipped bytes, then the offset where the dump resumes; that label is also 12
// columns wide for offsets up to six digits.
inline constexpr char SALTO_HEXA[] =
    "\n<<<<<<<<<<<<<<<<... saltando %d bytes ... >>>>>>>>>>>>>>>>>>>>>>>>>\n\n\n   %6d:  ";
inline constexpr char AVISO_TRUNCADO[] = "ATENÇÃO: O LOG FOI TRUNCADO em %d bytes!\n";
inline constexpr char LINHA_EVENTO_LOG[] = "******* %s\n";
// Passed to GravarLog as the format itself, so a percent sign here would start a conversion.
inline constexpr char LINHA_LOG_EVENTO[] = "LogEvento()\n";
inline constexpr char LINHA_EVENTO[] = "evento: %s\n";

inline constexpr char BANNER_INICIO[] =
    "\nINICIO DO LOG nivel %d em %02d/%02d/%04d %2.2d:%2.2d:%2.2d\n\n";
inline constexpr char BANNER_PARADO[] =
    "\nLOG FOI PARADO em %02d/%02d/%04d %2.2d:%2.2d:%2.2d\n\n\n\n\n\n";
// The old level comes before the new one.
inline constexpr char BANNER_MUDOU[] =
    "\nNIVEL DO LOG mudou de %d para %d em %02d/%02d/%04d %2.2d:%2.2d:%2.2d\n\n";
inline constexpr char INICIO_MEMORIA[] =
    "\n******** IMPRESSAO DE LOG EM MEMORIA %d mensagens ********\n\n";
inline constexpr char FIM_MEMORIA[] = "\n******** Fim da IMPRESSAO DE LOG EM MEMORIA ********\n\n";

inline constexpr char ERRO_ABRIR_LOG[] = "E#C0503: %s: Não conseguiu abrir arquivo %s. Erro %d - %s\n";
inline constexpr char ERRO_REABRIR_LOG[] = "E#C0505: %s: Não conseguiu abrir arquivo %s\n";
inline constexpr char ERRO_CRIAR_MUTEX_ESCRITA[] = "E#C0506: Falhou CreateMutex: %d\n%s\n";
inline constexpr char ERRO_ESPERAR_MUTEX_ESCRITA[] = "E#C0507: Falhou WaitForSingleObject: %d\n%s\n";
inline constexpr char ERRO_CRIAR_MUTEX_ABERTURA[] = "E#C0508: Falhou CreateMutex: %d\n%s\n";
inline constexpr char ERRO_ESPERAR_MUTEX_ABERTURA[] = "E#C0509: Falhou WaitForSingleObject: %d\n%s\n";
inline constexpr char ERRO_FSTAT_LOG[] = "%s: Erro na execucao de fstat64() em %s!\n%s\n";

#endif
