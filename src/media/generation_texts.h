// The messages of media generation, verbatim, and the reserved device names.
#ifndef VORMELIO_MEDIA_GENERATION_TEXTS_H
#define VORMELIO_MEDIA_GENERATION_TEXTS_H

// Supplies the texts, class names and temporary name parts of generation as compile-time
// constants. Texts with conversions are printf-style formats for FormatarMensagem, so the number,
// order and types of a call's arguments must follow the text. The media writing functions use
// several of them for updates too, so a changed wording shows in both operations. The device names
// are only declared here; their table is defined in the .cpp file.
inline constexpr char MsgGerFaltouLista[] = "Faltou informar a lista de arquivos de entrada!";
inline constexpr char MsgGerFaltouSaida[] = "Faltou informar o nome do arquivo de saída!";
inline constexpr char MsgGerJaExiste[] = "Já existe o arquivo %s !";
inline constexpr char MsgGerNomeLongo[] = "O nome do arquivo %s é longo demais!";
inline constexpr char MsgGerSemEntradas[] = "Não forneceu arquivos de entrada!.";
inline constexpr char MsgGerNaoExiste[] = "Não existe o arquivo %s !";
inline constexpr char MsgGerNomeReservado[] = "Arquivo %s está usando nome reservado %s! Troque o nome do arquivo.";
inline constexpr char MsgGerFaltouExtensao[] = "Faltou informar a extensão no destino para o arquivo %s!";
inline constexpr char MsgGerFaltouClasse[] = "Faltou informar o tipo de classe!";
inline constexpr char MsgGerClasseInvalida[] = "O tipo de classe é inválido! %s";
inline constexpr char MsgGerFaltouTipoDocumento[] = "Faltou informar o tipo de documento!";
inline constexpr char MsgGerFaltouDescricao[] = "Faltou informar a descrição do documento!";
inline constexpr char MsgGerFaltouChave[] = "Faltou informar a chave de segurança!";
inline constexpr char MsgGerFaltouOpcoes[] = "Faltou informar as opções de funcionamento!";
inline constexpr char MsgGerAutenticacaoInvalida[] = "Tipo de autenticação inválido!";
inline constexpr char MsgGerCarimboInvalido[] = "Indicação de carimbo inválido!";
inline constexpr char MsgGerFaltouUF[] = "Faltou informar a UF de destino!";
// Passed both as the format itself and as the argument of a "%s", so it must stay free of percent
// signs.
inline constexpr char MsgGerFaltouMemoria[] = "Faltou memória para gerar a mídia!";
inline constexpr char MsgGerErroCompactacao[] = "Erro na compactação do %s\nErro %d: %s";
inline constexpr char MsgGerErroStat[] = "Não consegue executar stat em %s!\n%s";
inline constexpr char MsgGerErroAbertura[] = "Erro na abertura do arquivo %s\n%s";
inline constexpr char MsgGerErroLeitura[] = "Erro na leitura do arquivo %s\n%s";
// %lld takes a long long, so a 64-bit count has to be passed as that type, before the file name.
inline constexpr char MsgGerFaltouEspaco[] = "Faltou espaço livre de %lld bytes para gravar o arquivo %s!";
inline constexpr char MsgGerErroEspaco[] = "Não conseguiu obter espaço livre em disco (%s)!\n%s";
inline constexpr char MsgGerErroCriar[] = "Erro ao tentar criar o arquivo %s.\n%s";
inline constexpr char MsgGerErroAbrir[] = "Erro ao tentar abrir o arquivo %s.\n%s";
inline constexpr char MsgGerErroLeituraArquivo[] = "Erro de leitura no arquivo %s.\n%s";
inline constexpr char MsgGerErroGravacao[] = "Erro de gravação no arquivo %s.\n%s";
inline constexpr char MsgGerGravacaoIncompleta[] = "Gravação incompleta no arquivo %s.";
inline constexpr char MsgGerErroRemover[] = "Não conseguiu remover o arquivo\n%s!\n%s";
// TestarMidiaGeracao fills %s with the self-test's own message, so the cause comes first; if that
// message is empty, the text begins with a line break.
inline constexpr char MsgGerErroMidia[] = "%s\nErro na gravação da mídia. Refaça a operação!";
// Takes four strings, then six ints; %02d pads with a zero, so 7 prints as 07.
inline constexpr char FormatoComentarioZip[] = "%s versão %s.%s.%s Gerado em %02d/%02d/%04d %02d:%02d:%02d.\n";

// The names a file may not carry (compared without regard to case).
enum { QuantidadeNomesReservados = 23 };
// The extern here gives the const table external linkage, so its defining file must include this
// header.
extern const char *const NomesReservados[QuantidadeNomesReservados];

// Fixed texts of the class and the archive's temporary name.
inline constexpr char ClassePadrao[] = "CL_PADRAO";     // "CL_PADRAO"
// Vormelio copies this into a 16-byte buffer: its 11 characters and the terminator fit, but a text
// over 15 characters would be cut.
inline constexpr char ClasseEspecial[] = "CL_ESPECIAL";   // "CL_ESPECIAL"
// Temporaries: the fixed start of their names ("G_Zuv_"), then 16
// unpredictable hexadecimal digits, then ".temp" (and ".temp2" for the
// update's new media).
inline constexpr char PrefixoTemporario[] = "G_Zuv_";
// A full name has 6 + 16 + 5 = 27 characters, which the path buffers must hold after the folder.
inline constexpr char SufixoTemporario[] = ".temp";
inline constexpr char SufixoTemporario2[] = ".temp2";
inline constexpr char SufixoPastaAssinaturas[] = ".sig";  // ".sig": the signature files' folder

#endif
