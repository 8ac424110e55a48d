// The messages of the media update, verbatim; those of writing the new
// media are the generation's (media_write.cpp).
#ifndef VORMELIO_MEDIA_UPDATE_TEXTS_H
#define VORMELIO_MEDIA_UPDATE_TEXTS_H

// Gives the stages of the update their message texts, from the argument checks through locking,
// reading and writing to the final move. Where the system reports a cause, the text ends in a
// second line for it, filled from errno. Several texts cover more than one condition, so a change
// of wording has to fit every place that uses it.
inline constexpr char MsgAtuFaltouLista[] = "Faltou informar a lista de arquivos de entrada!";
inline constexpr char MsgAtuSemEntradas[] = "Não forneceu arquivos de entrada!.";
inline constexpr char MsgAtuExcessoArquivos[] = "Excesso de arquivos de entrada! O limite é %d.";
inline constexpr char MsgAtuNaoExisteArquivo[] = "Não existe o arquivo %s !";
inline constexpr char MsgAtuFaltouExtensao[] = "Faltou informar a extensão no destino para o arquivo %s!";
inline constexpr char MsgAtuFaltouDescricao[] = "Faltou informar a descrição do documento!";
inline constexpr char MsgAtuFaltouChave[] = "Faltou informar a chave de segurança!";
inline constexpr char MsgAtuFaltouOpcoes[] = "Faltou informar as opções de funcionamento!";
inline constexpr char MsgAtuAutenticacaoInvalida[] = "Tipo de autenticação inválido!";
inline constexpr char MsgAtuCarimboInvalido[] = "Indicação de carimbo inválido!";
inline constexpr char MsgAtuFaltouUF[] = "Faltou informar a UF de destino!";
inline constexpr char MsgAtuErroAbrir[] = "Erro ao tentar abrir o arquivo %s.\n%s";
inline constexpr char MsgAtuErroLeitura[] = "Erro de leitura no arquivo %s.\n%s";
// Covers a short read, a length field that is no number, and lengths that leave a negative size
// for the archive part.
inline constexpr char MsgAtuCabecalhoIncompleto[] = "Cabeçalho incompleto no arquivo %s";
inline constexpr char MsgAtuSenhaInvalida[] = "Senha da midia e´ invalida.";
// The stamp is looked at after the password, so a stamped media with a wrong password reports the
// password.
inline constexpr char MsgAtuCarimbada[] = "Esta midia ja´ foi carimbada.";
inline constexpr char MsgAtuNaoAchouDll[] = "Não achou a DLL %s !\n%s";
inline constexpr char MsgAtuNaoAchouNomeDll[] = "Não achou o nome completo da DLL %s !\n%s";
inline constexpr char MsgAtuErroCriar[] = "Erro ao tentar criar o arquivo %s.\n%s";
inline constexpr char MsgAtuErroCompactacao[] = "Erro na compactação do %s\nErro %d: %s";
inline constexpr char MsgAtuErroRemover[] = "Não conseguiu remover o arquivo\n%s!\n%s";
// Replaces whatever message the self-test left in the buffer.
inline constexpr char MsgAtuErroGravacaoMidia[] = "Erro na gravação da mídia. Refaça a operação!";
inline constexpr char MsgAtuErroMover[] = "Não conseguiu mover %s para %s!\n%s";
// Also given when the parameter area with its new record would exceed MaxValorNumericoCabecalho,
// before anything is allocated.
inline constexpr char MsgAtuFaltouMemoria[] = "Faltou memória para atualizar o arquivo %s!";
// Given when another holder has the lock, and when the file changed under the name in all three
// attempts.
inline constexpr char MsgAtuMidiaEmUso[] = "A mídia %s já está sendo atualizada!";
inline constexpr char MsgAtuMidiaAlterada[] = "A mídia %s foi alterada, substituída ou removida durante a atualização!";

#endif
