// The library's own version, read from the version information in its file.
#ifndef VORMELIO_MEDIA_VERSION_H
#define VORMELIO_MEDIA_VERSION_H

// The module name of the library's own file.
inline constexpr char NomeModuloVormelio[] = "Vormelio";

// Room for one version part: at most 2 characters and the NUL.
enum { TamParteVersao = 5 };

// The three parts of the product version of the library's own module
// (parte1..3 of TamParteVersao bytes): 0, or -1 with a message in msg.
int ObterVersaoDll(char *parte1, char *parte2, char *parte3, char *msg, int tamMsg);
// The same for the loaded module named nome.
int ObterVersaoModulo(const char *nome, char *parte1, char *parte2, char *parte3, char *msg,
                      int tamMsg);
// The parts of a product version text ("5.8.2.2", "5, 8, 0, 13"): fields
// split at '.' and ',', the first, second and fourth read as numbers and
// printed back, at most 2 characters each; missing fields leave their part
// empty.
void PartesVersaoProduto(const char *versao, char *parte1, char *parte2, char *parte3);

// Messages, verbatim: "%s" the module name, then the system's text.
inline constexpr char MsgVersaoNaoAchouDll[] = "Não achou a DLL %s !\n%s";
inline constexpr char MsgVersaoNaoAchouNomeDll[] = "Não achou o nome completo da DLL %s !\n%s";
inline constexpr char MsgVersaoNaoObteveVersao[] = "Não conseguiu obter a versão da DLL %s !\n%s";
inline constexpr char MsgVersaoNaoObteveLinguas[] = "Não conseguiu obter a lista de linguas´da DLL %s !\n%s";

#endif
