// The messages of the media update, verbatim.
#include "media/update_texts.h"

// Supplies the update's message texts, which the stages pass to FormatarMensagem in two ways. A
// text with placeholders is the format itself, so its callers must match the number, order and
// type of its arguments. A plain one, such as MsgAtuCarimbada, goes in as the argument of "%s",
// where a placeholder added later would be printed as it stands.
const char MsgAtuFaltouLista[] = "Faltou informar a lista de arquivos de entrada!";
const char MsgAtuSemEntradas[] = "Não forneceu arquivos de entrada!.";
const char MsgAtuExcessoArquivos[] = "Excesso de arquivos de entrada! O limite é %d.";
const char MsgAtuNaoExisteArquivo[] = "Não existe o arquivo %s !";
const char MsgAtuFaltouExtensao[] = "Faltou informar a extensão no destino para o arquivo %s!";
const char MsgAtuFaltouDescricao[] = "Faltou informar a descrição do documento!";
const char MsgAtuFaltouChave[] = "Faltou informar a chave de segurança!";
const char MsgAtuFaltouOpcoes[] = "Faltou informar as opções de funcionamento!";
const char MsgAtuAutenticacaoInvalida[] = "Tipo de autenticação inválido!";
const char MsgAtuCarimboInvalido[] = "Indicação de carimbo inválido!";
const char MsgAtuFaltouUF[] = "Faltou informar a UF de destino!";
const char MsgAtuErroAbrir[] = "Erro ao tentar abrir o arquivo %s.\n%s";
const char MsgAtuErroLeitura[] = "Erro de leitura no arquivo %s.\n%s";
const char MsgAtuCabecalhoIncompleto[] = "Cabeçalho incompleto no arquivo %s";
// Also the answer when the caller gives a password and the media has none.
const char MsgAtuSenhaInvalida[] = "Senha da midia e´ invalida.";
const char MsgAtuCarimbada[] = "Esta midia ja´ foi carimbada.";
const char MsgAtuNaoAchouDll[] = "Não achou a DLL %s !\n%s";
const char MsgAtuNaoAchouNomeDll[] = "Não achou o nome completo da DLL %s !\n%s";
const char MsgAtuErroCriar[] = "Erro ao tentar criar o arquivo %s.\n%s";
const char MsgAtuErroCompactacao[] = "Erro na compactação do %s\nErro %d: %s";
// A leftover temporary archive or old media gives this text while the step still returns 0, so a
// filled message buffer does not by itself mean failure.
const char MsgAtuErroRemover[] = "Não conseguiu remover o arquivo\n%s!\n%s";
const char MsgAtuErroGravacaoMidia[] = "Erro na gravação da mídia. Refaça a operação!";
// Takes the temporary media, the media's name and the system's error text, in that order.
const char MsgAtuErroMover[] = "Não conseguiu mover %s para %s!\n%s";
const char MsgAtuFaltouMemoria[] = "Faltou memória para atualizar o arquivo %s!";
const char MsgAtuMidiaEmUso[] = "A mídia %s já está sendo atualizada!";
const char MsgAtuMidiaAlterada[] = "A mídia %s foi alterada, substituída ou removida durante a atualização!";
