/*
 * Turns the fields of a Leitura into one reader call, builds the standard members and media, and
 * picks out what the log file gained. Rooms left at zero are taken from the areas before the call;
 * rooms, version and message come back in the same object for the test to inspect. The log helpers
 * work by length: a mark keeps the file's size and Novo returns what lies past it.
 */
#include "reading_support.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "log/log_state.h"

VormelioLong Leitura::Executar() {
    char mensagem[1024];
    // The fill holds no NUL, so an empty msg afterwards shows that the call itself wrote one.
    memset(mensagem, 'X', sizeof mensagem);
    char *areaParametros = parametros ? parametros->data() : nullptr;
    // Only a zero room is replaced, so a test can state a room that differs from the area's real
    // size.
    if (parametros && tamanhoParametros == 0) tamanhoParametros = (int)parametros->size();
    if (areaMembro && tamanhoMembro == 0 && !semTamanhoMembro) tamanhoMembro = (VormelioLong)areaMembro->size();
    if (comprovante && tamanhoComprovante == 0) tamanhoComprovante = (VormelioLong)comprovante->size();
    VormelioLong r = DescompactaMidiaZuvEx(
        (char *)arquivo.c_str(), (char *)pasta, (char *)classe, (char *)tipo, (char *)chave,
        (char *)senha, envelope, parametros ? &areaParametros : nullptr,
        parametros ? &tamanhoParametros : nullptr, (char *)membro,
        areaMembro ? areaMembro->data() : nullptr,
        semTamanhoMembro ? nullptr : &tamanhoMembro,
        comprovante ? (VormelioLong *)comprovante->data() : nullptr, &tamanhoComprovante,
        (char *)destino, pedirInfo ? info : nullptr, versao, nivel, mensagem, (int)sizeof mensagem);
    msg = mensagem;
    return r;
}

std::vector<MembroTeste> MembrosPadrao() {
    std::string binario;
    // For i = 1 this gives 7919 >> 3 = 989, kept as the byte 0xDD; the largest product, 554322081,
    // still fits an int.
    for (int i = 0; i < 70000; i++) binario += (char)((i * 7919) >> 3);
    binario += "\n\r\n\n";
    return {{"nota.xml", "<nota>\n  <valor>1,00</valor>\n</nota>\n"},
            {"dados.bin", binario},
            {"Validacao.resumo", "resumo\n"}};
}

MidiaTeste MidiaPadrao(const std::vector<MembroTeste> &membros, bool comMd5) {
    MidiaTeste m;
    std::string lista;
    for (const MembroTeste &membro : membros) {
        if (!lista.empty()) lista += ";";
        lista += EntradaDaLista("c:\\origem\\" + membro.nome, comMd5 ? Md5Hex(membro.bytes) : "");
    }
    m.listas = {lista};
    m.comprovante = "comprovante de entrega\r\n";
    m.zip = CriarZipTeste(membros, m.senha);
    return m;
}

static std::string ArquivoDoLog() {
    if (!ControleLog.nomeBase[0]) return "";
    std::string nome = std::string(ControleLog.nomeBase) + ".LOG";
    // A name such as C:\tmp\a.LOG becomes /tmp/a.LOG, which the host can open.
    for (char &c : nome)
        if (c == '\\') c = '/';
    if (nome.size() > 1 && nome[1] == ':') nome.erase(0, 2);
    return nome;
}

static std::string LogInteiro() {
    std::string nome = ArquivoDoLog();
    return nome.empty() || !ArquivoExiste(nome) ? std::string() : LerArquivoInteiro(nome);
}

TrechoLog::TrechoLog() : inicio(LogInteiro().size()) {}

std::string TrechoLog::Novo() const {
    std::string todo = LogInteiro();
    // A log now shorter than the mark yields an empty text, where substr would throw.
    return todo.size() > inicio ? todo.substr(inicio) : std::string();
}

std::string EnderecoLog(const void *p) {
    char texto[16];
    snprintf(texto, sizeof texto, "%x", (unsigned)(uintptr_t)p);
    return texto;
}
