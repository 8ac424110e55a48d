// Small text services shared by the subsystems.
#ifndef VORMELIO_TEXT_H
#define VORMELIO_TEXT_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

// Trimmed copy of a counted field; destino holds at least tamanho + 1 bytes.
char *CopiarSemBrancos(const void *origem, int32_t tamanho, char *destino);
// Hexadecimal text to bytes; the number of whole bytes produced.
int HexaParaBytes(const char *hexa, int caracteres, unsigned char *saida, int maximo);
// Field splitter that keeps empty fields.
char *SepararCampo(char *texto, const char *delimitadores, char **proximo);

int ConverterCampoNumerico(const void *campo, int tamanho);

// ---- Kept for the calls that may use them: no export calls these today ----
void AlocarCopiar(char **destino, const char *origem);
char *ObterNomeArquivo(const char *caminho, char *saida, int tamanho);
char *ObterDiretorioArquivo(const char *caminho, char *saida, int tamanho);
int64_t FileTimeParaSegundos(uint32_t alta, uint32_t baixa);
int64_t DataHoraNumerica(int64_t tempo);
int VerificarDigitos(const char *documento, int digitos, int pesoInicial, int pesoMinimo,
                     int pesoSeguinte, char *msg, int tamMsg);
int VerificarDigitosCNPJ(const char *documento, char *msg, int tamMsg);
int VerificarDigitosCPF(const char *documento, char *msg, int tamMsg);
int TestarVersaoParametros(int maior, int menor, int revisao, char *versao);
// ---- End of the helpers no export calls ----

// 1 when the text holds something other than blanks (' '); 0 when it is
// NULL, empty or blanks only.
int TextoPresente(const char *texto);

// Copies the text into saida, cut to fit tamanho bytes with its terminator;
// nothing when tamanho < 1. The number copied.
size_t CopiarTextoCortado(char *saida, int tamanho, const char *texto);

// Copies at most tamanho - 1 of the comprimento bytes at inicio into saida
// and ends them with a NUL; nothing when tamanho < 1. The number copied.
size_t CopiarParteCortada(char *saida, int tamanho, const char *inicio, size_t comprimento);

// Writes a message into the caller's buffer as sprintf does, cut to fit
// tamMsg bytes with its terminator; nothing when msg is null or tamMsg < 1.
void FormatarMensagem(char *msg, int tamMsg, const char *formato, ...)
    __attribute__((format(printf, 3, 4)));
// FormatarMensagem for a failure that returns at once: -1.
int FalharComMensagem(char *msg, int tamMsg, const char *formato, ...)
    __attribute__((format(printf, 3, 4)));
// The same with the arguments of a variadic caller.
void FormatarMensagemLista(char *msg, int tamMsg, const char *formato, va_list argumentos)
    __attribute__((format(printf, 3, 0)));

// The whole formatted text in a heap buffer of its own length (release with
// free); null when there is no memory for it.
char *FormatarTextoAlocado(const char *formato, va_list argumentos)
    __attribute__((format(printf, 1, 0)));

// Reports a coded failure: the formatted text into msg, cut to fit tamMsg
// bytes with its terminator, and whole into the log at the level given as
// "<code>: <text>\n". Without memory for the whole text, the log line is
// cut like the message.
void ReportarMensagemCodificada(int nivel, const char *codigo, char *msg, int tamMsg,
                                const char *formato, va_list argumentos)
    __attribute__((format(printf, 5, 0)));

// The base name of a Windows-form path: the text after its last '\' or '/',
// once a drive prefix (a letter and ':' at its head) is dropped. Any other
// ':' is part of the name.
const char *NomeBaseCaminho(const char *caminho);

#endif
