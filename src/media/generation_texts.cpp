// The messages of media generation, verbatim.
#include "media/generation_texts.h"

const char MsgGerFaltouLista[] = "Faltou informar a lista de arquivos de entrada!";
const char MsgGerFaltouSaida[] = "Faltou informar o nome do arquivo de saída!";
const char MsgGerJaExiste[] = "Já existe o arquivo %s !";
const char MsgGerNomeLongo[] = "O nome do arquivo %s é longo demais!";
const char MsgGerSemEntradas[] = "Não forneceu arquivos de entrada!.";
const char MsgGerNaoExiste[] = "Não existe o arquivo %s !";
const char MsgGerNomeReservado[] = "Arquivo %s está usando nome reservado %s! Troque o nome do arquivo.";
const char MsgGerFaltouExtensao[] = "Faltou informar a extensão no destino para o arquivo %s!";
const char MsgGerFaltouClasse[] = "Faltou informar o tipo de classe!";
const char MsgGerClasseInvalida[] = "O tipo de classe é inválido! %s";
const char MsgGerFaltouTipoDocumento[] = "Faltou informar o tipo de documento!";
const char MsgGerFaltouDescricao[] = "Faltou informar a descrição do documento!";
const char MsgGerFaltouChave[] = "Faltou informar a chave de segurança!";
const char MsgGerFaltouOpcoes[] = "Faltou informar as opções de funcionamento!";
const char MsgGerAutenticacaoInvalida[] = "Tipo de autenticação inválido!";
const char MsgGerCarimboInvalido[] = "Indicação de carimbo inválido!";
const char MsgGerFaltouUF[] = "Faltou informar a UF de destino!";
const char MsgGerFaltouMemoria[] = "Faltou memória para gerar a mídia!";
const char MsgGerErroCompactacao[] = "Erro na compactação do %s\nErro %d: %s";
const char MsgGerErroStat[] = "Não consegue executar stat em %s!\n%s";
const char MsgGerErroAbertura[] = "Erro na abertura do arquivo %s\n%s";
const char MsgGerErroLeitura[] = "Erro na leitura do arquivo %s\n%s";
const char MsgGerFaltouEspaco[] = "Faltou espaço livre de %lld bytes para gravar o arquivo %s!";
const char MsgGerErroEspaco[] = "Não conseguiu obter espaço livre em disco (%s)!\n%s";
const char MsgGerErroCriar[] = "Erro ao tentar criar o arquivo %s.\n%s";
const char MsgGerErroAbrir[] = "Erro ao tentar abrir o arquivo %s.\n%s";
const char MsgGerErroLeituraArquivo[] = "Erro de leitura no arquivo %s.\n%s";
const char MsgGerErroGravacao[] = "Erro de gravação no arquivo %s.\n%s";
const char MsgGerGravacaoIncompleta[] = "Gravação incompleta no arquivo %s.";
const char MsgGerErroRemover[] = "Não conseguiu remover o arquivo\n%s!\n%s";
const char MsgGerErroMidia[] = "%s\nErro na gravação da mídia. Refaça a operação!";
const char FormatoComentarioZip[] = "%s versão %s.%s.%s Gerado em %02d/%02d/%04d %02d:%02d:%02d.\n";

const char *const NomesReservados[QuantidadeNomesReservados] = {
    "CON",  "PRN",  "AUX",  "CLOCK$", "NUL",  "COM1", "COM2", "COM3",
    "COM4", "COM5", "COM6", "COM7",   "COM8", "COM9", "LPT1", "LPT2",
    "LPT3", "LPT4", "LPT5", "LPT6",   "LPT7", "LPT8", "LPT9",
};

const char ClassePadrao[] = "CL_PADRAO";
const char ClasseEspecial[] = "CL_ESPECIAL";
const char PrefixoTemporario[] = "G_Zuv_";
const char SufixoTemporario[] = ".temp";
const char SufixoTemporario2[] = ".temp2";
const char SufixoPastaAssinaturas[] = ".sig";
