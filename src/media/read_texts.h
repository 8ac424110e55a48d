// Messages of the reading path, by code (the code goes to the log only).
#ifndef VORMELIO_MEDIA_READ_TEXTS_H
#define VORMELIO_MEDIA_READ_TEXTS_H

// Gives the reading stages their message formats by name, so that a call site shows the same
// number in the code it reports and in the text it uses. Being inline constexpr arrays, they can
// be included by several source files, and the compiler sees each text where it is used. Several
// texts are worded alike under different numbers, so a report is told apart by its code and not by
// its words.
inline constexpr char MsgC2200[] = "Faltou informar o nome do arquivo ZUV!";
inline constexpr char MsgC2201[] = "Erro no criar %s!\n%s";
inline constexpr char MsgC2202[] = "Argumento TipoClasse é inválido! (%s)\n";
inline constexpr char MsgC2203[] = "Argumento TipoClasse é inválido! (%s)\n";
inline constexpr char MsgC2204[] = "Argumento NomeArquivoNaMidia está vazio!\n";
inline constexpr char MsgC2205[] = "Argumento NomeArquivoDestino está vazio!\n";
inline constexpr char MsgC2206[] = "Não achou %s !";
// Reached for status failures other than ENOENT, which has E#C2206. The first %s is the file, the
// second the system's text.
inline constexpr char MsgC2207[] = "Deu erro em __stat64(%s)\n%s";
inline constexpr char MsgC2208[] = "Erro ao tentar abrir o arquivo %s.\n%s";
inline constexpr char MsgC2209[] = "Erro de leitura no arquivo %s.\n%s";
// Given when the file ends inside an announced envelope; a read that fails outright gives E#C2209
// instead.
inline constexpr char MsgC2210[] = "Envelope incompleto no arquivo %s";
inline constexpr char MsgC2211[] = "Erro de leitura no arquivo %s.\n%s";
inline constexpr char MsgC2212[] = "Cabeçalho incompleto no arquivo %s";
inline constexpr char MsgC2213[] = "Erro de leitura no arquivo %s.\n%s";
inline constexpr char MsgC2214[] = "Cabeçalho incompleto no arquivo %s";
// Despite its wording, this reports the digest of the parameter area, compared with the one kept
// in the header.
inline constexpr char MsgC2215[] = "Assinatura do cabeçalho no arquivo %s está incorreta!";
inline constexpr char MsgC2216[] = "Erro de leitura no arquivo %s.\n%s";
inline constexpr char MsgC2217[] = "Cabeçalho incompleto no arquivo %s";
inline constexpr char MsgC2218[] = "Assinatura do comprovante no arquivo %s está incorreta!";
inline constexpr char MsgC2219[] = "Erro na abertura do arquivo %s\n%s";
inline constexpr char MsgC2220[] = "Erro na leitura do arquivo %s\n%s";
inline constexpr char MsgC2221[] = "Erro na assinatura do arquivo %s";
inline constexpr char MsgC2222[] = "Erro no arquivo %s !\nErro: %d - %s";
inline constexpr char MsgC2226[] = "Erro na verificação de %s !\nErro: %d - %s";
inline constexpr char MsgC2227[] = "Erro no arquivo %s !\nErro: %d - %s";
// Arises only without an envelope, because the envelope's copy of the header is taken without a
// CRC check.
inline constexpr char MsgC2228[] = "Cabeçalho com erro de CRC no arquivo %s";
inline constexpr char MsgC2229[] = "Arquivo %s não possui o documento %s";
// Takes the file name alone; the expected key is not repeated in the message, while E#C2229 and
// E#C2238 do show the expected value.
inline constexpr char MsgC2230[] = "Arquivo %s com chave de segurança incorreta";
// Raised when ProximaLinhaParametros returns a negative result while the unscrambled area is split
// into lines.
inline constexpr char MsgC2231[] = "Área de parâmetros incorreta!";
inline constexpr char MsgC2232[] = "Erro no arquivo %s !\nErro: %d - %s";
inline constexpr char MsgC2233[] = "Inconsistência nos arquivos dos parâmetros com os arquivos do ZIP %s (%d x %d x %d)!";
// Answers result 2 of Wiz_UnzipToArea. MembroParaMemoria rewrites the caller's size before raising
// it.
inline constexpr char MsgC2234[] = "Área insuficiente para o arquivo %s";
// For an area given without a pointer to its size. With no area at all the member is only
// measured, and this is not raised.
inline constexpr char MsgC2235[] = "Não foi definido tamanho da área para o arquivo %s";
// The two %lld need long long arguments, so sizes held in another type have to be cast at the
// call.
inline constexpr char LogC2236[] = "E#C2236: Arquivo %s com tamanho original %lld e no ZIP tem %lld bytes!\n";
inline constexpr char MsgC2237[] = "Erro na obtenção da lista de arquivos de %s !\nErro: %d - %s";
inline constexpr char MsgC2238[] = "Arquivo %s não é da classe %s";
inline constexpr char MsgC2239[] = "Faltou fornecer a senha da mídia";
inline constexpr char MsgC2240[] = "Senha da mídia é inválida";
inline constexpr char MsgC2241[] = "Senha da mídia é inválida";
// The limit is an argument, VORMELIO_MAX_ARQUIVOS at the call, so the text stays right if the
// constant changes.
inline constexpr char MsgC2242[] = "Excesso de arquivos de entrada! O limite é %d.";
inline constexpr char MsgC2243[] = "Excedeu o limite de %d parametros por arquivo de entrada!.";
inline constexpr char MsgC2244[] = "Erro na descompactação do %s\nErro %d: %s\n";
inline constexpr char MsgC2245[] = "Não conseguiu descompactar %s";
inline constexpr char MsgC2246[] = "Assinatura do arquivo %s não confere!";
inline constexpr char MsgC2247[] = "Argumento TipoClasse é inválido! (%s)\n";
inline constexpr char MsgC2261[] = "Erro na descompactação do %s\nErro %d: %s\n";
// Also given for an empty member when the caller supplied an area, since a measured size of 0
// counts as nothing unpacked.
inline constexpr char MsgC2262[] = "Não conseguiu descompactar %s";
inline constexpr char MsgC2263[] = "Problemas de versão da DLL %s.\nDiferenças no tamanho do envelope (%d x %d)!";
inline constexpr char MsgC2265[] = "Faltou informar ponteiro para tamanho da área de parâmetros!";
inline constexpr char MsgC2270[] = "Faltou informar ponteiro para a área de parâmetros!";

