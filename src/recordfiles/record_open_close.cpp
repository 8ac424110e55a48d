// Opening and closing the read file and the write file of the encrypted
// record files.
#include <errno.h>
#include <stdio.h>

#include "Vormelio.h"
#include "common/coded_failure.h"
#include "common/errno_texts.h"
#include "log/log.h"
#include "platform/file_create.h"
#include "platform/record_io.h"
#include "recordfiles/record_files.h"
#include "recordfiles/record_messages.h"

// Opens and closes the calling thread's two record files, one for reading and one for writing,
// whose descriptors and names live in ArquivosCripto. A descriptor of -1 marks a closed file, and
// opening is refused while the same side is still open. The descriptor is stored only after the
// open succeeds, so a failure leaves the state closed and the call can be repeated. The read and
// write functions then work on these descriptors.
int AbrirArquivoCripto(char *nome, char *msg, int tamMsg) {
    GravarLog(3, "  AbrirArquivoCripto(%s, %x, %d)\n", TextoTraco(nome), PonteiroTraco(msg),
              tamMsg);
    if (ArquivosCripto.descritorLeitura != -1)
        return ReportarFalha(100, msg, tamMsg, MSG_CRIPTO_JA_ABERTO, ArquivosCripto.nomeLeitura);
    if (ArgumentoPresente(nome, "nome", "AbrirArquivoCripto", msg, tamMsg) != 0) return -1;
    int descritor = AbrirRegistrosLeitura(nome);
    // errno is turned into text while the arguments are evaluated, before ReportarFalha can run
    // anything that changes it.
    if (descritor < 0)
        return ReportarFalha(101, msg, tamMsg, MSG_CRIPTO_ERRO_ABRIR, nome, MensagensErrno(errno));
    GravarLog(3, LOG_CRIPTO_ABRIU, descritor, nome);
    ArquivosCripto.descritorLeitura = descritor;
    FecharCriptoAoTerminarThread();
    snprintf(ArquivosCripto.nomeLeitura, sizeof ArquivosCripto.nomeLeitura, "%s", nome);
    LimparMensagem(msg, tamMsg);
    return 0;
}

int CriarArquivoEncripto(char *nome, char *msg, int tamMsg) {
    GravarLog(3, "  CriarArquivoEncripto(%s, %x, %d)\n", TextoTraco(nome), PonteiroTraco(msg),
              tamMsg);
    if (ArquivosCripto.descritorGravacao != -1)
        return ReportarFalha(113, msg, tamMsg, MSG_CRIPTO_JA_ABERTO, ArquivosCripto.nomeGravacao);
    if (ArgumentoPresente(nome, "nome", "CriarArquivoEncripto", msg, tamMsg) != 0) return -1;
    int descritor = CriarOuEsvaziarDescritor(nome);
    if (descritor < 0)
        return ReportarFalha(114, msg, tamMsg, MSG_CRIPTO_ERRO_CRIAR, nome, MensagensErrno(errno));
    GravarLog(3, LOG_CRIPTO_ABRIU, descritor, nome);
    ArquivosCripto.descritorGravacao = descritor;
    // The mark belongs to the previous file; if it stayed set, GravarRegistro would refuse every
    // record of this new one.
    ArquivosCripto.gravacaoInterrompida = 0;
    FecharCriptoAoTerminarThread();
    // A longer name is cut to the field; the stored copy serves the later messages.
    snprintf(ArquivosCripto.nomeGravacao, sizeof ArquivosCripto.nomeGravacao, "%s", nome);
    LimparMensagem(msg, tamMsg);
    return 0;
}

int FecharArquivoCripto(void) {
    GravarLog(3, "  FecharArquivoCripto()\n");
    // Closing a file that is not open changes nothing and still returns 0.
    FecharDescritorCripto(&ArquivosCripto.descritorLeitura);
    return 0;
}

int FecharArquivoEncripto(void) {
    GravarLog(3, "  FecharArquivoEncripto()\n");
    FecharDescritorCripto(&ArquivosCripto.descritorGravacao);
    return 0;
}
