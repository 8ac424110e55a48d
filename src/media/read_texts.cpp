// Messages of the reading path.
#include "media/read_texts.h"

// Holds the Portuguese wording that the reading stages hand to FalhaLeitura or GravarLog, as
// printf-style formats. A Msg text leaves out its code, which the call passes beside it, while a
// Log text starts with the code and ends in a newline. The order and type of the conversions bind
// the calls: a changed %s or %d here needs changed arguments there. Texts without conversions are
// passed through "%s".
const char MsgC2200[] = "Faltou informar o nome do arquivo ZUV!";
// Serves three steps of MembroParaArquivo: preparing the new file, opening its stream and giving
// it its final name. The second line takes the errno text.
const char MsgC2201[] = "Erro no criar %s!\n%s";
const char MsgC2202[] = "Argumento TipoClasse é inválido! (%s)\n";
const char MsgC2203[] = "Argumento TipoClasse é inválido! (%s)\n";
const char MsgC2204[] = "Argumento NomeArquivoNaMidia está vazio!\n";
const char MsgC2205[] = "Argumento NomeArquivoDestino está vazio!\n";
const char MsgC2206[] = "Não achou %s !";
const char MsgC2207[] = "Deu erro em __stat64(%s)\n%s";
const char MsgC2208[] = "Erro ao tentar abrir o arquivo %s.\n%s";
const char MsgC2209[] = "Erro de leitura no arquivo %s.\n%s";
const char MsgC2210[] = "Envelope incompleto no arquivo %s";
const char MsgC2211[] = "Erro de leitura no arquivo %s.\n%s";
const char MsgC2212[] = "Cabeçalho incompleto no arquivo %s";
const char MsgC2213[] = "Erro de leitura no arquivo %s.\n%s";
// Same words as E#C2212 and E#C2217; only the code tells whether the header, the parameter area or
// the receipt ran short.
const char MsgC2214[] = "Cabeçalho incompleto no arquivo %s";
const char MsgC2215[] = "Assinatura do cabeçalho no arquivo %s está incorreta!";
const char MsgC2216[] = "Erro de leitura no arquivo %s.\n%s";
const char MsgC2217[] = "Cabeçalho incompleto no arquivo %s";
const char MsgC2218[] = "Assinatura do comprovante no arquivo %s está incorreta!";
const char MsgC2219[] = "Erro na abertura do arquivo %s\n%s";
const char MsgC2220[] = "Erro na leitura do arquivo %s\n%s";
const char MsgC2221[] = "Erro na assinatura do arquivo %s";
// The name is that of the media file, not of the requested member; the unzip result and its text
// follow.
const char MsgC2222[] = "Erro no arquivo %s !\nErro: %d - %s";
const char MsgC2226[] = "Erro na verificação de %s !\nErro: %d - %s";
const char MsgC2227[] = "Erro no arquivo %s !\nErro: %d - %s";
const char MsgC2228[] = "Cabeçalho com erro de CRC no arquivo %s";
const char MsgC2229[] = "Arquivo %s não possui o documento %s";
const char MsgC2230[] = "Arquivo %s com chave de segurança incorreta";
const char MsgC2231[] = "Área de parâmetros incorreta!";
const char MsgC2232[] = "Erro no arquivo %s !\nErro: %d - %s";
// The numbers are the names the lists expect, the members tested and the names found, and they
// must all be equal. For example, 3 x 4 x 3 means the archive holds one member that no list names.
const char MsgC2233[] =
    "Inconsistência nos arquivos dos parâmetros com os arquivos do ZIP %s (%d x %d x %d)!";
const char MsgC2234[] = "Área insuficiente para o arquivo %s";
const char MsgC2235[] = "Não foi definido tamanho da área para o arquivo %s";
const char LogC2236[] = "E#C2236: Arquivo %s com tamanho original %lld e no ZIP tem %lld bytes!\n";
const char MsgC2237[] = "Erro na obtenção da lista de arquivos de %s !\nErro: %d - %s";
const char MsgC2238[] = "Arquivo %s não é da classe %s";
const char MsgC2239[] = "Faltou fornecer a senha da mídia";
const char MsgC2240[] = "Senha da mídia é inválida";
// Worded like E#C2240, but given when the caller sends a password and the media has none; E#C2240
// is for two passwords that differ.
const char MsgC2241[] = "Senha da mídia é inválida";
const char MsgC2242[] = "Excesso de arquivos de entrada! O limite é %d.";
const char MsgC2243[] = "Excedeu o limite de %d parametros por arquivo de entrada!.";
const char MsgC2244[] = "Erro na descompactação do %s\nErro %d: %s\n";
const char MsgC2245[] = "Não conseguiu descompactar %s";
const char MsgC2246[] = "Assinatura do arquivo %s não confere!";
const char MsgC2247[] = "Argumento TipoClasse é inválido! (%s)\n";
const char MsgC2261[] = "Erro na descompactação do %s\nErro %d: %s\n";
const char MsgC2262[] = "Não conseguiu descompactar %s";
// Takes the entry point's name, the envelope size the caller gave and the size expected here, in
// that order.
const char MsgC2263[] =
    "Problemas de versão da DLL %s.\nDiferenças no tamanho do envelope (%d x %d)!";
const char MsgC2265[] = "Faltou informar ponteiro para tamanho da área de parâmetros!";
const char MsgC2270[] = "Faltou informar ponteiro para a área de parâmetros!";

const char LogC2224[] = "E#C2224: Erro em TlsAlloc(): %d\n%s\n";
const char LogC2225[] = "E#C2225: Erro em TlsAlloc(): %d\n%s\n";
const char LogC2248[] = "E#C2248: Erro em TlsGetValue(): %d\n%s\n";
const char LogC2249[] = "E#C2249: Erro em TlsAlloc(): %d\n%s\n";
const char LogC2250[] = "E#C2250: Erro em LocalAlloc(): %d\n%s\n";
const char LogC2251[] = "E#C2251: Erro em TlsAlloc(): %d\n%s\n";
const char LogC2252[] = "E#C2252: Erro em LocalAlloc(): %d\n%s\n";
// This line and the next two serve ObterContextoLeitura, which takes the number and the text from
// the same system error code.
const char LogC2253[] = "E#C2253: Erro em TlsAlloc(): %d\n%s\n";
const char LogC2254[] = "E#C2254: Erro em LocalAlloc(): %d\n%s\n";
const char LogC2255[] = "E#C2255: Erro em TlsGetValue(): %d\n%s\n";
const char LogC2256[] = "E#C2256: Erro em LocalAlloc(): %d\n%s\n";
const char LogC2257[] = "E#C2257: Erro em TlsGetValue(): %d\n%s\n";
const char LogC2258[] = "E#C2258: Erro em TlsGetValue(): %d\n%s\n";
const char LogC2259[] = "E#C2259: Erro em TlsGetValue(): %d\n%s\n";
const char LogC2260[] = "E#C2260: Erro em LocalAlloc(): %d\n%s\n";

// The member comes first and the media file second. ExtrairTodos raises it before moving or
// unpacking a member, which is what makes the closing words true.
const char MsgC2271[] = "Membro %s do arquivo %s tem nome inválido para extração: nada foi extraído!";
const char MsgC2272[] = "Tamanho inválido da área de parâmetros no arquivo %s";
const char MsgC2273[] = "Tamanho inválido do comprovante no arquivo %s";
// The %d needs an int, so the caller casts the strlen result.
const char MsgC2274[] = "Nome do arquivo na mídia muito longo (%d caracteres)!";
const char MsgC2275[] = "Memória insuficiente para ler o arquivo %s";