// Log-only lines of slot and context failures (system code, system text).
inline constexpr char LogC2224[] = "E#C2224: Erro em TlsAlloc(): %d\n%s\n";
inline constexpr char LogC2225[] = "E#C2225: Erro em TlsAlloc(): %d\n%s\n";
inline constexpr char LogC2248[] = "E#C2248: Erro em TlsGetValue(): %d\n%s\n";
inline constexpr char LogC2249[] = "E#C2249: Erro em TlsAlloc(): %d\n%s\n";
inline constexpr char LogC2250[] = "E#C2250: Erro em LocalAlloc(): %d\n%s\n";
inline constexpr char LogC2251[] = "E#C2251: Erro em TlsAlloc(): %d\n%s\n";
inline constexpr char LogC2252[] = "E#C2252: Erro em LocalAlloc(): %d\n%s\n";
// After this line or the next two the reader returns 1 with the caller's message left empty, so
// the log is where the cause can be found.
inline constexpr char LogC2253[] = "E#C2253: Erro em TlsAlloc(): %d\n%s\n";
inline constexpr char LogC2254[] = "E#C2254: Erro em LocalAlloc(): %d\n%s\n";
inline constexpr char LogC2255[] = "E#C2255: Erro em TlsGetValue(): %d\n%s\n";
inline constexpr char LogC2256[] = "E#C2256: Erro em LocalAlloc(): %d\n%s\n";
inline constexpr char LogC2257[] = "E#C2257: Erro em TlsGetValue(): %d\n%s\n";
inline constexpr char LogC2258[] = "E#C2258: Erro em TlsGetValue(): %d\n%s\n";
inline constexpr char LogC2259[] = "E#C2259: Erro em TlsGetValue(): %d\n%s\n";
inline constexpr char LogC2260[] = "E#C2260: Erro em LocalAlloc(): %d\n%s\n";

// Refusals the reader adds: lengths that no file can hold, a member name
// that must not be written into a folder, a requested name that is too
// long, a failed allocation.
inline constexpr char MsgC2271[] = "Membro %s do arquivo %s tem nome inválido para extração: nada foi extraído!";
// Only for a length below 0, as when the header holds no number. A length that is merely larger
// than the rest of the file gives E#C2214.
inline constexpr char MsgC2272[] = "Tamanho inválido da área de parâmetros no arquivo %s";
inline constexpr char MsgC2273[] = "Tamanho inválido do comprovante no arquivo %s";
inline constexpr char MsgC2274[] = "Nome do arquivo na mídia muito longo (%d caracteres)!";
// Shared by the allocations for the parameter area, the receipt and a single input list, so the
// code does not tell which one failed.
inline constexpr char MsgC2275[] = "Memória insuficiente para ler o arquivo %s";

#endif
