// Texts of the encrypted record files, verbatim (Windows-1252 at run time).
#ifndef VORMELIO_RECORD_MESSAGES_H
#define VORMELIO_RECORD_MESSAGES_H

// Formats for the failure messages and trace lines of the code that opens, reads, writes and
// closes the record files. Each is used as a printf format, so a change to the number, order or
// type of its placeholders must be made at its call sites too.
#define MSG_CRIPTO_JA_ABERTO          "Já existe arquivo %s aberto!"
#define MSG_CRIPTO_ERRO_ABRIR         "Erro ao tentar abrir o arquivo %s.\n%s"
#define MSG_CRIPTO_ERRO_CRIAR         "Erro ao tentar criar o arquivo %s.\n%s"
#define MSG_CRIPTO_NAO_ABERTO         "Arquivo não foi aberto!"
// The 255 is part of the text and does not follow MAX_LINHA_CRIPTO, the limit that the writers
// test; the _EX text takes its limit as an argument.
#define MSG_CRIPTO_LINHA_LONGA        "Linha tem %d caracteres.\n O máximo permitido é 255 caracteres."
#define MSG_CRIPTO_LINHA_LONGA_EX     "Linha tem %d caracteres.\n O máximo permitido é %d caracteres."
#define MSG_CRIPTO_ERRO_GRAVACAO      "Erro de gravação no arquivo %s.\n%s"
#define MSG_CRIPTO_GRAVACAO_INCOMPLETA "Gravação incompleta no arquivo %s."
#define MSG_CRIPTO_ERRO_LEITURA       "Erro de leitura no arquivo %s.\n%s"
#define MSG_CRIPTO_LEITURA_INCOMPLETA "Leitura incompleta no arquivo %s."
#define MSG_CRIPTO_SEM_ESPACO         "Não tem espaço para guardar dados do arquivo %s!"
#define MSG_CRIPTO_OUTRO_VOLUME       "Arquivo %s inválido."
#define MSG_CRIPTO_REGISTRO_INVALIDO  "Registro inválido no arquivo %s: linha de %d caracteres."
#define MSG_CRIPTO_ARGUMENTO_NULO     "Argumento %s nulo em %s!"

#define LOG_CRIPTO_ABRIU              "   Abriu arquivo[%d]: %s\n"
#define LOG_CRIPTO_FECHANDO           "   Fechando arquivo[%d]\n"

#endif
